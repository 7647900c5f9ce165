#include "Engine/Base/RunArena.h"

#include "Engine/Base/DocHeap.h"
#include "Engine/Base/PageProvider.h"
#include "Engine/Base/Trace.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

void RunArena::Reset()
{
    // Pages still being provided are done before their chunk goes back.
    PageProvider::Wait(lastTicket);
    lastTicket = 0;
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
    chunkEnd = providedEnd = nullptr;
    used = 0;
    reserved = 0;
}

void RunArena::Abandon()
{
    chunks.clear();
    lastTicket = 0;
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
    chunks.push_back({static_cast<char*>(p), size});
    reserved += size;
    return static_cast<char*>(p);
}

void* RunArena::Grow(size_t n)
{
    char* limit = next + left;
    if (limit < chunkEnd && n <= size_t(chunkEnd - next)) {
        // The next piece of the current chunk, whose pages were provided
        // ahead; the one after it is asked for now.
        while (next + n > limit)
            limit = std::min(chunkEnd, limit + kPiece);
        if (providedEnd < chunkEnd) {
            size_t piece = std::min(kPiece, size_t(chunkEnd - providedEnd));
            lastTicket = PageProvider::Ahead(providedEnd, piece);
            providedEnd += piece;
        }
        left = size_t(limit - next);
    } else if (n > chunkSize / 4) {
        // A long run gets a block of its own, written at once; the current
        // chunk stays in use.
        char* block = NewChunk(n);
        PageProvider::Now(block, chunks.back().size);
        return block;
    } else {
        next = NewChunk(chunkSize);
        chunkEnd = next + chunkSize;
        if (chunkSize < 4 * kPiece) {
            PageProvider::Now(next, chunkSize);
            providedEnd = chunkEnd;
            left = chunkSize;
        } else {
            // Filled a piece at a time, each provided before the filling
            // reaches it.
            PageProvider::Now(next, kPiece);
            lastTicket = PageProvider::Ahead(next + kPiece, kPiece);
            providedEnd = next + 2 * kPiece;
            left = kPiece;
        }
        if (chunkSize < kLargestChunk)
            chunkSize *= 2;
    }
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
