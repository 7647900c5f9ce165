#pragma once

// Waits on a socket against a deadline on the steady clock, so that a whole
// exchange, not each receive, is bounded by its time-out: a server that
// sends one byte a second gets no more time than a silent one.

// Now on the steady clock, in milliseconds.
long long SteadyMs();

// Milliseconds left until deadlineMs (0 when it has passed), at most INT_MAX.
int MsUntil(long long deadlineMs);

// Waits until fd is ready for events (POLLIN, POLLOUT; an error or a hang-up
// counts as ready, the next receive or send reports it) or the deadline
// passes; once it has passed, nothing is ready. 1 ready, 0 the deadline passed first, -1 the wait itself failed.
int WaitSocket(int fd, short events, long long deadlineMs);
