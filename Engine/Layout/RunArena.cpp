#include "Engine/Layout/RunArena.h"

void RunArena::Reset()
{
    chunks.clear();
    next = nullptr;
    left = 0;
}

void* RunArena::Grow(size_t n)
{
    if (n > kChunkSize / 4) {
        // A long run gets its own chunk; the current one stays in use.
        chunks.emplace_back(new char[n]);
        return chunks.back().get();
    }
    chunks.emplace_back(new char[kChunkSize]);
    next = chunks.back().get();
    left = kChunkSize;
    void* p = next;
    next += n;
    left -= n;
    return p;
}
