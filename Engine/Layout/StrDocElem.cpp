#include "Engine/Layout/StrDocElem.h"

#include "Engine/Base/DocHeap.h"
#include "Engine/Base/RunArena.h"
#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Layout/Constraint.h"
#include "Engine/Layout/DocElemStack.h"
#include "Engine/Layout/Style.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

StrDocElem::StrDocElem(char* t) : StrDocElem(t, false) {}

StrDocElem::StrDocElem(char* t, bool inlined)
    : spaceAfter(false), spaceOutside(false), touchesBefore(false), touchesAfter(false), inlineText(inlined), text(t)
{
    links |= kTextRun;
}

bool StrDocElem::FreesNothing() const
{
    return inlineText && DocHeap::InArena(this) && (constraint == nullptr || constraint->owner != this)
        && (style == nullptr || style->tId != id);
}

static_assert(sizeof(StrDocElem) <= 64, "a run takes 64 bytes before its text");

StrDocElem* StrDocElem::Touching() const
{
    if (!touchesAfter)
        return nullptr;
    // The elements made after a run follow it in document order, and only
    // tags of the text's look lie between touching runs, or runs that touch
    // nothing (the reader's messages, tags shown as text).
    for (DocElem* e = DocWalker::After(this); e != nullptr; e = DocWalker::After(e))
        if (e->IsTextRun() && static_cast<StrDocElem*>(e)->touchesBefore)
            return static_cast<StrDocElem*>(e);
    return nullptr;
}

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

StrDocElem* StrDocElem::WithText(const char* shared, RunArena* arena)
{
    return new (DocMemory::Allocate(sizeof(StrDocElem), arena)) StrDocElem(const_cast<char*>(shared), true);
}

namespace {

// What measuring runs in document order remembers from one run to the
// next: the width of a blank in the style measured last (runs in a row
// mostly share their style), the run that began the group of touching runs
// being measured, and a run whose gap waits for the next run's font, with
// the group it ends. And what recent runs measured: runs of a word share
// its text (WordTable), and within a pass one style stands for one font,
// so the same text and style measure the same.
struct Measuring {
    static constexpr size_t kRecent = 2048;
    // 16 bytes: the table stays in the cache.
    struct Measured {
        DocRef<Style> style;
        DocRef<char> text;
        int w;
        int h;
    };

    const Style* blankStyle = nullptr;
    int blankWidth = 0;
    StrDocElem* groupStart = nullptr;
    StrDocElem* unbrokenStart = nullptr;   // the first run of a line that may not wrap
    StrDocElem* waiting = nullptr;
    StrDocElem* waitingGroup = nullptr;
    Measured recent[kRecent] = {};
};
thread_local Measuring measuring;

// The surface's StringDim of text in style, or what it gave this pass for
// the same text and style (the surface is the same all the pass).
inline void Measure(Measuring& m, DrawingSurface* surface, char* text, Style* style, int* w, int* h)
{
    if (style == nullptr || !DocHeap::Contains(text)) {
        surface->StringDim(text, style, w, h);
        return;
    }
    uintptr_t key = reinterpret_cast<uintptr_t>(text) * 31 + reinterpret_cast<uintptr_t>(style);
    Measuring::Measured& slot = m.recent[((key >> 3) ^ (key >> 15)) % Measuring::kRecent];
    if (slot.text == text && slot.style == style) {
        *w = slot.w;
        *h = slot.h;
        return;
    }
    surface->StringDim(text, style, w, h);
    slot = {style, text, *w, *h};
}

// The gap a blank makes in style.
inline int BlankGap(Measuring& m, DrawingSurface* surface, const Style* style)
{
    if (m.blankStyle != style || style == nullptr) {
        int ignored = 0;
        surface->StringDim(" ", style, &m.blankWidth, &ignored);
        m.blankStyle = style;
    }
    return m.blankWidth > 2 ? m.blankWidth : 2;
}

}   // namespace

void StrDocElem::NewMeasuringPass() { measuring = Measuring(); }

void StrDocElem::EndUnbrokenLine() { measuring.unbrokenStart = nullptr; }

