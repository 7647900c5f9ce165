#include "Engine/Base/RunArena.h"
#include "Engine/Layout/StrDocElem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

TEST(RunArenaTest, RunsFromArenaAndHeapKeepTheirTextAndDeleteAlike)
{
    RunArena arena;
    const std::string huge(3 * RunArena::kLargestChunk, 'w');   // beyond any chunk
    const struct {
        std::string text;
        bool inArena;
    } kCases[] = {
        {"word", true}, {"", true}, {huge, true}, {"after the long one", true}, {"heap", false}, {huge, false},
    };
    std::vector<DocElem*> runs;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        StrDocElem* run = StrDocElem::Make(c.text.data(), c.text.size(), c.inArena ? &arena : nullptr);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(run) % alignof(StrDocElem), 0u);
        EXPECT_EQ(run->text, std::string(c.text));
        runs.push_back(run);
    }
    // The earlier runs are intact after later ones filled more chunks.
    for (size_t i = 0; i < runs.size(); i++)
        EXPECT_EQ(static_cast<StrDocElem*>(runs[i])->text, kCases[i].text) << i;
    EXPECT_GE(arena.Chunks(), 2u);
    // Deleted through the base, as the formatter does: heap runs are freed,
    // arena runs are left to the arena.
    for (DocElem* e : runs)
        delete e;
    arena.Reset();
    EXPECT_EQ(arena.Chunks(), 0u);
    // A run made with new and a malloc'd text owns and frees both.
    delete static_cast<DocElem*>(new StrDocElem(strdup("owned")));
}

TEST(RunArenaTest, ManySmallRunsShareChunks)
{
    RunArena arena;
    std::vector<StrDocElem*> runs;
    for (int i = 0; i < 10000; i++) {
        std::string word = "w" + std::to_string(i);
        runs.push_back(StrDocElem::Make(word.data(), word.size(), &arena));
    }
    for (int i = 0; i < 10000; i++)
        ASSERT_STREQ(runs[i]->text, ("w" + std::to_string(i)).c_str());
    // About 130 bytes a run, 1.3 MB in all: chunks of 64 KB growing by
    // doubles hold them in a few.
    EXPECT_LE(arena.Chunks(), 5u);
    for (StrDocElem* r : runs)
        delete r;
}
