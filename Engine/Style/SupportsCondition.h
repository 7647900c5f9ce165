#pragma once

// @supports conditions: "(property: value)" is true when the engine parses
// that value for that property, "selector(...)" when it parses the
// selector; "not", "and" and "or" combine them. Anything else, and
// conditions nested deeper than kMaxDepth, are false.

#include "Engine/Style/CssTokenizer.h"

#include <cstddef>
#include <string_view>

class SupportsCondition {
public:
    static constexpr int kMaxDepth = 16;

    // Whether the condition written as tokens[0..n) (cut from source)
    // holds; false for one that does not parse.
    static bool Holds(const CssToken* tokens, size_t n, std::string_view source);
};
