#pragma once

// Reading the attributes of tables, rows and cells. Values from pages are
// kept within sane ranges here, so that layout arithmetic never meets a
// negative border, a span of a billion columns or a width that overflows.

#include "Engine/Forward.h"
#include "Engine/Layout/Style.h"

#include <cstdint>

namespace TableAttrs {

// COLOR into the style's color and BGCOLOR into its bgColor; whether a was
// one of them.
bool ReadColour(const TagAttr* a, Style* style);
// When a is named name: its decimal value, or 1 when it has no value (with
// trace bit 0x40000, "No explicit value for attribute %s, returning 1"),
// kept within low..high; true. False for another attribute.
bool ReadInt(const TagAttr* a, const char* name, int low, int high, int* out);
// The WIDTH among attrs: pixels, or a percentage of reference; -1 (and
// false) when there is none or it is negative; at most
// TableLimits::kMaxLength.
bool ReadWidth(const TagAttr* attrs, int reference, int* out, bool* isPercent);
// ALIGN (left, center, right; any case; "middle" is taken for center):
// whether a was a readable one.
bool ReadAlign(const TagAttr* a, TextAlign* out);
// Where a cell's content sits in its height.
enum class VAlign : uint8_t { kUnset, kTop, kMiddle, kBottom };
// VALIGN (top, middle or center, bottom; baseline is taken for top):
// whether a was a readable one.
bool ReadVAlign(const TagAttr* a, VAlign* out);

}   // namespace TableAttrs
