#pragma once

// Hashing and comparing short strings (words) with a few fixed-size loads
// instead of byte loops and calls: tables of the words of a page (its runs'
// texts, their measured widths) look up millions of them. Not for anything
// an attacker could aim collisions at to cost more than a longer probe.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace WordHashing {

// The n bytes at s (n at most 8) in one word: equal words of the same
// length for equal strings.
inline uint64_t Load(const char* s, size_t n)
{
    if (n >= 4) {
        uint32_t first, last;
        std::memcpy(&first, s, 4);
        std::memcpy(&last, s + n - 4, 4);
        return first | (uint64_t(last) << 32);
    }
    if (n == 0)
        return 0;
    return uint64_t(uint8_t(s[0])) | uint64_t(uint8_t(s[n / 2])) << 8 | uint64_t(uint8_t(s[n - 1])) << 16;
}

inline uint64_t Load8(const char* s)
{
    uint64_t v;
    std::memcpy(&v, s, 8);
    return v;
}

inline uint64_t Mix(uint64_t h, uint64_t v)
{
    h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

}   // namespace WordHashing

inline uint64_t WordHash(const char* s, size_t n)
{
    using namespace WordHashing;
    if (n <= 8)
        return Mix(n, Load(s, n));
    uint64_t h = n;
    size_t i = 0;
    for (; i + 8 < n; i += 8)
        h = Mix(h, Load8(s + i));
    return Mix(h, Load8(s + n - 8));   // the last eight bytes, overlapping
}

// Whether the n bytes at a and at b are equal.
inline bool WordsEqual(const char* a, const char* b, size_t n)
{
    using namespace WordHashing;
    if (n <= 8)
        return Load(a, n) == Load(b, n);
    for (size_t i = 0; i + 8 < n; i += 8)
        if (Load8(a + i) != Load8(b + i))
            return false;
    return Load8(a + n - 8) == Load8(b + n - 8);
}
