/*
 * Populates page ranges either in the calling thread or on one detached worker that takes requests
 * from a queue in order. Ahead queues a range and returns its number; Wait blocks until the worker
 * has finished that many. The queue and both counters share one lock.
 */
#include "Engine/Base/PageProvider.h"

#include "Platform/Core/Mutex.h"

#include <deque>
#include <sys/mman.h>
#include <thread>

namespace PageProvider {
namespace {

struct Request {
    void* p;
    size_t size;
};

// The provider's thread and its queue. Never destroyed: the thread may
// still wait on it while the process ends.
struct Provider {
    Mutex lock;
    ConditionVariable wake;   // requests queued
    ConditionVariable done;   // requests done
    std::deque<Request> queue VN_GUARDED_BY(lock);
    uint64_t issued VN_GUARDED_BY(lock) = 0;
    uint64_t finished VN_GUARDED_BY(lock) = 0;

    Provider()
    {
        std::thread([this] { Serve(); }).detach();
    }

    void Serve()
    {
        MutexLocker hold(lock);
        for (;;) {
            while (queue.empty())
                wake.Wait(lock);
            Request r = queue.front();
            queue.pop_front();
            // The lock is dropped while the pages are populated, so callers of Ahead can go on
            // queueing meanwhile.
            hold.Unlock();
            Now(r.p, r.size);
            hold.Lock();
            finished++;
            done.NotifyAll();
        }
    }
};

Provider& TheProvider()
{
    static Provider* provider = new Provider();
    return *provider;
}

}   // namespace

void Now(void* p, size_t size)
{
#ifdef MADV_POPULATE_WRITE
    madvise(p, size, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)size;
#endif
}

uint64_t Ahead(void* p, size_t size)
{
    Provider& provider = TheProvider();
    MutexLocker hold(provider.lock);
    provider.queue.push_back({p, size});
    provider.wake.NotifyOne();
    return ++provider.issued;
}

void Wait(uint64_t ticket)
{
    if (ticket == 0)
        return;
    Provider& provider = TheProvider();
    MutexLocker hold(provider.lock);
    // One worker serves in order, so a count is enough: finished == 2 releases Wait(2) but not
    // Wait(3).
    while (provider.finished < ticket)
        provider.done.Wait(provider.lock);
}

}   // namespace PageProvider
