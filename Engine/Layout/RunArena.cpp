#include "Engine/Layout/RunArena.h"

#include "Engine/Base/Trace.h"
#include "Engine/Layout/DocHeap.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

void RunArena::Reset()
{
    for (const Chunk& c : chunks)
        DocHeap::FreeChunk(c.start, c.size);
    chunks.clear();
    chunkSize = kFirstChunk;
    next = nullptr;
    left = 0;
    used = 0;
    reserved = 0;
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
#ifdef MADV_HUGEPAGE
    if (size >= kLargestChunk)
        madvise(p, size, MADV_HUGEPAGE);   // advice only: failure changes nothing   // advice only: failure changes nothing
#endif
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
