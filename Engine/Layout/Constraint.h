#pragma once

// A layout band: a horizontal band with a left and a right edge and a pen.
// Only its owner frees it and only the owner's update widens it.

#include "Engine/Forward.h"

struct Constraint {
    int left = 0;         // where a new line starts (before the style's indent)
    int right = 0;        // an element ending beyond right does not fit a started line
    int x = 0;            // pen: where the next element goes
    int y = 0;            // top of the current line
    int lineHeight = 0;   // height of the current line so far
    int minWidth = 0;     // the largest minWidth placed in this band
    DocElem* owner = nullptr;   // not owned: the element that created the band

    void Reset(int l, int r)
    {
        left = l;
        right = r;
        x = 0;
        y = 0;
        lineHeight = 0;
    }
};
