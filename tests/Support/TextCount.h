#pragma once

// How many times a text (a captured output) holds a part, overlapping
// occurrences included.

#include <string>

inline size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}
