/*
 * Marks the elements that clipping boxes hide, in one walk that keeps its own stack instead of
 * recursing. Each entry carries the area its ancestors leave visible; Mark tests the element
 * against it with Outside, then narrows it for the children if Clips says so.
 */
#include "Engine/Layout/OverflowClip.h"

#include "Engine/Layout/DocElem.h"
#include "Engine/Layout/TagDocElem.h"
#include "Engine/Style/ComputedStyle.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// Columns left..right - 1, rows top..bottom - 1.
struct Area {
    int left = INT_MIN;
    int top = INT_MIN;
    int right = INT_MAX;
    int bottom = INT_MAX;
};

bool Clips(const DocElem* e)
{
    // Has to come before the cast, which holds just for elements that are a TagDocElem.
    if (e->IsTextRun() || e->IsClosingTag())
        return false;
    const TagDocElem* t = static_cast<const TagDocElem*>(e);
    const ComputedStyle* cs = t->computed;
    if (cs == nullptr || t->box == nullptr || t->w <= 0 || t->h <= 0)
        return false;
    auto hides = [](Overflow o) { return o == Overflow::Hidden || o == Overflow::Clip; };
    return hides(cs->overflowX) || hides(cs->overflowY);
}

bool Outside(const DocElem* e, const Area& a)
{
    if (e->w <= 0 && e->h <= 0)
        return false;
    // Summed in 64 bits so that a far-off position cannot overflow. A side of 0 counts as 1, so a
    // line of height 0 at y 10 is judged by row 10.
    int64_t right = int64_t(e->x) + std::max(e->w, 1);
    int64_t bottom = int64_t(e->y) + std::max(e->h, 1);
    return e->x >= a.right || right <= a.left || e->y >= a.bottom || bottom <= a.top;
}

}   // namespace

namespace OverflowClip {

void Mark(DocElem* root)
{
    // Depth first over the links (first child, then next sibling), each
    // entry with the area its element is seen through.
    struct Entry {
        DocElem* e;
        Area area;
    };
    std::vector<Entry> pending;
    if (root != nullptr)
        pending.push_back({root, Area{}});
    while (!pending.empty()) {
        Entry entry = pending.back();
        pending.pop_back();
        DocElem* e = entry.e;
        e->SetClippedAway(Outside(e, entry.area));
        if (e->next != nullptr)
            pending.push_back({e->next, entry.area});
        if (e->firstChild == nullptr)
            continue;
        // A copy, since siblings must keep the wider area. Columns 0 to 100 narrowed by a box from
        // 50 to 200 leave 50 to 100.
        Area inner = entry.area;
        if (Clips(e)) {
            inner.left = std::max(inner.left, e->x);
            inner.top = std::max(inner.top, e->y);
            inner.right = int(std::min<int64_t>(inner.right, int64_t(e->x) + e->w));
            inner.bottom = int(std::min<int64_t>(inner.bottom, int64_t(e->y) + e->h));
        }
        pending.push_back({e->firstChild, inner});
    }
}

}   // namespace OverflowClip
