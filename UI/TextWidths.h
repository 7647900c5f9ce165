#pragma once

// TextWidths: the widths of strings measured in one font, by their bytes.
// Pages measure the same words over and over (once per run): a lookup
// hashes the bytes and compares them once, without building a key. Holds
// at most kMost strings; past that it starts again, so a page of endless
// distinct words cannot grow it freely. One thread.

#include <cstddef>
#include <cstdint>
#include <vector>

class TextWidths {
public:
    static constexpr size_t kMost = 200000;

    // The width kept for the n bytes at s, or -1; hash receives what Add
    // needs.
    int Find(const char* s, size_t n, uint64_t* hash) const;
    // Keeps width for the n bytes at s, whose hash Find gave (not found).
    void Add(const char* s, size_t n, uint64_t hash, int width);
    size_t Size() const { return used; }

private:
    static constexpr uint32_t kEmpty = UINT32_MAX;
    struct Slot {
        uint64_t hash;
        uint64_t head;     // WordHashing::Load of the first bytes: short strings compare without their bytes
        uint32_t offset;   // of the bytes in keys
        uint32_t length = kEmpty;
        int width;
    };
    void Grow();

    std::vector<Slot> slots;   // a power of two of them, at most half used
    std::vector<char> keys;    // the strings, one after another
    size_t used = 0;
};
