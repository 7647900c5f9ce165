#pragma once

// PageProvider: has the system provide the pages of an arena's new chunk,
// which is about to be written, so that filling it meets pages already
// there instead of a fault each.
//
// Chunks of 2 MB and more are asked for as huge pages while the system
// provides them quickly. Where free contiguous memory is short or must be
// made ready first (a virtual machine that gave it back to its host), a
// huge page costs milliseconds instead of tens of microseconds: the next
// chunks then come in ordinary pages, all but their first ones provided on
// a thread of the provider's own while the chunk is filled from its start
// (the system's work on them, taking pages and clearing them, runs beside
// the filling instead of in it), before huge pages are tried again.
//
// Thread-safe; the thread starts with the first chunk that needs it.

#include <cstddef>
#include <cstdint>

namespace PageProvider {

// Provides the pages of the chunk of size bytes at p, or starts to. The
// number returned is for Wait (0: nothing left to wait for). Advice only:
// failure changes nothing.
uint64_t Chunk(void* p, size_t size);

// Returns once the work numbered ticket (and all before it) is done: before
// the chunk is given back.
void Wait(uint64_t ticket);

// The next count large chunks come in ordinary pages, as after a slow huge
// page (for tests of the provider's thread).
void OrdinaryPagesFor(int count);

}   // namespace PageProvider
