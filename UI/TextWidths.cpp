/*
 * Caches text widths in a hash table with linear probing, the text bytes lying together in keys.
 * Find hands back the hash so that Add can reuse it after a miss; Add itself does not look for
 * duplicates. At a limit the whole table is emptied.
 */
#include "UI/TextWidths.h"

#include "Engine/Base/WordHash.h"

#include <cstring>

int TextWidths::Find(const char* s, size_t n, uint64_t* hash) const
{
    uint64_t h = WordHash(s, n);
    *hash = h;
    if (slots.empty())
        return -1;
    uint64_t head = WordHashing::Load(s, n < 8 ? n : 8);
    size_t mask = slots.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots[i];
        if (slot.length == kEmpty)
            return -1;
        // Up to 8 bytes, head and length settle equality without reading keys.
        if (slot.hash == h && slot.length == n && slot.head == head
            && (n <= 8 || WordsEqual(keys.data() + slot.offset, s, n)))
            return slot.width;
    }
}

void TextWidths::Add(const char* s, size_t n, uint64_t hash, int width)
{
    if (used >= kMost || keys.size() + n > UINT32_MAX) {
        slots.clear();
        keys.clear();
        used = 0;
    }
    // Keeps half the slots empty so that probing ends: the 513th entry grows 1024 slots to 2048.
    if (2 * (used + 1) > slots.size())
        Grow();
    size_t mask = slots.size() - 1;
    size_t i = hash & mask;
    while (slots[i].length != kEmpty)
        i = (i + 1) & mask;
    slots[i] = {hash, WordHashing::Load(s, n < 8 ? n : 8), static_cast<uint32_t>(keys.size()), static_cast<uint32_t>(n), width};
    keys.insert(keys.end(), s, s + n);
    used++;
}

void TextWidths::Grow()
{
    std::vector<Slot> old;
    old.swap(slots);
    // Sizes stay powers of two, which the masks rely on.
    slots.resize(old.empty() ? 1024 : 2 * old.size());
    size_t mask = slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.length == kEmpty)
            continue;
        size_t i = slot.hash & mask;
        while (slots[i].length != kEmpty)
            i = (i + 1) & mask;
        slots[i] = slot;
    }
}
