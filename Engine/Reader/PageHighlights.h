#pragma once

// Drawing the highlighted parts of a page's text (the selection, the
// matches of a search) over the runs the layout drew, through the
// DrawingSurface: each run's part as a box behind its text. The blank
// after a run is highlighted too when the range goes on along its line.
//
// Thread: the window's.

#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Reader/PageText.h"

#include <cstddef>
#include <cstdint>

// Draws the ranges (in text order, not overlapping) as kind, for the
// lines that reach rows top..bottom.
void DrawHighlights(DrawingSurface* surface, const PageText& text, const TextRange* ranges, size_t count,
    DrawingSurface::Highlight kind, int top, int bottom);
