#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <string_view>

// Byte classes and word readers shared by the readers of the cache log, the
// cookie file and HTTP heads, and by the elements that keep page text in
// fixed buffers.

// White space: blank, tab, line feed, carriage return, vertical tab, form
// feed.
inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A control byte: below 0x20, or DEL.
inline bool IsControlByte(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
}

// How many of the first bytes of s (which holds more than room bytes) fit
// in room bytes without cutting a UTF-8 sequence: a character that would
// straddle the limit is left out whole.
inline size_t Utf8Prefix(const char* s, size_t room)
{
    while (room > 0 && (static_cast<unsigned char>(s[room]) & 0xC0) == 0x80)
        room--;
    return room;
}

// The HTML standard's ASCII white space: blank, tab, line feed, form feed,
// carriage return. A URL written in an attribute may be surrounded by it.
inline bool IsAsciiWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Calls word(w) for each word of s between runs of ASCII white space, in
// order, until it returns true; true when one did (class lists, the ~=
// attribute selector).
template <typename Word> bool AnyAsciiWord(std::string_view s, Word word)
{
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsAsciiWhitespace(s[i]))
            i++;
        size_t start = i;
        while (i < s.size() && !IsAsciiWhitespace(s[i]))
            i++;
        if (i > start && word(s.substr(start, i - start)))
            return true;
    }
    return false;
}

// The part of the length bytes at s without the ASCII white space around
// it: *start moves past the leading run, the result is the length left.
inline size_t TrimAsciiWhitespace(const char** start, size_t length)
{
    const char* s = *start;
    while (length > 0 && IsAsciiWhitespace(*s)) {
        s++;
        length--;
    }
    while (length > 0 && IsAsciiWhitespace(s[length - 1]))
        length--;
    *start = s;
    return length;
}

inline bool HasControlByte(const char* s)
{
    for (; *s; s++)
        if (IsControlByte(*s))
            return true;
    return false;
}

// The next white-space separated word of *s: its start and length; *s moves
// past it. False when there is none.
inline bool NextWord(const char** s, const char** word, size_t* length)
{
    const char* p = *s;
    while (*p && IsBlank(*p))
        p++;
    if (!*p)
        return false;
    const char* start = p;
    while (*p && !IsBlank(*p))
        p++;
    *word = start;
    *length = size_t(p - start);
    *s = p;
    return true;
}

// The whole of s as a decimal number (an optional sign, then digits); false
// when s is empty, holds anything else or does not fit in a long.
inline bool ParseLong(const char* s, long* out)
{
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (end == s || *end != '\0' || errno == ERANGE)
        return false;
    *out = v;
    return true;
}
