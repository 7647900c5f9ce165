#pragma once

// The charset parameter of a Content-Type text, as an HTTP header or the
// content attribute of a META element writes it: "text/html;
// charset=utf-8", blanks around "=", the value quoted or up to a blank or
// ";". Case is ignored in "charset".

#include <cstring>
#include <string>
#include <strings.h>

inline std::string CharsetParameter(const char* p, size_t n)
{
    const char* end = p + n;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    for (; p + 7 <= end; p++) {
        if (strncasecmp(p, "charset", 7) != 0)
            continue;
        const char* q = p + 7;
        while (q < end && space(*q))
            q++;
        if (q >= end || *q != '=')
            continue;
        q++;
        while (q < end && space(*q))
            q++;
        if (q < end && (*q == '"' || *q == '\'')) {
            char quote = *q++;
            const char* close = static_cast<const char*>(std::memchr(q, quote, size_t(end - q)));
            return close ? std::string(q, size_t(close - q)) : std::string();
        }
        const char* v = q;
        while (q < end && !space(*q) && *q != ';')
            q++;
        return std::string(v, size_t(q - v));
    }
    return std::string();
}
