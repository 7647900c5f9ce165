/*
 * Gives repeated short words one arena copy, found through a hash slot that holds just the latest
 * word.
 */
#include "Engine/Html/WordTable.h"

#include "Engine/Base/RunArena.h"
#include "Engine/Base/WordHash.h"

#include <cstring>

const char* WordTable::Text(const char* s, size_t n, RunArena& arena)
{
    if (n > kLongest)
        return nullptr;
    if (!slots)
        slots.reset(new Slot[kSlots]());
    Slot& slot = slots[(WordHash(s, n) >> 20) % kSlots];
    uint64_t head = WordHashing::Load(s, n < 8 ? n : 8);
    // Up to 8 bytes, head and length decide alone; longer words also compare their text.
    if (slot.text != nullptr && slot.length == n && slot.head == head && (n <= 8 || WordsEqual(slot.text, s, n)))
        return slot.text;
    auto* copy = static_cast<char*>(arena.Allocate(n + 1));
    std::memcpy(copy, s, n);
    copy[n] = '\0';
    // The displaced word's copy stays valid in the arena.
    slot = {head, copy, static_cast<uint32_t>(n)};
    return copy;
}
