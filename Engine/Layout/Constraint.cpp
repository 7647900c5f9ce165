#include "Engine/Layout/Constraint.h"

#include "Engine/Layout/DocElem.h"
#include "Engine/Layout/Style.h"

#include <algorithm>
#include <climits>

void Constraint::BreakLine(int startX, int extra)
{
    FinishLine();
    x = startX;
    y += lineHeight + extra;
    lineHeight = 0;
}

void Constraint::FinishLine()
{
    if (line.empty())
        return;
    // Whoever moved the pen to another line without ending this one left
    // the records behind: they describe no line any more.
    if (lineTop != y) {
        line.clear();
        return;
    }
    // One baseline for the text of the line.
    int base = INT_MIN;
    bool mixed = false;
    for (DocElem* e : line) {
        int b = e->Baseline();
        if (b == DocElem::kNoBaseline || e->y != y)
            continue;
        if (base != INT_MIN && b != base)
            mixed = true;
        base = std::max(base, b);
    }
    if (mixed) {
        for (DocElem* e : line) {
            int b = e->Baseline();
            if (b == DocElem::kNoBaseline || e->y != y)
                continue;
            e->y += base - b;
            lineHeight = std::max(lineHeight, e->y - y + e->h);
        }
    }
    // Centred or right-aligned text: the alignment of the line's first
    // element with a width. A line holding a band of its own (a table)
    // stays: its content was placed where it stands.
    const DocElem* first = nullptr;
    const DocElem* last = nullptr;
    for (const DocElem* e : line) {
        if (e->w <= 0)
            continue;
        if (first == nullptr)
            first = e;
        last = e;
    }
    TextAlign align = first != nullptr && first->style != nullptr ? first->style->align : kTextLeft;
    if (align != kTextLeft && last != nullptr) {
        bool ownBand = false;
        for (const DocElem* e : line)
            ownBand = ownBand || (e->childConstraint != nullptr && e->childConstraint != e->constraint);
        int end = last->x + last->w - last->TrailingGap();
        int free = right + 1 - end;
        int dx = align == kTextCenter ? free / 2 : free;
        if (!ownBand && dx > 0)
            for (DocElem* e : line)
                e->x += dx;
    }
    line.clear();
}
