#pragma once

// RunArena: the memory of a document's objects (text runs, tags, elements,
// attributes, styles), taken in large chunks of the DocHeap range and handed
// out in order, so that the many small objects of a page cost no allocation
// each and no per-allocation overhead. Nothing is returned before the arena
// itself goes: its owner (the formatter) destroys the objects first, then
// resets or destroys the arena. One thread.
//
// Chunks grow from 64 KB to 2 MB as a document grows, so a small page takes
// little; each chunk's pages are provided by the system before they are
// written (PageProvider), which spares the page faults of filling it, and
// only a piece ahead of the filling, so that the end of the last chunk
// takes no memory.

#include <cstddef>
#include <cstdint>
#include <vector>

class RunArena {
public:
    static constexpr size_t kFirstChunk = 64 * 1024;
    static constexpr size_t kLargestChunk = 2 * 1024 * 1024;
    // Chunks in ordinary pages are filled this much at a time.
    static constexpr size_t kPiece = 256 * 1024;

    RunArena() = default;
    ~RunArena() { Reset(); }
    RunArena(const RunArena&) = delete;
    RunArena& operator=(const RunArena&) = delete;

    // n bytes aligned to 8; a request larger than a quarter of the chunk
    // size gets a block of its own.
    void* Allocate(size_t n)
    {
        n = (n + 7) & ~size_t(7);
        used += n;
        if (n > left)
            return Grow(n);
        void* p = next;
        next += n;
        left -= n;
        return p;
    }
    // Frees every chunk: whatever was allocated is gone.
    void Reset();
    // Forgets every chunk without giving it back: for a process about to
    // end, whose memory the system takes back whole.
    void Abandon();
    size_t Chunks() const { return chunks.size(); }
    // Bytes handed out, and bytes of the chunks holding them.
    size_t Used() const { return used; }
    size_t Reserved() const { return reserved; }

private:
    struct Chunk {
        char* start;
        size_t size;
    };
    void* Grow(size_t n);
    char* NewChunk(size_t size);

    std::vector<Chunk> chunks;
    size_t chunkSize = kFirstChunk;
    char* next = nullptr;
    size_t left = 0;            // until the end of the piece being filled
    char* chunkEnd = nullptr;   // of the chunk being filled
    char* providedEnd = nullptr;   // its pages provided or asked for up to here
    size_t used = 0;
    size_t reserved = 0;
    uint64_t lastTicket = 0;   // the PageProvider's work on the chunks
};

// Objects of a document (elements, tags, attributes, styles, bands) made
// while a document is read or attached come from its arena; made at any
// other time, one by one from the DocHeap range. Delete frees the latter
// and leaves arena blocks to their arena (DocHeap tells them apart by
// address): an object may be deleted early (a closing tag that is dropped)
// and the rest goes with the arena. The arena must outlive the objects made
// in it.
namespace DocMemory {

// size bytes from arena (one by one when null).
void* Allocate(size_t size, RunArena* arena);
// From the arena of the current reading on this thread, or the heap.
inline void* Allocate(size_t size);
void Release(void* p) noexcept;

// While it exists, objects made on this thread come from arena.
class Scope {
public:
    explicit Scope(RunArena* arena);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    RunArena* saved;
};

RunArena* Current();
inline void* Allocate(size_t size) { return Allocate(size, Current()); }

}   // namespace DocMemory

// The class operators of document objects: a class derives from this (an
// empty base) to be made by DocMemory.
struct DocObject {
    static void* operator new(size_t size) { return DocMemory::Allocate(size); }
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void* p) noexcept { DocMemory::Release(p); }
    static void operator delete(void*, void*) noexcept {}
};
