#pragma once

// Listening sockets on 127.0.0.1 (or ::1) for the tests' own servers.

// A socket listening on a free port of 127.0.0.1 with the given backlog;
// its port goes to *port. -1 (with a line on standard error) on failure.
int ListenOnLoopback(int backlog, int* port);
// The same on ::1; -1 when the machine has no IPv6 loopback.
int ListenOnLoopback6(int backlog, int* port);
