#pragma once

// FetchAbort: lets another thread abandon the network exchange a download
// worker is running. The worker marks each request it handles with a
// Scope; the code that opens a socket for an exchange registers it
// (WatchSocket) and lets go of it before closing it (UnwatchSocket). Abort
// shuts that socket down, so a connect, send or receive waiting on it
// returns at once, and marks the exchange abandoned: its getter drops what
// it read (FetchAborted) instead of handing a cut page to the cache.
//
// The handle belongs to the worker, not to a connection: whatever pool
// hands connections out, the socket an exchange waits on is the one it
// watches while the exchange runs. A connection kept open for a later
// exchange lets go of its socket when it goes back to the pool and watches
// it again when an exchange takes it; the end of a Scope forgets the socket
// in any case.
//
// The process going away (a quit signal) abandons every exchange of every
// handle at once, and every one started after (AbortEverything).
//
// Threads: Abort, AbortAll and AbortEverything from any thread; Scope, WatchSocket,
// UnwatchSocket and FetchAborted on the worker's thread. The socket is
// shut down only under lock, and its owner unwatches it under the same lock
// before closing it, so a closed (or reused) descriptor is never touched.

#include "Platform/Core/Mutex.h"

// The reason a getter gives for an exchange that was abandoned.
constexpr char kFetchStopped[] = "Stopped";

class FetchAbort {
public:
    FetchAbort();
    ~FetchAbort();
    FetchAbort(const FetchAbort&) = delete;
    FetchAbort& operator=(const FetchAbort&) = delete;

    // While it lives, the exchanges of the calling thread answer to abort.
    class Scope {
    public:
        explicit Scope(FetchAbort* abort);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        FetchAbort* abort;   // not owned
        FetchAbort* outer;   // the scope this one is nested in, if any
    };

    // Abandons the exchange running now, if any; a request handled later
    // runs normally.
    void Abort();
    // Abandons the exchange running now and every later one: the worker is
    // going away.
    void AbortAll();
    // AbortAll for every handle there is and every one made later: the
    // process is going away.
    static void AbortEverything();

private:
    friend bool WatchSocket(int socket);
    friend void UnwatchSocket(int socket);
    friend bool FetchAborted();
    void AbortLocked() VN_REQUIRES(lock);

    Mutex lock;
    bool running VN_GUARDED_BY(lock) = false;   // inside a Scope
    bool aborted VN_GUARDED_BY(lock) = false;   // the running exchange is abandoned
    bool closing VN_GUARDED_BY(lock) = false;   // every exchange is
    int socket VN_GUARDED_BY(lock) = -1;        // of the running exchange
};

// For the code that opens sockets. Without a Scope on the calling thread (a
// fetch made by a window thread) they do nothing and FetchAborted is false.
// Registers the socket of the exchange; false when the exchange has already
// been abandoned (the caller then gives up).
bool WatchSocket(int socket);
void UnwatchSocket(int socket);
// True when the calling thread's exchange has been abandoned.
bool FetchAborted();
