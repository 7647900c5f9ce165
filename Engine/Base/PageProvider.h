#pragma once

// PageProvider: has the system provide the pages of memory that is about
// to be written (an arena's new chunk), so that filling it meets pages
// already there instead of a fault each; for the large chunks of a big
// page on a thread of the provider's own, a piece ahead of the filling, so
// that the system's work on them (taking pages and clearing them) runs
// beside the filling instead of in it.
//
// The pages are ordinary ones. Huge pages would spare the system work
// where it has free contiguous memory at hand, but where it has not, or
// must make it ready first (a virtual machine that gave it back to its
// host), each costs milliseconds instead of tens of microseconds, and which
// of the two a machine is in changes from one moment to the next.
//
// Thread-safe; the thread starts with the first piece asked of it. All of
// this is advice: failure changes nothing but speed.

#include <cstddef>
#include <cstdint>

namespace PageProvider {

// Provides the pages of the size bytes at p now.
void Now(void* p, size_t size);

// Starts providing them on the provider's thread and returns at once; the
// number returned is for Wait.
uint64_t Ahead(void* p, size_t size);

// Returns once the work numbered ticket (and all before it) is done: before
// the memory is given back.
void Wait(uint64_t ticket);

}   // namespace PageProvider
