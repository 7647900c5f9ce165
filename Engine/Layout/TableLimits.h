#pragma once

// What the table classes share: the largest values they accept from pages,
// and the clamps that keep their arithmetic (done in 64 bits) within int.

#include <algorithm>
#include <cstdint>

namespace TableLimits {

// Attribute values.
constexpr int kMaxColspan = 1000;
constexpr int kMaxBorder = 100;
constexpr int kMaxSpacing = 1000;   // CELLPADDING and CELLSPACING
constexpr int kMaxLength = 100000;  // WIDTH and HEIGHT in pixels
constexpr int kMaxPercent = 1000;

// Widths and heights of columns, lines and cells, so that their sums never
// overflow; and document coordinates.
constexpr int64_t kMaxExtent = int64_t(1) << 28;
constexpr int64_t kMaxCoord = int64_t(1) << 30;

inline int Extent(int64_t v) { return static_cast<int>(std::min(std::max(v, -kMaxExtent), kMaxExtent)); }
inline int Coord(int64_t v) { return static_cast<int>(std::min(std::max(v, -kMaxCoord), kMaxCoord)); }

}   // namespace TableLimits