void StrDocElem::geometry(DrawingSurface* surface)
{
    if (surface == nullptr)
        return;
    Measuring& m = measuring;
    static char empty[] = "";
    Measure(m, surface, text ? text : empty, style, &w, &h);
    // A line height of the page's styles: the text sits in the middle.
    if (style != nullptr && style->lineHeight > 0)
        h = style->lineHeight;
    gap = spaceAfter ? int16_t(BlankGap(m, surface, style)) : 0;
    w += gap;
    minWidth = w;
    // Runs that may not wrap make one piece up to the end of their line:
    // its first run asks for the whole line's width.
    bool joined = false;
    if (style != nullptr && style->nowrap) {
        joined = m.unbrokenStart != nullptr && m.unbrokenStart->constraint == constraint;
        if (joined)
            m.unbrokenStart->minWidth += w;
        else
            m.unbrokenStart = this;
    } else {
        m.unbrokenStart = nullptr;
    }
    // A group of touching runs is as unbreakable as one word: its first
    // run asks its band for the whole group's width.
    if (!touchesBefore)
        m.groupStart = touchesAfter ? this : nullptr;
    else if (m.groupStart != nullptr && m.groupStart->constraint == constraint && !joined)
        m.groupStart->minWidth += w;
    // White space past the end of the element of the run before ("root</code>
    // to") lies in the text around it: its gap is no wider than a blank of
    // this run's font.
    if (StrDocElem* before = m.waiting) {
        m.waiting = nullptr;
        int d = before->gap - BlankGap(m, surface, style);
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
    for (StrDocElem* t = Touching(); t != nullptr && t->constraint == constraint; t = t->Touching()) {
        last = t;
        width += last->w;
    }
    return width - last->gap;
}

void StrDocElem::place()
{
    // A group of touching runs goes to the next line whole; its later runs
    // never start one, nor do runs that follow text that may not wrap.
    int fit = -1;
    if (!touchesBefore)
        fit = touchesAfter ? GroupWidth() : w - gap;
    if (style != nullptr && style->nowrap && constraint != nullptr) {
        const DocElem* last = constraint->lineLast;
        if (last != nullptr && last->IsTextRun() && last->style != nullptr && last->style->nowrap
            && last->y == constraint->y)
            fit = -1;
    }
    PlaceInFlow(fit, true);
    printPosition("place");
}

int StrDocElem::Lead() const
{
    return style != nullptr && style->lineHeight > 0 && style->fontHeight > 0 ? (h - style->fontHeight) / 2 : 0;
}

int StrDocElem::Baseline() const
{
    // Text is drawn 3 pixels above y + h - 3 (the surface's pen offset).
    int lead = Lead();
    int base = h - 6 - (lead != 0 ? h - style->fontHeight - lead : 0);
    if (style != nullptr && style->rise == kRiseSuper)
        base += h / 2;
    else if (style != nullptr && style->rise == kRiseSub)
        base -= h / 4;
    return base;
}

namespace {

// Whether two styles draw the same lines along their text and the same
// highlight behind it.
bool SameDecoration(const Style* a, const Style* b)
{
    return (a->face & kFaceLines) == (b->face & kFaceLines) && a->highlight == b->highlight;
}

}   // namespace

int StrDocElem::DecoratedWidth() const
{
    // Lines and highlights run on through the blank to the next word when
    // the blank lies inside the element and the word is drawn alike on the
    // same line, as they do in a sentence.
    if (gap == 0 || spaceOutside || style == nullptr)
        return w - gap;
    for (DocElem* e = DocWalker::After(this); e != nullptr; e = DocWalker::After(e)) {
        if (!e->IsTextRun())
            continue;
        // On the same line: right of this run, level with it.
        bool goesOn = e->style != nullptr && e->x >= x + w && e->y < y + h && y < e->y + e->h
            && SameDecoration(style, e->style);
        return goesOn ? w : w - gap;
    }
    return w - gap;
}

void StrDocElem::draw(DrawingSurface* surface, bool refresh)
{
    if (refresh || surface == nullptr || (style != nullptr && style->hidden))
        return;
    bool decorated = style != nullptr && ((style->face & kFaceLines) != 0 || style->highlight);
    int width = decorated ? DecoratedWidth() : w - gap;
    // Text in a taller line sits in its middle.
    int lead = Lead();
    int textH = lead != 0 ? style->fontHeight : h;
    if (decorated && style->highlight)
        surface->FillRect(x, y + lead, width, textH, style);
    surface->DrawString(x, y + lead + textH - 3, width, text ? text : "", style);
    printPosition("Str_draw");
}
