#pragma once

// A layout band: a horizontal band with a left and a right edge and a pen.
// Only its owner frees it and only the owner's update widens it.
//
// The band remembers the first and the last element of its current line;
// when the line ends its elements are lined up: text of different sizes on
// one baseline (SUP above it, SUB below), and the line moved to the centre
// or the right of the band when its text is aligned so.

#include "Engine/Base/RunArena.h"
#include "Engine/Forward.h"
#include "Engine/Layout/BandFlow.h"
#include "Engine/Layout/DocElem.h"

// A DocObject: elements link to bands with DocRefs.
struct Constraint : DocObject {
    int left = 0;         // where a new line starts (before the style's indent)
    int right = 0;        // an element ending beyond right does not fit a started line
    int x = 0;            // pen: where the next element goes
    int y = 0;            // top of the current line
    int lineHeight = 0;   // height of the current line so far
    int minWidth = 0;     // the largest minWidth placed in this band
    DocElem* owner = nullptr;   // not owned: the element that created the band
    // The current line: its first and its last element (not owned; null
    // before it has one), the y they were placed at, the least and the
    // most height of its text, and whether text on it rises or sinks.
    DocElem* lineFirst = nullptr;
    DocElem* lineLast = nullptr;
    int lineTop = 0;
    int lineLow = 0;
    int lineHigh = 0;
    bool lineRises = false;
    bool lineFilled = false;   // something with a width follows its first element
    // Set when the page's style sheets lay the band out (not owned: the
    // record of the element it serves, or the page's styles).
    BandFlow* flow = nullptr;

    void Reset(int l, int r)
    {
        left = l;
        right = r;
        x = 0;
        y = 0;
        lineHeight = 0;
        lineFirst = lineLast = nullptr;
        if (flow != nullptr)
            flow->Reset(l, r);
    }
    // e was just placed on the current line: text h high (0 for other
    // elements); rises: its text rises or sinks (SUP, SUB). This runs for
    // every element placed.
    void Placed(DocElem* e, int h, bool rises)
    {
        if (lineFirst == nullptr) {
            lineFirst = e;
            lineTop = y;
            lineLow = 0x7fffffff;
            lineHigh = 0;
            lineRises = false;
            lineFilled = false;
        } else if (e->w > 0) {
            lineFilled = true;
        }
        lineLast = e;
        if (flow != nullptr && (e->w != 0 || e->h != 0))
            flow->ContentPlaced();
        if (h > 0) {
            lineLow = h < lineLow ? h : lineLow;
            lineHigh = h > lineHigh ? h : lineHigh;
        }
        lineRises |= rises;
    }
    // Ends the current line (lining its elements up) and starts the next
    // one at x, extra pixels below it.
    void BreakLine(int startX, int extra);
    // Lines up the elements of the current line, which ends here.
    void FinishLine();
    // Whether the current line holds nothing but a list item's marker.
    bool OnlyMarkerOnLine() const;
    // Moves the current line and what it holds dy pixels down.
    void LowerLine(int dy);

private:
    template <typename F> void ForEachOnLine(F f);
};
