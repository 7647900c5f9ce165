#pragma once

// PageProvider: has the system provide the pages of memory that is about
// to be written (an arena's new chunk), so that filling it meets pages
// already there instead of a fault each.
//
// A chunk of 2 MB is asked for as a huge page while the system provides
// them quickly. Where free contiguous memory is short or must be made ready
// first (a virtual machine that gave it back to its host), a huge page
// costs milliseconds instead of tens of microseconds: the next chunks then
// come in ordinary pages, which the arena has provided a piece ahead of its
// filling on a thread of the provider's own (the system's work on them,
// taking pages and clearing them, runs beside the filling instead of in
// it), before huge pages are tried again.
//
// Thread-safe; the thread starts with the first piece asked of it.

#include <cstddef>
#include <cstdint>

namespace PageProvider {

// Provides the chunk of size bytes at p as huge pages, when that is worth
// trying now and p and size suit; false when it did not.
bool Huge(void* p, size_t size);

// Provides the pages of the size bytes at p now.
void Now(void* p, size_t size);

// Starts providing them on the provider's thread and returns at once; the
// number returned is for Wait.
uint64_t Ahead(void* p, size_t size);

// Returns once the work numbered ticket (and all before it) is done: before
// the memory is given back.
void Wait(uint64_t ticket);

// The next count chunks come in ordinary pages, as after a slow huge page
// (for tests of the provider's thread).
void OrdinaryPagesFor(int count);

// All of this is advice: failure changes nothing but speed.

}   // namespace PageProvider
