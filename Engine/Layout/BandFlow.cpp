/*
 * Keeps the pen of a styled band clear of floats and collapses vertical margins as blocks follow
 * one another. FloatContext stores the float rectangles and answers questions about a row,
 * BandFlow holds the pending margins and points to the flow whose floats count, and the BandLayout
 * functions combine the two to move a Constraint's pen. When AddMargin, DropBelowFloats or Clear
 * changes the pen's row, FitLine follows, so that the line's edges match the floats beside the new
 * row.
 */
#include "Engine/Layout/BandFlow.h"

#include "Engine/Layout/Constraint.h"
#include "Engine/Layout/DocElem.h"

#include <algorithm>
#include <climits>

void FloatContext::Reset()
{
    areas.clear();
    bottom = INT_MIN;
}

void FloatContext::Add(const FloatArea& a)
{
    if (a.bottom <= a.top)
        return;
    if (areas.size() >= kMaxFloats) {
        // Those that end above the new one no longer matter.
        areas.erase(std::remove_if(areas.begin(), areas.end(), [&](const FloatArea& f) { return f.bottom <= a.top; }),
            areas.end());
        if (areas.size() >= kMaxFloats)
            areas.erase(areas.begin());
    }
    areas.push_back(a);
    bottom = std::max(bottom, a.bottom);
}

void FloatContext::Edges(int y, int* left, int* right) const
{
    int l = *left;
    int r = *right;
    for (const FloatArea& f : areas) {
        if (y < f.top || y >= f.bottom)
            continue;
        // Columns are inclusive: a left float whose right is 99 moves the left edge to 100. Where
        // floats fill the row, l may end up greater than r.
        if (f.onRight)
            r = std::min(r, f.left - 1);
        else
            l = std::max(l, f.right + 1);
    }
    *left = l;
    *right = r;
}

int FloatContext::ClearedY(::Clear side, int y) const
{
    int cleared = y;
    for (const FloatArea& f : areas) {
        bool matters = side == ::Clear::Both || (side == ::Clear::Left && !f.onRight)
            || (side == ::Clear::Right && f.onRight);
        if (matters)
            cleared = std::max(cleared, f.bottom);
    }
    return cleared;
}

int FloatContext::NextBottom(int y) const
{
    // INT_MAX stands for no float beside the row; the callers take a result of y as the sign to
    // stop stepping down.
    int next = INT_MAX;
    for (const FloatArea& f : areas)
        if (f.top <= y && y < f.bottom)
            next = std::min(next, f.bottom);
    return next == INT_MAX ? y : next;
}

void BandFlow::Reset(int left, int right)
{
    boxLeft = left;
    boxRight = right;
    marginPos = 0;
    marginNeg = 0;
    atMargin = true;
    collapseThrough = nullptr;
    markerY = nullptr;
    extentRight = INT_MIN;
    extentBottom = INT_MIN;
    if (floats != nullptr)
        floats->Reset();
}

void BandFlow::Begin(BandFlow* parent, bool root)
{
    // Floats() reads through bfc, so this has to run before lines are fitted; a band without a
    // parent roots its own context.
    bfc = root || parent == nullptr ? this : parent->bfc;
}

FloatContext& BandFlow::OwnFloats()
{
    if (floats == nullptr)
        floats = std::make_unique<FloatContext>();
    return *floats;
}

namespace BandLayout {

void EndLine(Constraint* c)
{
    if (c->lineFirst != nullptr || c->lineHeight > 0)
        c->BreakLine(c->left, 0);
    else
        c->x = c->left;
}

void AddMargin(Constraint* c, int pos, int neg)
{
    BandFlow* f = c->flow;
    if (f == nullptr)
        return;
    // Collapsing keeps the largest positive and the most negative part, and the pen moves by the
    // change in their sum. With 10 pending and 16 added the pen moves 6 more pixels; a following
    // -4 takes it back by 4.
    int before = f->atMargin ? f->marginPos + f->marginNeg : 0;
    if (f->atMargin) {
        f->marginPos = std::max(f->marginPos, pos);
        f->marginNeg = std::min(f->marginNeg, neg);
    } else {
        f->marginPos = pos;
        f->marginNeg = neg;
        f->atMargin = true;
    }
    int delta = f->marginPos + f->marginNeg - before;
    if (delta == 0)
        return;
    c->y += delta;
    if (f->markerY != nullptr)
        *f->markerY += delta;
    // Boxes whose tops still collapse with this margin move down with it:
    // their first content's margin lies outside them.
    for (Constraint* band = c; band != nullptr && band->flow != nullptr && band->flow->atMargin;) {
        DocElem* box = band->flow->collapseThrough;
        if (box == nullptr)
            break;
        box->y += delta;
        band = box->constraint;
        if (band != nullptr && band->flow != nullptr && band->flow->markerY != nullptr)
            *band->flow->markerY += delta;
    }
    FitLine(c);
}

void FitLine(Constraint* c)
{
    BandFlow* f = c->flow;
    if (f == nullptr)
        return;
    int left = f->boxLeft;
    int right = f->boxRight;
    if (const FloatContext* floats = f->Floats(); floats != nullptr && !floats->Empty())
        floats->Edges(c->y, &left, &right);
    if (left == c->left && right == c->right)
        return;
    // The pen of an empty line keeps its distance from the left edge, such as a text indent: 20
    // becomes 120 when left goes from 0 to 100. Once the line holds pieces the pen stays where
    // they left it.
    if (c->lineFirst == nullptr)
        c->x += left - c->left;
    c->left = left;
    c->right = right;
}

bool DropBelowFloats(Constraint* c, int width)
{
    BandFlow* f = c->flow;
    const FloatContext* floats = f != nullptr ? f->Floats() : nullptr;
    if (floats == nullptr || floats->Empty() || c->lineFirst != nullptr)
        return false;
    bool moved = false;
    // Each step passes the bottom of a float beside the line: a finite
    // number of steps.
    for (int steps = 0; steps < int(FloatContext::kMaxFloats) && c->right - c->left + 1 < width; steps++) {
        if (c->left == f->boxLeft && c->right == f->boxRight)
            break;
        int next = floats->NextBottom(c->y);
        if (next <= c->y)
            break;
        c->y = next;
        FitLine(c);
        moved = true;
    }
    return moved;
}

void Clear(Constraint* c, ::Clear side)
{
    const FloatContext* floats = c->flow != nullptr ? c->flow->Floats() : nullptr;
    if (side == ::Clear::None || floats == nullptr || floats->Empty())
        return;
    int y = floats->ClearedY(side, c->y);
    if (y <= c->y)
        return;
    // Ending the line may already carry the pen past y, hence the max below.
    EndLine(c);
    c->y = std::max(c->y, y);
    // Clearance separates the margins above from those below.
    c->flow->atMargin = false;
    c->flow->collapseThrough = nullptr;
    FitLine(c);
}

}   // namespace BandLayout
