#pragma once

// StrDocElem: one text run (as a rule one word), measured once, placed by
// the flow placement and drawn as one string. Its bytes are UTF-8: the
// reader converted the page from its encoding as it read it.
//
// The gap after a run follows the source: where white space follows it, the
// width of a space in its own font (at least 2 pixels), or in the next
// run's when that is narrower and the white space comes after the tags that
// end the run's element ("<code>x</code> and"); where the next run touches
// it (only tags of the text's look between them, as in "in<b>side</b>"),
// none, and no line breaks between the two.

#include "Engine/Layout/DocElem.h"

#include <cstddef>
#include <cstdint>

class RunArena;

class StrDocElem : public DocElem {
public:
    // Takes text over (malloc).
    explicit StrDocElem(char* text);
    ~StrDocElem() override;

    // A run holding a copy of the n bytes at s, stored in the same block
    // as the run (one allocation per word of a page, or none with an
    // arena); text then points into the run and is not freed separately.
    // With an arena the run lives in it and must be destroyed before the
    // arena is reset (delete is fine: it frees nothing then).
    static StrDocElem* Make(const char* s, size_t n, RunArena* arena = nullptr);
    // Runs made by Make are larger than the class: the unsized form of
    // delete (DocElem's) releases them.

    // This run touches prev, the run before it.
    void TouchAfter(StrDocElem* prev)
    {
        prev->touching = this;
        touchesBefore = true;
    }
    // Runs are measured in document order, each pass starting with this:
    // it forgets what the last pass remembered (the same styles may stand
    // for other fonts now).
    static void NewMeasuringPass();

    void geometry(HTMLFrame* frame) override;
    void place() override;
    void draw(HTMLFrame* frame, bool refresh) override;
    int Baseline() const override;
    int TrailingGap() const override { return gap; }
    const char* toString() const override { return "STR"; }
    const char* printSpecific() override { return text ? text : ""; }

    char* text;   // owned (malloc) unless inlineText, NUL-terminated
    StrDocElem* touching = nullptr;   // the next run when it touches this one; not owned
    int16_t gap = 0;                  // the part of w after the text
    bool spaceAfter = false;          // white space follows the run in the source
    bool spaceOutside = false;        // after tags that end the run's element
    bool touchesBefore = false;       // the run before touches this one

private:
    StrDocElem(char* text, bool inlined) : text(text), inlineText(inlined) {}
    // The width of the group of touching runs this one starts, in its
    // band, without the gap after its last run: what must fit on a line.
    int GroupWidth() const;
    bool inlineText = false;
};
