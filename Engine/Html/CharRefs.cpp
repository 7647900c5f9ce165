#include "Engine/Html/CharRefs.h"

#include "Engine/Base/Hex.h"
#include "Engine/Base/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// Numeric references 128 to 159 name the characters Windows-1252 puts
// there, as every browser reads them; 0 where that code page has none.
constexpr uint16_t kWindows1252[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// The code point a numeric reference stands for.
uint32_t Character(uint32_t value)
{
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return kReplacementCharacter;
    // Noncharacters: U+FDD0 to U+FDEF and the last two of every plane.
    if ((value >= 0xFDD0 && value <= 0xFDEF) || (value & 0xFFFE) == 0xFFFE)
        return kReplacementCharacter;
    if (value >= 0x80 && value <= 0x9F && kWindows1252[value - 0x80] != 0)
        return kWindows1252[value - 0x80];
    return value;
}

// "#65;" or "#x41;": the digits between the prefix and the ";", all of
// them digits of the base and at least one. Large values saturate.
int Numeric(const char* ref, size_t n, char* out)
{
    size_t i = 1;
    bool hex = n > 2 && (ref[1] == 'x' || ref[1] == 'X');
    if (hex)
        i = 2;
    size_t last = n - 1;   // the ";"
    if (i >= last)
        return -1;
    uint32_t value = 0;
    for (; i < last; i++) {
        int d = hex ? HexDigitValue(ref[i]) : (ref[i] >= '0' && ref[i] <= '9' ? ref[i] - '0' : -1);
        if (d < 0)
            return -1;
        if (value <= 0x10FFFF)
            value = value * (hex ? 16 : 10) + uint32_t(d);
    }
    return int(EncodeUtf8(Character(value), out));
}

// The table by a hash of the names, made once: a reference is looked up at
// every ";" of a page's text.
class NameIndex {
public:
    NameIndex() : lengths(CharRefs::kCount)
    {
        std::fill(std::begin(slots), std::end(slots), kEmpty);
        for (size_t i = 0; i < CharRefs::kCount; i++) {
            const char* name = CharRefs::kTable[i].name;
            lengths[i] = uint8_t(std::strlen(name));
            size_t slot = Hash(name, lengths[i]);
            while (slots[slot] != kEmpty)
                slot = (slot + 1) & kMask;
            slots[slot] = uint16_t(i);
        }
    }
    // The entry named by the n bytes at ref, or null.
    const CharRefs::Entry* Find(const char* ref, size_t n) const
    {
        for (size_t slot = Hash(ref, n); slots[slot] != kEmpty; slot = (slot + 1) & kMask) {
            uint16_t i = slots[slot];
            if (lengths[i] == n && std::memcmp(CharRefs::kTable[i].name, ref, n) == 0)
                return &CharRefs::kTable[i];
        }
        return nullptr;
    }

private:
    static constexpr size_t kSlots = 8192;   // a power of two, a quarter full
    static constexpr size_t kMask = kSlots - 1;
    static constexpr uint16_t kEmpty = 0xFFFF;
    // FNV-1a, folded to a slot.
    static size_t Hash(const char* s, size_t n)
    {
        uint32_t h = 2166136261u;
        for (size_t i = 0; i < n; i++)
            h = (h ^ static_cast<unsigned char>(s[i])) * 16777619u;
        return (h ^ (h >> 13)) & kMask;
    }
    uint16_t slots[kSlots];
    std::vector<uint8_t> lengths;
};

}   // namespace

int CharRefs::Replace(const char* ref, size_t n, char out[kLongestText])
{
    if (n < 2 || ref[n - 1] != ';')
        return -1;
    if (ref[0] == '#')
        return Numeric(ref, n, out);
    if (n > kLongestName)
        return -1;
    static const NameIndex index;
    const Entry* entry = index.Find(ref, n);
    if (entry == nullptr)
        return -1;
    size_t length = std::strlen(entry->text);
    std::memcpy(out, entry->text, length);
    return int(length);
}
