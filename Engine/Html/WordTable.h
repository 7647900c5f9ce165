#pragma once

// WordTable: the texts of a document's runs, a word kept once for the runs
// that repeat it (pages repeat their words over and over: "the", "of", a
// name). A table of kSlots recent words by hash: a word meets the last one
// kept in its slot, or takes the slot with a copy of its own. Only during
// parse_html; the copies live in the document's arena. One thread.

#include "Engine/Base/DocRef.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class RunArena;

class WordTable {
public:
    static constexpr size_t kSlots = 4096;
    static constexpr size_t kLongest = 32;   // longer texts are not kept

    // A NUL-terminated copy of the n bytes at s in arena, the same as for
    // the last equal word when the table still holds it; null for a text
    // longer than kLongest.
    const char* Text(const char* s, size_t n, RunArena& arena);
    // Forgets every word (the arena keeps the copies).
    void Clear() { slots.reset(); }

private:
    // 16 bytes: the table stays in the cache.
    struct Slot {
        uint64_t head;       // WordHashing::Load of the first bytes: short words compare without their text
        DocRef<char> text;   // the copy in the arena
        uint32_t length;
    };
    std::unique_ptr<Slot[]> slots;
};
