#pragma once

// Character references of HTML text: the named references of the HTML
// standard (CharRefTable.cpp, generated) and decimal and hexadecimal numeric
// references, each replaced by its UTF-8 text.

#include <cstddef>

class CharRefs {
public:
    // A name with its ";", and its UTF-8 text.
    struct Entry {
        const char* name;
        const char* text;
    };
    // "CounterClockwiseContourIntegral;"
    static constexpr size_t kLongestName = 32;
    // No replacement is longer than "&", the name and ";" by more bytes.
    static constexpr size_t kMostGrowth = 1;
    // Room Replace needs in out.
    static constexpr size_t kLongestText = 8;

    // The reference written as the n bytes at ref (what follows the "&",
    // up to and including the ";"): writes its UTF-8 text to out and
    // returns its length, or returns -1 when ref names no character (an
    // unknown name, "#" without digits) and is to stay as written.
    static int Replace(const char* ref, size_t n, char out[kLongestText]);

    // Sorted by the bytes of the names.
    static const Entry kTable[];
    static const size_t kCount;
};
