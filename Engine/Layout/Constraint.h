#pragma once

// A layout band: a horizontal band with a left and a right edge and a pen.
// Only its owner frees it and only the owner's update widens it.
//
// The band keeps the elements of its current line; when the line ends they
// are lined up: text of different sizes on one baseline (SUB and SUP above
// and below it), and the line moved to the centre or the right of the band
// when its text is aligned so.

#include "Engine/Forward.h"

#include <vector>

struct Constraint {
    int left = 0;         // where a new line starts (before the style's indent)
    int right = 0;        // an element ending beyond right does not fit a started line
    int x = 0;            // pen: where the next element goes
    int y = 0;            // top of the current line
    int lineHeight = 0;   // height of the current line so far
    int minWidth = 0;     // the largest minWidth placed in this band
    DocElem* owner = nullptr;   // not owned: the element that created the band
    std::vector<DocElem*> line;   // placed on the current line; not owned
    int lineTop = 0;      // the y those elements were placed at

    void Reset(int l, int r)
    {
        left = l;
        right = r;
        x = 0;
        y = 0;
        lineHeight = 0;
        line.clear();
    }
    // e was just placed on the current line.
    void Placed(DocElem* e)
    {
        if (line.empty())
            lineTop = y;
        line.push_back(e);
    }
    // Ends the current line (lining its elements up) and starts the next
    // one at x, extra pixels below it.
    void BreakLine(int startX, int extra);
    // Lines up the elements of the current line, which ends here.
    void FinishLine();
};
