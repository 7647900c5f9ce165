#pragma once

// Where a new browser window goes. The first one opens at the size last
// remembered (1024 x 768 before any), no larger than the screen's free
// area, 10 right and 30 down from its corner when it fits there; a later
// one opens 30 right and 30 down from the window it came from, with its
// size, and starts again at the area's corner when it would leave it.
// Rectangles are window geometries (the client area) in screen pixels.

#include <QRect>
#include <QSize>

namespace WindowPlacement {

constexpr int kStep = 30;
const QSize kFirstSize(1024, 768);

// from: the window it came from, or null for the first; remembered: a size
// kept from an earlier session (empty: none); screen: the screen's free area.
QRect Place(const QRect* from, QSize remembered, const QRect& screen);

}   // namespace WindowPlacement
