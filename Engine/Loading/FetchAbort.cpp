#include "Engine/Loading/FetchAbort.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {
// The handle of the request the calling thread is handling, or null.
thread_local FetchAbort* current = nullptr;

// Every handle alive, for AbortEverything. Made once and never destroyed:
// a signal may come while static objects are being destroyed.
struct Registry {
    Mutex lock;
    std::vector<FetchAbort*> handles VN_GUARDED_BY(lock);
};
Registry& Handles()
{
    static Registry* registry = new Registry;
    return *registry;
}
std::atomic<bool> everything{false};
}

FetchAbort::FetchAbort()
{
    Registry& r = Handles();
    MutexLocker locker(r.lock);
    r.handles.push_back(this);
    // A handle made while the process goes away starts abandoned.
    MutexLocker self(lock);
    closing = everything.load();
}

FetchAbort::~FetchAbort()
{
    Registry& r = Handles();
    MutexLocker locker(r.lock);
    r.handles.erase(std::remove(r.handles.begin(), r.handles.end(), this), r.handles.end());
}

void FetchAbort::AbortEverything()
{
    Registry& r = Handles();
    MutexLocker locker(r.lock);
    everything.store(true);
    for (FetchAbort* a : r.handles)
        a->AbortAll();
}

FetchAbort::Scope::Scope(FetchAbort* a) : abort(a), outer(current)
{
    current = abort;
    MutexLocker locker(abort->lock);
    abort->running = true;
    abort->aborted = abort->closing;
    abort->socket = -1;
}

FetchAbort::Scope::~Scope()
{
    {
        MutexLocker locker(abort->lock);
        abort->running = false;
        abort->aborted = false;
        abort->socket = -1;
    }
    current = outer;
}

void FetchAbort::AbortLocked()
{
    if (!running)
        return;
    aborted = true;
    // Wakes a connect, send or receive blocked on the socket; closing it
    // stays with its owner.
    if (socket >= 0)
        ::shutdown(socket, SHUT_RDWR);
}

void FetchAbort::Abort()
{
    MutexLocker locker(lock);
    AbortLocked();
}

void FetchAbort::AbortAll()
{
    MutexLocker locker(lock);
    closing = true;
    AbortLocked();
}

bool WatchSocket(int socket)
{
    FetchAbort* a = current;
    if (!a)
        return true;
    MutexLocker locker(a->lock);
    if (a->aborted)
        return false;
    a->socket = socket;
    return true;
}

void UnwatchSocket(int socket)
{
    FetchAbort* a = current;
    if (!a || socket < 0)
        return;
    MutexLocker locker(a->lock);
    if (a->socket == socket)
        a->socket = -1;
}

bool FetchAborted()
{
    FetchAbort* a = current;
    if (!a)
        return false;
    MutexLocker locker(a->lock);
    return a->aborted;
}
