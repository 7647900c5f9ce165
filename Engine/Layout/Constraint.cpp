#include "Engine/Layout/Constraint.h"

#include "Engine/Layout/DocElem.h"
#include "Engine/Layout/Style.h"

#include <algorithm>

void Constraint::BreakLine(int startX, int extra)
{
    FinishLine();
    x = startX;
    y += lineHeight + extra;
    lineHeight = 0;
    if (flow != nullptr)
        BandLayout::FitLine(this);
}

template <typename F> void Constraint::ForEachOnLine(F f)
{
    // The line's elements come last in document order, among those of the
    // bands inside it; an element of this band from an earlier line ends
    // the search should the order ever differ.
    for (DocElem* e = lineLast; e != nullptr; e = e->sourcePrev) {
        if (e->constraint == this) {
            if (e->y < lineTop)
                break;
            f(e);
        }
        if (e == lineFirst)
            break;
    }
}

void Constraint::FinishLine()
{
    if (lineFirst == nullptr)
        return;
    // Whoever moved the pen to another line without ending this one left
    // the line behind: it is over.
    if (lineTop != y) {
        lineFirst = lineLast = nullptr;
        return;
    }
    // One baseline for the text of a line of several sizes.
    if (lineLow < lineHigh || lineRises) {
        int base = DocElem::kNoBaseline;
        bool differ = false;
        ForEachOnLine([&](DocElem* e) {
            int b = e->Baseline();
            if (b == DocElem::kNoBaseline)
                return;
            differ = differ || (base != DocElem::kNoBaseline && b != base);
            base = std::max(base, b);
        });
        if (differ) {
            ForEachOnLine([&](DocElem* e) {
                int b = e->Baseline();
                if (b == DocElem::kNoBaseline || e->y != lineTop)
                    return;
                e->y += base - b;
                lineHeight = std::max(lineHeight, e->y - y + e->h);
            });
        }
    }
    // Centred or right-aligned text moves as a whole: the line takes the
    // alignment of the content its first element begins. A line holding a
    // band of its own (a table) stays: its content was placed where it
    // stands.
    const Style* first = lineFirst->ChildrenStyle();
    TextAlign align = first != nullptr ? first->align : kTextLeft;
    if (align == kTextCenter || align == kTextRight) {
        const DocElem* last = nullptr;
        bool ownBand = false;
        ForEachOnLine([&](DocElem* e) {
            ownBand = ownBand || (e->ChildConstraint() != nullptr && e->ChildConstraint() != e->constraint);
            if (e->w > 0 && last == nullptr)
                last = e;
        });
        int free = last != nullptr ? right + 1 - (last->x + last->w - last->TrailingGap()) : 0;
        int dx = align == kTextCenter ? free / 2 : free;
        if (!ownBand && dx > 0)
            ForEachOnLine([&](DocElem* e) { e->x += dx; });
    }
    lineFirst = lineLast = nullptr;
}

bool Constraint::OnlyMarkerOnLine() const
{
    return lineFirst != nullptr && !lineFilled && lineTop == y && lineFirst->MarksItem();
}

void Constraint::LowerLine(int dy)
{
    if (lineFirst != nullptr && lineTop == y) {
        ForEachOnLine([&](DocElem* e) { e->y += dy; });
        lineTop += dy;
    }
    y += dy;
}
