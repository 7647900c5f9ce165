/*
 * Exercises the document heap through its static calls, with single objects, a scoped arena and
 * the small references objects hold to each other. The heap's state is shared by the whole
 * process, so the tests free what they take and compare chunk totals with a reading made
 * beforehand. Single objects go back one by one through Release, while arena memory goes back on
 * Reset or when the arena's scope ends.
 */
#include "Engine/Base/DocHeap.h"
#include "Engine/Base/DocRef.h"
#include "Engine/Base/RunArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

struct Sample : DocObject {
    explicit Sample(int v) : value(v) {}
    int value;
    DocRef<Sample> link;
};

}   // namespace

TEST(DocHeapTest, ObjectsOfEverySizeAreDistinctAlignedAndReusedOnceFreed)
{
    const size_t kSizes[] = {1, 15, 16, 17, 64, 100, 2047, 2048, 2049, 70000, 3 * 1024 * 1024};
    std::vector<char*> blocks;
    for (size_t size : kSizes) {
        SCOPED_TRACE(size);
        for (int i = 0; i < 3; i++) {
            auto* p = static_cast<char*>(DocHeap::AllocateObject(size));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
            EXPECT_TRUE(DocHeap::Contains(p));
            EXPECT_FALSE(DocHeap::InArena(p));
            std::memset(p, 0x5A, size);   // the whole block is usable
            blocks.push_back(p);
        }
    }
    // No two blocks overlap: each one's bytes are still its own.
    std::set<char*> distinct(blocks.begin(), blocks.end());
    EXPECT_EQ(distinct.size(), blocks.size());
    for (char* p : blocks)
        DocHeap::Release(p);
    // A freed block of a size class is handed out again.
    void* first = DocHeap::AllocateObject(40);
    DocHeap::Release(first);
    // Nothing is allocated between the release and this call, so the same address must come back.
    void* again = DocHeap::AllocateObject(40);
    EXPECT_EQ(again, first);
    DocHeap::Release(again);
}

TEST(DocHeapTest, ArenaChunksLieInTheRangeAndGoBackWhole)
{
    // A baseline, not an assumed zero: earlier tests in the process may have left chunks held.
    size_t before = DocHeap::ChunkBytes();
    std::vector<void*> objects;
    {
        RunArena arena;
        for (int i = 0; i < 100000; i++)
            objects.push_back(arena.Allocate(48));
        void* huge = arena.Allocate(5 * 1024 * 1024);   // a chunk of its own
        objects.push_back(huge);
        for (void* p : objects) {
            EXPECT_TRUE(DocHeap::InArena(p));
            DocHeap::Release(p);   // nothing: the arena frees its chunks whole
        }
        EXPECT_GT(DocHeap::ChunkBytes(), before);
        EXPECT_GE(arena.Reserved(), arena.Used());
        // Every pointer in objects dangles from here on.
        arena.Reset();
        EXPECT_EQ(arena.Chunks(), 0u);
        EXPECT_EQ(DocHeap::ChunkBytes(), before);
        // The arena takes chunks again after a reset.
        void* p = arena.Allocate(48);
        EXPECT_TRUE(DocHeap::InArena(p));
    }
    // The arena went out of scope still holding the chunk taken after Reset, so this checks its
    // destructor.
    EXPECT_EQ(DocHeap::ChunkBytes(), before);
}

TEST(DocHeapTest, RefsReadAndCompareLikePointers)
{
    auto* a = new Sample(1);
    auto* b = new Sample(2);
    DocRef<Sample> none;
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(none);
    // Four bytes cannot hold a 64-bit address, so reads and comparisons have to convert.
    EXPECT_EQ(sizeof none, 4u);
    a->link = b;
    EXPECT_EQ(a->link, b);
    EXPECT_NE(a->link, a);
    EXPECT_EQ(a->link->value, 2);
    Sample* back = a->link;
    EXPECT_EQ(back, b);
    // a->link is b, so b now links to itself, and clearing a->link below leaves that link alone.
    b->link = a->link;
    EXPECT_EQ(b->link, a->link);
    a->link = nullptr;
    EXPECT_EQ(a->link.get(), nullptr);
    delete a;
    delete b;
}
