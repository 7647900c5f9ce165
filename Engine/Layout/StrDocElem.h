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

class StrDocElem final : public DocElem {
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
    // A run whose text is shared (runs of the same word, WordTable): it
    // must outlive the run, and is neither changed nor freed by it.
    static StrDocElem* WithText(const char* shared, RunArena* arena);
    // Runs made by Make are larger than the class: the unsized form of
    // delete (DocElem's) releases them.

    // Whether destroying the run would free nothing: it lies in an arena,
    // its text is not its own to free, and it owns no band and no style.
    // A document going away leaves such runs to its arena.
    bool FreesNothing() const;

    // This run touches prev, the run made before it.
    void TouchAfter(StrDocElem* prev)
    {
        prev->touchesAfter = true;
        touchesBefore = true;
    }
    // The run this one touches (the next run made from the text, with only
    // tags of the text's look between them), or null.
    StrDocElem* Touching() const;
    // Runs are measured in document order, each pass starting with this:
    // it forgets what the last pass remembered (the same styles may stand
    // for other fonts now).
    static void NewMeasuringPass();
    // Runs whose style does not wrap (nowrap) ask their band for the width
    // of the whole line they make, up to a line break or a block, which
    // call this.
    static void EndUnbrokenLine();

    void geometry(DrawingSurface* surface) override;
    void place() override;
    void draw(DrawingSurface* surface, bool refresh) override;
    int Baseline() const override;
    int TrailingGap() const override { return gap; }
    // How far below y the text's font starts: half of what the line height
    // of its style adds (0 without one).
    int Lead() const;
    const char* toString() const override { return "STR"; }
    const char* printSpecific() override { return text ? text : ""; }

    // A page holds a run per word: the flags and the gap share the word
    // the element base leaves free, and the run is 64 bytes before its text.
    bool spaceAfter : 1;      // white space follows the run in the source
    bool spaceOutside : 1;    // after tags that end the run's element
    bool touchesBefore : 1;   // the run before touches this one
    bool touchesAfter : 1;    // this run touches the next one (Touching)

private:
    bool inlineText : 1;      // text lies in the run's own block, or is shared: not freed

public:
    int16_t gap = 0;          // the part of w after the text
    char* text;               // owned (malloc) unless inlineText, NUL-terminated

private:
    StrDocElem(char* text, bool inlined);
    // The width the lines and the highlight of the run's style cover: its
    // text, and the gap after it when the next run goes on alike.
    int DecoratedWidth() const;
    // The width of the group of touching runs this one starts, in its
    // band, without the gap after its last run: what must fit on a line.
    int GroupWidth() const;
};
