/*
 * Answers lookups on a finished style without changing it: a custom property by name, and whether
 * its display makes a block.
 */
#include "Engine/Style/ComputedStyle.h"

#include <algorithm>

const std::string* CustomProperties::Find(std::string_view name) const
{
    // lower_bound relies on values being sorted, and may land on a later name, hence the equality
    // test below.
    auto it = std::lower_bound(values.begin(), values.end(), name,
        [](const std::pair<std::string, std::string>& p, std::string_view n) { return p.first < n; });
    if (it == values.end() || it->first != name)
        return nullptr;
    return &it->second;
}

bool ComputedStyle::IsBlockLevel() const
{
    switch (display) {
    case Display::Inline:
    case Display::InlineBlock:
    case Display::InlineTable:
    case Display::InlineFlex:
    case Display::InlineGrid:
    case Display::None:
    case Display::Contents:
        return false;
    default:
        return true;
    }
}
