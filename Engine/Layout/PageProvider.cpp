#include "Engine/Layout/PageProvider.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <sys/mman.h>
#include <thread>
#include <time.h>

namespace PageProvider {
namespace {

constexpr size_t kHugePage = 2 * 1024 * 1024;
// A huge page provided in more than this is slow (clearing 2 MB takes a
// tenth of it).
constexpr int64_t kSlowHugePageNs = 1000000;
// After a slow one, this many large chunks come in ordinary pages.
constexpr int kPlainAfterSlow = 32;
// Shared by the threads (a count, no order needed).
std::atomic<int> plainChunksLeft{0};

int64_t Clock()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void Populate(void* p, size_t size)
{
#ifdef MADV_POPULATE_WRITE
    madvise(p, size, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)size;
#endif
}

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
            Populate(r.p, r.size);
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

bool Huge(void* p, size_t size)
{
#ifdef MADV_HUGEPAGE
    if (size < kHugePage || reinterpret_cast<uintptr_t>(p) % kHugePage != 0)
        return false;
    if (plainChunksLeft.load(std::memory_order_relaxed) > 0) {
        plainChunksLeft.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }
    madvise(p, size, MADV_HUGEPAGE);
    int64_t start = Clock();
    Populate(p, size);
    if (Clock() - start > kSlowHugePageNs * int64_t(size / kHugePage))
        plainChunksLeft.store(kPlainAfterSlow, std::memory_order_relaxed);
    return true;
#else
    (void)p;
    (void)size;
    return false;
#endif
}

void Now(void* p, size_t size) { Populate(p, size); }

uint64_t Ahead(void* p, size_t size)
{
    Provider& provider = TheProvider();
    std::lock_guard<std::mutex> hold(provider.lock);
    provider.queue.push_back({p, size});
    provider.wake.notify_one();
    // Numbers start at 1, which leaves 0 to mean no request in Wait.
    return ++provider.issued;
}

void OrdinaryPagesFor(int count) { plainChunksLeft.store(count, std::memory_order_relaxed); }

void Wait(uint64_t ticket)
{
    if (ticket == 0)
        return;
    Provider& provider = TheProvider();
    std::unique_lock<std::mutex> hold(provider.lock);
    // One thread serves in order, so finished = 3 means requests 1 to 3 are done.
    provider.done.wait(hold, [&] { return provider.finished >= ticket; });
}

}   // namespace PageProvider
