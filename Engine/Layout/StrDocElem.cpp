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
int BlankGap(HTMLFrame* frame, const Style* style)
{
    if (measuring.blankStyle != style || style == nullptr) {
        int ignored = 0;
        frame->StringDim(" ", style, &measuring.blankWidth, &ignored);
        measuring.blankStyle = style;
    }
    return std::max(2, measuring.blankWidth);
}

}   // namespace

void StrDocElem::NewMeasuringPass() { measuring = Measuring(); }

void StrDocElem::geometry(HTMLFrame* frame)
{
    if (frame == nullptr)
        return;
    frame->StringDim(text ? text : "", style, &w, &h);
    gap = 0;
    if (spaceAfter)
        gap = int16_t(BlankGap(frame, style));
    w += gap;
    minWidth = w;
    // A group of touching runs is as unbreakable as one word: its first
    // run asks its band for the whole group's width.
    if (!touchesBefore)
        measuring.groupStart = touching != nullptr ? this : nullptr;
    else if (measuring.groupStart != nullptr && measuring.groupStart->constraint == constraint)
        measuring.groupStart->minWidth += w;
    // White space past the end of the element of the run before ("root</code>
    // to") lies in the text around it: its gap is no wider than a blank of
    // this run's font.
    if (StrDocElem* before = measuring.waiting) {
        int narrower = BlankGap(frame, style);
        if (narrower < before->gap) {
            int d = before->gap - narrower;
            before->gap = int16_t(narrower);
            before->w -= d;
            before->minWidth -= d;
            if (measuring.waitingGroup != nullptr)
                measuring.waitingGroup->minWidth -= d;
        }
        measuring.waiting = nullptr;
    }
    if (spaceAfter && spaceOutside) {
        measuring.waiting = this;
        measuring.waitingGroup = touchesBefore ? measuring.groupStart : nullptr;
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
