#include "Engine/Base/Trace.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

std::atomic<uint32_t> enableTrace{0x02410000};

namespace {

const char kHex[] = "0123456789abcdef";

inline bool IsEscaped(unsigned char c) { return (c < 0x20 && c != '\n' && c != '\t') || c == 0x7f; }

// The index of the first byte to escape, or length.
size_t FirstEscaped(const char* text, size_t length)
{
    for (size_t i = 0; i < length; i++)
        if (IsEscaped(static_cast<unsigned char>(text[i])))
            return i;
    return length;
}

}   // namespace

std::string EscapeControls(const char* text, size_t length)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (IsEscaped(c)) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += char(c);
        }
    }
    return out;
}

// Writes the formatted text, escaped, with one fwrite: lines from several
// threads do not mix. The common line (short, no control byte) is formatted
// once into a stack buffer and written from there, without an allocation.
static void WriteEscaped(FILE* stream, const char* format, va_list args)
{
    char small[4096];
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    if (n < 0) {
        va_end(again);
        return;
    }
    const char* text = small;
    std::string big;
    if (size_t(n) >= sizeof small) {
        big.resize(size_t(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        big.resize(size_t(n));
        text = big.data();
    }
    va_end(again);
    size_t length = size_t(n);
    size_t first = FirstEscaped(text, length);
    if (first == length) {
        std::fwrite(text, 1, length, stream);
        return;
    }
    // Escaped bytes take four: the escaped line is built in a second
    // buffer, on the stack when it fits.
    char escapedSmall[sizeof small];
    std::string escapedBig;
    char* out = escapedSmall;
    if (4 * length > sizeof escapedSmall) {
        escapedBig.resize(4 * length);
        out = escapedBig.data();
    }
    std::memcpy(out, text, first);
    size_t o = first;
    for (size_t i = first; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (IsEscaped(c)) {
            out[o++] = '\\';
            out[o++] = 'x';
            out[o++] = kHex[c >> 4];
            out[o++] = kHex[c & 0xf];
        } else {
            out[o++] = char(c);
        }
    }
    std::fwrite(out, 1, o, stream);
}

void DiagOut(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteEscaped(stdout, format, args);
    va_end(args);
}

void DiagErr(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteEscaped(stderr, format, args);
    va_end(args);
}

void DiagPerror(const char* text)
{
    int saved = errno;
    DiagErr("%s: %s\n", text ? text : "", std::strerror(saved));
    errno = saved;
}
