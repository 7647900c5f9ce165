#include "Platform/Core/Diag.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

std::string EscapeControls(const char* text, size_t length)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += char(c);
        }
    }
    return out;
}

static void WriteEscaped(FILE* stream, const char* format, va_list args)
{
    char small[512];
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    if (n < 0) {
        va_end(again);
        return;
    }
    std::string line;
    if (size_t(n) < sizeof small) {
        line = EscapeControls(small, size_t(n));
    } else {
        std::string big(size_t(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), format, again);
        line = EscapeControls(big.data(), size_t(n));
    }
    va_end(again);
    // One write per line, so lines from several threads do not mix.
    std::fwrite(line.data(), 1, line.size(), stream);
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
