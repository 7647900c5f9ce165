#pragma once

// Character references of HTML: the named references of the HTML standard
// (CharRefTable.cpp, generated) and decimal and hexadecimal numeric
// references, replaced by their UTF-8 text as the standard's tokenizer
// replaces them (https://html.spec.whatwg.org/#character-reference-state):
//   - a name is the longest one of the table the text starts with: a name
//     with its ";", or one of the legacy names that need none ("&copy",
//     "&amp"), so "&notit;" is "¬it;";
//   - in an attribute value a legacy name without ";" followed by "=" or a
//     letter or digit stays as written ("?a=1&copy=2" keeps "&copy");
//   - a numeric reference runs to its last digit, with or without ";"
//     ("&#97a" is "aa"); 0, surrogates and values past U+10FFFF give U+FFFD,
//     128 to 159 the characters Windows-1252 puts there; noncharacters are
//     kept;
//   - anything else ("&foo;", "AT&T", "&#;") stays as written.

#include <cstddef>
#include <string>

class CharRefs {
public:
    // A name with its ";", and its UTF-8 text.
    struct Entry {
        const char* name;
        const char* text;
    };
    // "CounterClockwiseContourIntegral;"
    static constexpr size_t kLongestName = 32;
    // "frac12"
    static constexpr size_t kLongestLegacyName = 6;

    enum class Context { kText, kAttribute };

    // Appends the n bytes at in to out with their references replaced.
    // Replacements are text: a "<" or "&" they give starts nothing.
    static void Decode(const char* in, size_t n, Context where, std::string* out);

    // Sorted by the bytes of the names.
    static const Entry kTable[];
    static const size_t kCount;
    // Names (without ";") that are references without their ";" too, with
    // the text of the same name with ";"; sorted by their bytes.
    static const char* const kLegacyNames[];
    static const size_t kLegacyCount;
};
