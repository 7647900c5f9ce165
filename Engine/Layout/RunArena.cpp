#include "Engine/Layout/RunArena.h"

#include "Engine/Base/Trace.h"
#include "Engine/Layout/DocHeap.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <time.h>

void RunArena::Reset()
{
    // Chunks taken one after the other mostly lie one after the other: they
    // go back in as few ranges as they make (each range costs the system a
    // pass over its page tables).
    std::sort(chunks.begin(), chunks.end(), [](const Chunk& a, const Chunk& b) { return a.start < b.start; });
    for (size_t i = 0; i < chunks.size();) {
        char* start = chunks[i].start;
        size_t size = chunks[i].size;
        for (i++; i < chunks.size() && chunks[i].start == start + size; i++)
            size += chunks[i].size;
        DocHeap::FreeChunk(start, size);
    }
    chunks.clear();
    chunkSize = kFirstChunk;
    next = nullptr;
    left = 0;
    used = 0;
    reserved = 0;
}

namespace {

// Large chunks are offered as huge pages while the system provides them
// quickly. Where free contiguous memory is short or must be made ready
// first (a virtual machine that gave it back to its host), a huge page
// costs milliseconds instead of tens of microseconds: after such a one the
// next kPlainAfterSlow large chunks come in ordinary pages, then huge pages
// are tried again. Shared by the threads (a count, no order needed).
std::atomic<int> plainChunksLeft{0};
constexpr int kPlainAfterSlow = 32;
// A huge page provided in more than this is slow (clearing 2 MB takes a
// tenth of it).
constexpr int64_t kSlowHugePageNs = 1000000;

int64_t Now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}   // namespace

void RunArena::Provide(void* p, size_t size)
{
    // The pages of a chunk are about to be written: the system provides
    // them at once rather than one fault each. Advice only: failure
    // changes nothing.
#if defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
    bool huge = size >= kLargestChunk;
    if (huge && plainChunksLeft.load(std::memory_order_relaxed) > 0) {
        plainChunksLeft.fetch_sub(1, std::memory_order_relaxed);
        huge = false;
    }
    if (huge)
        madvise(p, size, MADV_HUGEPAGE);
    int64_t start = huge ? Now() : 0;
    madvise(p, size, MADV_POPULATE_WRITE);
    if (huge && Now() - start > kSlowHugePageNs * int64_t(size / kLargestChunk))
        plainChunksLeft.store(kPlainAfterSlow, std::memory_order_relaxed);
#else
    (void)p;
    (void)size;
#endif
}

void RunArena::Abandon()
{
    chunks.clear();
    Reset();
}

char* RunArena::NewChunk(size_t size)
{
    size = (size + DocHeap::kGranule - 1) / DocHeap::kGranule * DocHeap::kGranule;
    void* p = DocHeap::AllocateChunk(size);
    if (p == nullptr) {
        // As for new without memory: nothing sensible is left to do.
        DiagErr("RunArena: out of memory (%zu bytes)\n", size);
        std::abort();
    }
    Provide(p, size);
    chunks.push_back({static_cast<char*>(p), size});
    reserved += size;
    return static_cast<char*>(p);
}

void* RunArena::Grow(size_t n)
{
    if (n > chunkSize / 4) {
        // A long run gets a block of its own; the current chunk stays in use.
        return NewChunk(n);
    }
    next = NewChunk(chunkSize);
    left = chunkSize;
    if (chunkSize < kLargestChunk)
        chunkSize *= 2;
    void* p = next;
    next += n;
    left -= n;
    return p;
}

namespace {

thread_local RunArena* currentArena = nullptr;

}   // namespace

namespace DocMemory {

void* Allocate(size_t size, RunArena* arena)
{
    return arena != nullptr ? arena->Allocate(size) : DocHeap::AllocateObject(size);
}

void Release(void* p) noexcept { DocHeap::Release(p); }

Scope::Scope(RunArena* arena) : saved(currentArena) { currentArena = arena; }

Scope::~Scope() { currentArena = saved; }

RunArena* Current() { return currentArena; }

}   // namespace DocMemory
