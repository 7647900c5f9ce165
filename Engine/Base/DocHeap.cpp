/*
 * Reserves one inaccessible address range on first use and hands it out in granules, opening it
 * for access in steps as the high-water mark rises. TakeGranules serves a request from the freed
 * runs first and from the untouched end after that, and GiveGranules puts runs back, merged with
 * their neighbours. Arena chunks and large objects take whole granules, while small objects come
 * from per-class free lists or a granule being carved. The kind marked for a granule on allocation
 * tells Release how to free a block. One lock guards the run map, the lists and the counters.
 */
#include "Engine/Base/DocHeap.h"

#include "Engine/Base/Trace.h"
#include "Platform/Core/Mutex.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <map>
#include <new>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#define VN_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define VN_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define VN_POISON(p, n) ((void)(p), (void)(n))
#define VN_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace DocHeap {
namespace {

constexpr size_t kHuge = 2 * 1024 * 1024;
constexpr size_t kHugeGranules = kHuge / kGranule;
// 1 << 35 is 32 GB, the furthest a 32-bit offset in 8-byte units reaches; at 64 KB a granule that
// makes 524288 entries in the kind table.
constexpr size_t kMostReserved = size_t(1) << (32 + kRefShift);
constexpr size_t kMostGranules = kMostReserved / kGranule;
constexpr size_t kClasses = kLargestSmall / 16;
// The header before an object of its own chunk: the chunk's size.
constexpr size_t kLargeHeader = 16;

// What a granule holds.
enum : uint8_t { kUnused = 0, kArenaChunk = 1, kLargeObject = 2, kFirstClass = 3 };
static_assert(kFirstClass + kClasses <= 256, "size classes fit a byte");

// Read without the lock: a granule's entry changes only while no object in
// it is alive.
std::atomic<uint8_t> kinds[kMostGranules];

// A freed small block holds the list link in its own first bytes; the smallest class, 16 bytes,
// has room for it.
struct FreeBlock {
    FreeBlock* next;
};

struct State {
    Mutex lock;
    size_t total = 0;   // granules reserved; set before the heap is first used, then read-only
    // Granules handed out from the start; granule 0 stays unused (a DocRef
    // of 0 is null).
    size_t top VN_GUARDED_BY(lock) = 1;
    size_t committed VN_GUARDED_BY(lock) = 0;   // granules made accessible
    std::map<size_t, size_t> freeRuns VN_GUARDED_BY(lock);   // first granule -> count, never adjacent
    FreeBlock* freeLists[kClasses] VN_GUARDED_BY(lock) = {};
    char* carve[kClasses] VN_GUARDED_BY(lock) = {};
    char* carveEnd[kClasses] VN_GUARDED_BY(lock) = {};
    size_t chunkGranules VN_GUARDED_BY(lock) = 0;
    size_t objectGranules VN_GUARDED_BY(lock) = 0;
};

State& Heap()
{
    // Never destroyed: objects may be freed by static destructors.
    static State* state = [] {
        auto* s = new State();
        // Tries 32 GB, then 8 GB, 2 GB and 512 MB, so a process with limited address space can
        // still get a smaller heap. The extra kHuge bytes leave room to round the start up to a 2
        // MB boundary.
        for (size_t size = kMostReserved; size >= (size_t(1) << 29); size /= 4) {
            void* p = mmap(nullptr, size + kHuge, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (p == MAP_FAILED)
                continue;
            uintptr_t aligned = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~uintptr_t(kHuge - 1);
            reserved = size;
            base = reinterpret_cast<char*>(aligned);
            s->total = size / kGranule;
#if defined(__SANITIZE_ADDRESS__)
            // Objects here point to blocks of the C heap.
            __lsan_register_root_region(base, reserved);
#endif
            return s;
        }
        DiagErr("DocHeap: cannot reserve address space for document objects\n");
        std::abort();
    }();
    return *state;
}

char* At(size_t granule) { return base + granule * kGranule; }
size_t GranuleOf(const void* p) { return size_t(static_cast<const char*>(p) - base) / kGranule; }

void Mark(size_t first, size_t count, uint8_t kind)
{
    for (size_t g = first; g < first + count; g++)
        kinds[g].store(kind, std::memory_order_relaxed);
}

// count granules aligned to align granules, or 0.
size_t TakeGranules(State& s, size_t count, size_t align) VN_REQUIRES(s.lock)
{
    // First fit by address. With align 4, a request for 4 granules in a run of 10 from granule 5
    // takes 8 to 11 and leaves 5 to 7 and 12 to 14 as runs of their own.
    for (auto it = s.freeRuns.begin(); it != s.freeRuns.end(); ++it) {
        size_t start = it->first, length = it->second;
        size_t first = (start + align - 1) / align * align;
        if (first + count > start + length)
            continue;
        s.freeRuns.erase(it);
        if (first > start)
            s.freeRuns.emplace(start, first - start);
        if (first + count < start + length)
            s.freeRuns.emplace(first + count, start + length - first - count);
        return first;
    }
    size_t first = (s.top + align - 1) / align * align;
    // 0 can stand for failure because top starts at 1, so granule 0 is never handed out.
    if (first + count > s.total)
        return 0;
    if (first > s.top)
        s.freeRuns.emplace(s.top, first - s.top);
    s.top = first + count;
    if (s.top > s.committed) {
        // Made accessible 16 MB at a time (the pages are still the
        // system's until written).
        constexpr size_t kStep = 16 * kHugeGranules;
        // kStep is 16 * 32 = 512 granules: the first single granule taken raises top to 2 and upto
        // becomes 512. Near the end of the range it is cut to total.
        size_t upto = std::min(s.total, (s.top + kStep - 1) / kStep * kStep);
        if (mprotect(At(s.committed), (upto - s.committed) * kGranule, PROT_READ | PROT_WRITE) != 0) {
            DiagErr("DocHeap: cannot commit memory for document objects\n");
            std::abort();
        }
        s.committed = upto;
    }
    return first;
}

// Gives count granules from first back.
void GiveGranules(State& s, size_t first, size_t count) VN_REQUIRES(s.lock)
{
    Mark(first, count, kUnused);
    // The pages go back to the system; the range stays usable.
    madvise(At(first), count * kGranule, MADV_DONTNEED);
    VN_POISON(At(first), count * kGranule);
    // next is the first free run after the returned one. Giving back 12 to 14 between the runs 10
    // to 11 and 15 merges to the left, then to the right, and leaves one run of 6 from granule 10.
    auto next = s.freeRuns.lower_bound(first);
    if (next != s.freeRuns.begin()) {
        auto before = std::prev(next);
        if (before->first + before->second == first) {
            first = before->first;
            count += before->second;
            s.freeRuns.erase(before);
        }
    }
    if (next != s.freeRuns.end() && first + count == next->first) {
        count += next->second;
        s.freeRuns.erase(next);
    }
    s.freeRuns.emplace(first, count);
}

size_t GranulesFor(size_t bytes) { return (bytes + kGranule - 1) / kGranule; }

}   // namespace

void* AllocateChunk(size_t size)
{
    State& s = Heap();
    size_t count = GranulesFor(size);
    MutexLocker hold(s.lock);
    size_t first = TakeGranules(s, count, 1);
    if (first == 0)
        return nullptr;
    Mark(first, count, kArenaChunk);
    s.chunkGranules += count;
    VN_UNPOISON(At(first), count * kGranule);
    return At(first);
}

void FreeChunk(void* chunk, size_t size)
{
    if (chunk == nullptr)
        return;
    State& s = Heap();
    size_t count = GranulesFor(size);
    MutexLocker hold(s.lock);
    s.chunkGranules -= count;
    GiveGranules(s, GranuleOf(chunk), count);
}

void* AllocateObject(size_t size)
{
    State& s = Heap();
    if (size == 0)
        size = 1;
    MutexLocker hold(s.lock);
    if (size > kLargestSmall) {
        // The header is added before rounding up, so a 65536-byte object takes 2 granules.
        size_t count = GranulesFor(size + kLargeHeader);
        size_t first = TakeGranules(s, count, 1);
        if (first == 0) {
            DiagErr("DocHeap: out of memory (%zu bytes)\n", size);
            std::abort();
        }
        Mark(first, count, kLargeObject);
        s.objectGranules += count;
        char* block = At(first);
        VN_UNPOISON(block, count * kGranule);
        *reinterpret_cast<size_t*>(block) = count;
        return block + kLargeHeader;
    }
    // Size 100 gives class 99 / 16 = 6 and blocks of 112 bytes; 16 still falls in class 0, and
    // 2048 in class 127.
    size_t c = (size - 1) / 16;
    size_t blockSize = (c + 1) * 16;
    if (FreeBlock* b = s.freeLists[c]) {
        // The link lies in poisoned memory, so the block is unpoisoned before next is read.
        VN_UNPOISON(b, blockSize);
        s.freeLists[c] = b->next;
        return b;
    }
    // A tail too short for another block is left unused: 585 blocks of 112 bytes fill 65520 of a
    // granule's 65536.
    if (s.carve[c] == nullptr || s.carve[c] + blockSize > s.carveEnd[c]) {
        size_t first = TakeGranules(s, 1, 1);
        if (first == 0) {
            DiagErr("DocHeap: out of memory (%zu bytes)\n", size);
            std::abort();
        }
        Mark(first, 1, uint8_t(kFirstClass + c));
        s.objectGranules++;
        s.carve[c] = At(first);
        s.carveEnd[c] = At(first) + kGranule;
        VN_UNPOISON(s.carve[c], kGranule);
    }
    char* p = s.carve[c];
    s.carve[c] += blockSize;
    return p;
}

void Release(void* p)
{
    if (p == nullptr)
        return;
    if (!Contains(p)) {
        DiagErr("DocHeap: %p was not made here\n", p);
        std::abort();
    }
    // Read before the lock is taken, so deleting an arena's object costs no locking.
    uint8_t kind = kinds[GranuleOf(p)].load(std::memory_order_relaxed);
    if (kind == kArenaChunk)
        return;   // the arena frees its chunks whole
    State& s = Heap();
    MutexLocker hold(s.lock);
    if (kind == kLargeObject) {
        // A large object starts kLargeHeader bytes into its first granule, so stepping back finds
        // the count AllocateObject stored.
        char* block = static_cast<char*>(p) - kLargeHeader;
        size_t count = *reinterpret_cast<size_t*>(block);
        s.objectGranules -= count;
        GiveGranules(s, GranuleOf(block), count);
        return;
    }
    if (kind < kFirstClass) {
        DiagErr("DocHeap: %p is not in use\n", p);
        std::abort();
    }
    size_t c = kind - kFirstClass;
    auto* b = static_cast<FreeBlock*>(p);
    b->next = s.freeLists[c];
    s.freeLists[c] = b;
    // The link is written before the block is poisoned. The granule stays with its size class, so
    // objectGranules does not drop here.
    VN_POISON(b, (c + 1) * 16);
}

bool InArena(const void* p)
{
    return Contains(p) && kinds[GranuleOf(p)].load(std::memory_order_relaxed) == kArenaChunk;
}

size_t ChunkBytes()
{
    State& s = Heap();
    MutexLocker hold(s.lock);
    return s.chunkGranules * kGranule;
}

size_t ObjectBytes()
{
    State& s = Heap();
    MutexLocker hold(s.lock);
    return s.objectGranules * kGranule;
}

}   // namespace DocHeap
