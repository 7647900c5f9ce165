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
    if (value >= 0x80 && value <= 0x9F && kWindows1252[value - 0x80] != 0)
        return kWindows1252[value - 0x80];
    return value;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlphanumeric(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The table by a hash of the names, made once: pages hold many references.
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
    // The entry named by the n bytes at ref (";" included), or null.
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

const NameIndex& Index()
{
    static const NameIndex index;
    return index;
}

// Whether the n bytes at s are a legacy name.
bool IsLegacyName(const char* s, size_t n)
{
    const char* const* begin = CharRefs::kLegacyNames;
    const char* const* end = begin + CharRefs::kLegacyCount;
    auto less = [n](const char* name, const char* key) {
        int c = std::strncmp(name, key, n);
        return c < 0 || (c == 0 && std::strlen(name) < n);
    };
    const char* const* it = std::lower_bound(begin, end, s, less);
    return it != end && std::strlen(*it) == n && std::strncmp(*it, s, n) == 0;
}

// The reference at in[0] == '&' (n bytes available): appends its text to
// out and returns how many bytes it took, or returns 0 when it is none and
// the "&" is text.
size_t Reference(const char* in, size_t n, CharRefs::Context where, std::string* out)
{
    size_t i = 1;
    if (i < n && in[i] == '#') {
        i++;
        bool hex = i < n && (in[i] == 'x' || in[i] == 'X');
        if (hex)
            i++;
        size_t digits = i;
        uint32_t value = 0;
        for (; i < n; i++) {
            int d = hex ? HexDigitValue(in[i]) : IsDigit(in[i]) ? in[i] - '0' : -1;
            if (d < 0)
                break;
            // Past U+10FFFF every value means the same: it stops growing.
            if (value <= 0x10FFFF)
                value = value * (hex ? 16 : 10) + uint32_t(d);
        }
        if (i == digits)
            return 0;   // "&#", "&#x": no digits
        if (i < n && in[i] == ';')
            i++;
        char utf8[4];
        out->append(utf8, EncodeUtf8(Character(value), utf8));
        return i;
    }
    size_t run = 0;   // letters and digits after the "&"
    while (i + run < n && IsAlphanumeric(in[i + run]))
        run++;
    if (run == 0)
        return 0;
    if (i + run < n && in[i + run] == ';' && run + 1 <= CharRefs::kLongestName) {
        if (const CharRefs::Entry* e = Index().Find(in + i, run + 1)) {
            out->append(e->text);
            return i + run + 1;
        }
    }
    // The longest legacy name the run starts with.
    for (size_t k = std::min(run, CharRefs::kLongestLegacyName); k >= 2; k--) {
        if (!IsLegacyName(in + i, k))
            continue;
        char next = i + k < n ? in[i + k] : '\0';
        if (where == CharRefs::Context::kAttribute && (next == '=' || IsAlphanumeric(next)))
            return 0;
        char name[CharRefs::kLongestLegacyName + 1];
        std::memcpy(name, in + i, k);
        name[k] = ';';
        const CharRefs::Entry* e = Index().Find(name, k + 1);
        if (e == nullptr)
            return 0;
        out->append(e->text);
        return i + k;
    }
    return 0;
}

}   // namespace

void CharRefs::Decode(const char* in, size_t n, Context where, std::string* out)
{
    size_t i = 0;
    while (i < n) {
        const char* amp = static_cast<const char*>(std::memchr(in + i, '&', n - i));
        if (amp == nullptr) {
            out->append(in + i, n - i);
            return;
        }
        size_t at = size_t(amp - in);
        out->append(in + i, at - i);
        size_t taken = Reference(amp, n - at, where, out);
        if (taken == 0) {
            out->push_back('&');
            taken = 1;
        }
        i = at + taken;
    }
}
