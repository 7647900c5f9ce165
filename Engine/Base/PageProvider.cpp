#include "Engine/Base/PageProvider.h"

#include <condition_variable>
#include <deque>
#include <mutex>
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
    std::mutex lock;
    std::condition_variable wake;   // requests queued
    std::condition_variable done;   // requests done
    std::deque<Request> queue;
    uint64_t issued = 0;
    uint64_t finished = 0;

    Provider()
    {
        std::thread([this] { Serve(); }).detach();
    }

    void Serve()
    {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            wake.wait(hold, [this] { return !queue.empty(); });
            Request r = queue.front();
            queue.pop_front();
            hold.unlock();
            Now(r.p, r.size);
            hold.lock();
            finished++;
            done.notify_all();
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
    std::lock_guard<std::mutex> hold(provider.lock);
    provider.queue.push_back({p, size});
    provider.wake.notify_one();
    return ++provider.issued;
}

void Wait(uint64_t ticket)
{
    if (ticket == 0)
        return;
    Provider& provider = TheProvider();
    std::unique_lock<std::mutex> hold(provider.lock);
    provider.done.wait(hold, [&] { return provider.finished >= ticket; });
}

}   // namespace PageProvider
