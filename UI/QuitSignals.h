#pragma once

// SIGINT and SIGTERM end the browser through its quit path (every window
// closes, then the settings, cookies and cache are written), instead of
// killing it with those writes lost, and within a second whatever it is
// doing: the handler only writes the signal to a pipe; a thread of its own
// reads it, lets go of every network exchange at once (FetchAbort), asks the
// application to quit, and ends the process itself when the quit has not
// ended 800 ms later or a second signal comes (status 128 + the signal).

class Velnor;

namespace QuitSignals {
// Installs the handlers and starts the signal thread; false when the pipe
// cannot be made.
bool Install(Velnor* app);
// The application is going away: a later signal ends the process without it.
void Forget(Velnor* app);
}
