#include "Engine/Layout/StrDocElem.h"

#include "Engine/Browsing/HTMLFrame.h"
#include "Engine/Layout/RunArena.h"
#include "Engine/Layout/Style.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

StrDocElem::StrDocElem(char* t) : text(t) {}

StrDocElem::~StrDocElem()
{
    if (!inlineText)
        std::free(text);
}

StrDocElem* StrDocElem::Make(const char* s, size_t n, RunArena* arena)
{
    void* memory = DocMemory::Allocate(sizeof(StrDocElem) + n + 1, arena);
    char* inlined = static_cast<char*>(memory) + sizeof(StrDocElem);
    std::memcpy(inlined, s, n);
    inlined[n] = '\0';
    return new (memory) StrDocElem(inlined, true);
}

namespace {

// What measuring runs in document order remembers from one run to the
// next: the width of a blank in the style measured last (runs in a row
// mostly share their style), the run that began the group of touching runs
// being measured, and a run whose gap waits for the next run's font, with
// the group it ends.
struct Measuring {
    const Style* blankStyle = nullptr;
    int blankWidth = 0;
    StrDocElem* groupStart = nullptr;
    StrDocElem* waiting = nullptr;
    StrDocElem* waitingGroup = nullptr;
};
thread_local Measuring measuring;

// The gap a blank makes in style.
inline int BlankGap(Measuring& m, HTMLFrame* frame, const Style* style)
{
    if (m.blankStyle != style || style == nullptr) {
        int ignored = 0;
        frame->StringDim(" ", style, &m.blankWidth, &ignored);
        m.blankStyle = style;
    }
    return m.blankWidth > 2 ? m.blankWidth : 2;
}

}   // namespace

void StrDocElem::NewMeasuringPass() { measuring = Measuring(); }

void StrDocElem::geometry(HTMLFrame* frame)
{
    if (frame == nullptr)
        return;
    Measuring& m = measuring;
    frame->StringDim(text ? text : "", style, &w, &h);
    gap = spaceAfter ? int16_t(BlankGap(m, frame, style)) : 0;
    w += gap;
    minWidth = w;
    // A group of touching runs is as unbreakable as one word: its first
    // run asks its band for the whole group's width.
    if (!touchesBefore)
        m.groupStart = touching != nullptr ? this : nullptr;
    else if (m.groupStart != nullptr && m.groupStart->constraint == constraint)
        m.groupStart->minWidth += w;
    // White space past the end of the element of the run before ("root</code>
    // to") lies in the text around it: its gap is no wider than a blank of
    // this run's font.
    if (StrDocElem* before = m.waiting) {
        m.waiting = nullptr;
        int d = before->gap - BlankGap(m, frame, style);
        if (d > 0) {
            before->gap = int16_t(before->gap - d);
            before->w -= d;
            before->minWidth -= d;
            if (m.waitingGroup != nullptr)
                m.waitingGroup->minWidth -= d;
        }
    }
    if (spaceOutside && spaceAfter) {
        m.waiting = this;
        m.waitingGroup = touchesBefore ? m.groupStart : nullptr;
    }
}

int StrDocElem::GroupWidth() const
{
    int width = w;
    const StrDocElem* last = this;
    while (last->touching != nullptr && last->touching->constraint == constraint) {
        last = last->touching;
        width += last->w;
    }
    return width - last->gap;
}

void StrDocElem::place()
{
    // A group of touching runs goes to the next line whole; its later runs
    // never start one.
    int fit = -1;
    if (!touchesBefore)
        fit = touching != nullptr ? GroupWidth() : w - gap;
    PlaceInFlow(fit, true);
    printPosition("place");
}

int StrDocElem::Baseline() const
{
    // Text is drawn 3 pixels above y + h - 3 (the frame's pen offset).
    int base = h - 6;
    if (style != nullptr && style->rise == kRiseSuper)
        base += h / 2;
    else if (style != nullptr && style->rise == kRiseSub)
        base -= h / 4;
    return base;
}

void StrDocElem::draw(HTMLFrame* frame, bool refresh)
{
    if (refresh || frame == nullptr)
        return;
    frame->DrawString(x, y + h - 3, w - 5, text ? text : "", style);
    printPosition("Str_draw");
}
