#include "Engine/Html/CharRefs.h"

#include "Engine/Base/Hex.h"
#include "Engine/Base/Utf8.h"

#include <cstdint>
#include <cstring>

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

}   // namespace

int CharRefs::Replace(const char* ref, size_t n, char out[kLongestText])
{
    if (n < 2 || ref[n - 1] != ';')
        return -1;
    if (ref[0] == '#')
        return Numeric(ref, n, out);
    if (n > kLongestName)
        return -1;
    // Binary search over the sorted names.
    size_t lo = 0, hi = kCount;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        const char* name = kTable[mid].name;
        int c = std::strncmp(name, ref, n);
        if (c == 0 && name[n] != '\0')
            c = 1;   // ref is a prefix of the longer name
        if (c == 0) {
            size_t length = std::strlen(kTable[mid].text);
            std::memcpy(out, kTable[mid].text, length);
            return int(length);
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}
