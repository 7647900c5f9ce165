#pragma once

// UTF-8: writing a code point, and telling whole valid sequences from broken
// or cut ones (RFC 3629: no overlong forms, no surrogates, nothing above
// U+10FFFF).

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr uint32_t kReplacementCharacter = 0xFFFD;
constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

// Writes cp (at most U+10FFFF; larger values give U+FFFD) into out, which
// has room for 4 bytes; returns the number of bytes written.
inline size_t EncodeUtf8(uint32_t cp, char* out)
{
    if (cp > 0x10FFFF)
        cp = kReplacementCharacter;
    if (cp < 0x80) {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = char(0xC0 | (cp >> 6));
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = char(0xE0 | (cp >> 12));
        out[1] = char(0x80 | ((cp >> 6) & 0x3F));
        out[2] = char(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (cp >> 18));
    out[1] = char(0x80 | ((cp >> 12) & 0x3F));
    out[2] = char(0x80 | ((cp >> 6) & 0x3F));
    out[3] = char(0x80 | (cp & 0x3F));
    return 4;
}

// What starts at s[0..n) (n > 0): the length (1 to 4) of a valid sequence;
// 0 when the bytes there can begin no valid sequence (the first byte is to
// be replaced); -1 when they are the valid start of a sequence that n cuts.
inline int Utf8SequenceAt(const unsigned char* s, size_t n)
{
    unsigned char c = s[0];
    if (c < 0x80)
        return 1;
    int length;
    unsigned char low = 0x80, high = 0xBF;   // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    for (int i = 1; i < length; i++) {
        if (size_t(i) >= n)
            return -1;
        unsigned char lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
        if (s[i] < lo || s[i] > hi)
            return 0;
    }
    return length;
}

// The length of the longest prefix of s[0..n) made of whole valid
// sequences.
inline size_t Utf8ValidPrefix(const unsigned char* s, size_t n)
{
    size_t i = 0;
    while (i < n) {
        // Plain ASCII eight bytes at a time.
        while (i + 8 <= n) {
            uint64_t word;
            std::memcpy(&word, s + i, 8);
            if (word & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        if (s[i] < 0x80) {
            i++;
            continue;
        }
        int length = Utf8SequenceAt(s + i, n - i);
        if (length <= 0)
            break;
        i += size_t(length);
    }
    return i;
}

// The number of characters in s[0..n): the bytes that are no continuation
// byte.
inline size_t Utf8Characters(const char* s, size_t n)
{
    size_t count = 0;
    for (size_t i = 0; i < n; i++)
        count += (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
    return count;
}
