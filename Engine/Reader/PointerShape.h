#pragma once

// PointerShape: the shapes the page asks of the pointer over a place of
// it (the cursor property of its styles), for the view to show.

#include <cstdint>

enum class PointerShape : uint8_t { kArrow, kHand, kText, kWait, kHelp, kMove, kCross, kForbidden, kBusy };
