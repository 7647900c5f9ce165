#pragma once

// DocHeap: the memory of document objects (elements, tags, attributes,
// styles, bands). It lies in one range of address space reserved when it
// is first used, so that 32 bits name any of these objects (DocRef): the
// links of the many small elements of a page take half the room of
// pointers. The range is handed out in granules of 64 KB:
// - chunks of granules for arenas (RunArena), returned to the system
//   (their pages dropped) when the arena lets them go, and reused;
// - objects made outside an arena: up to kLargestSmall bytes from size
//   classes of 16 bytes, each carved out of granules of its own and reused
//   once freed; larger ones in chunks of their own.
// What a granule holds is kept in a table by granule, so that a block
// needs no header to be freed and an address tells whether an arena owns
// it.
//
// Thread-safe: one lock guards the bookkeeping; an arena's chunks are its
// own (one thread). Under AddressSanitizer freed blocks are poisoned, and
// under LeakSanitizer the range is scanned for pointers to the C heap.

#include <cstddef>
#include <cstdint>

namespace DocHeap {

constexpr size_t kGranule = 64 * 1024;
// Objects are aligned to 8 bytes, and a DocRef holds an offset in those
// units: 32 bits reach 32 GB.
constexpr unsigned kRefShift = 3;
constexpr size_t kLargestSmall = 2048;

// The start of the range; null until the first allocation.
inline char* base = nullptr;

// A chunk of size bytes (a multiple of kGranule) for an arena. Null when
// the range is exhausted.
void* AllocateChunk(size_t size);
// Gives back a chunk from AllocateChunk of that size, or several that lie
// one after the other, as one.
void FreeChunk(void* chunk, size_t size);

// size bytes for an object made outside an arena, aligned to 16 bytes.
// Aborts, as new does, when no memory is left.
void* AllocateObject(size_t size);
// Frees what AllocateObject gave; does nothing for memory of an arena
// chunk (the arena frees it all at once). Aborts on an address that is not
// in the range (a bug).
void Release(void* p);

// Whether p lies in a chunk of an arena.
bool InArena(const void* p);
// Whether p lies in the range.
inline bool Contains(const void* p);

// Bytes of the range in use: arena chunks, and granules carved into
// objects (free blocks among them included).
size_t ChunkBytes();
size_t ObjectBytes();

}   // namespace DocHeap

namespace DocHeap {
// The size of the range, fixed at the first allocation (0 before).
inline size_t reserved = 0;
inline bool Contains(const void* p)
{
    const char* c = static_cast<const char*>(p);
    return base != nullptr && c >= base && c < base + reserved;
}
}   // namespace DocHeap
