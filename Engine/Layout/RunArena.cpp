#include "Engine/Layout/RunArena.h"

#include "Engine/Base/Trace.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

void RunArena::Reset()
{
    chunks.clear();
    chunkSize = kFirstChunk;
    next = nullptr;
    left = 0;
}

char* RunArena::NewChunk(size_t size)
{
    bool huge = size == kLargestChunk;
    void* p = std::aligned_alloc(huge ? kLargestChunk : 16, (size + 15) & ~size_t(15));
    if (p == nullptr && huge)
        p = std::malloc(size);
    if (p == nullptr) {
        // As for new without memory: nothing sensible is left to do.
        DiagErr("RunArena: out of memory (%zu bytes)\n", size);
        std::abort();
    }
#ifdef MADV_HUGEPAGE
    if (huge)
        madvise(p, size, MADV_HUGEPAGE);   // advice only: failure changes nothing
#endif
    chunks.emplace_back(static_cast<char*>(p));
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

// The word before every document object: where its block came from. Eight
// bytes keep the object aligned.
enum : uint64_t { kFromHeap = 0x48454150, kFromArena = 0x4152454e };
constexpr size_t kHeader = sizeof(uint64_t);

thread_local RunArena* currentArena = nullptr;

}   // namespace

namespace DocMemory {

void* Allocate(size_t size, RunArena* arena)
{
    void* block = arena != nullptr ? arena->Allocate(kHeader + size) : ::operator new(kHeader + size);
    *static_cast<uint64_t*>(block) = arena != nullptr ? kFromArena : kFromHeap;
    return static_cast<char*>(block) + kHeader;
}

void Release(void* p) noexcept
{
    if (p == nullptr)
        return;
    void* block = static_cast<char*>(p) - kHeader;
    if (*static_cast<uint64_t*>(block) == kFromHeap)
        ::operator delete(block);
}

Scope::Scope(RunArena* arena) : saved(currentArena) { currentArena = arena; }

Scope::~Scope() { currentArena = saved; }

RunArena* Current() { return currentArena; }

}   // namespace DocMemory
