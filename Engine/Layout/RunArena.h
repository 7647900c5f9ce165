#pragma once

// RunArena: the memory of a document's text runs, taken in large chunks
// and handed out in order, so that the many small runs of a page cost no
// allocation each and no per-allocation overhead. Nothing is returned
// before the arena itself goes: its owner (the formatter) destroys the runs
// first, then resets or destroys the arena. One thread.

#include <cstddef>
#include <memory>
#include <vector>

class RunArena {
public:
    static constexpr size_t kChunkSize = 64 * 1024;

    RunArena() = default;
    RunArena(const RunArena&) = delete;
    RunArena& operator=(const RunArena&) = delete;

    // n bytes aligned to 8; a request larger than a chunk gets a chunk of
    // its own.
    void* Allocate(size_t n)
    {
        n = (n + 7) & ~size_t(7);
        if (n > left)
            return Grow(n);
        void* p = next;
        next += n;
        left -= n;
        return p;
    }
    // Frees every chunk: whatever was allocated is gone.
    void Reset();
    size_t Chunks() const { return chunks.size(); }

private:
    void* Grow(size_t n);

    std::vector<std::unique_ptr<char[]>> chunks;
    char* next = nullptr;
    size_t left = 0;
};
