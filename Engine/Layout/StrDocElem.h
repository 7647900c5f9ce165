#pragma once

// StrDocElem: one text run (as a rule one word), measured once, placed by
// the flow placement and drawn as one string. Its bytes are in the
// document's source encoding and converted to UTF-8 at every measure and
// every full draw.

#include "Engine/Layout/DocElem.h"

#include <cstddef>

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

    // The UTF-8 form of text (malloc; the caller frees it). Encoding 0
    // gives a plain copy.
    static char* Decode(const char* text, unsigned long encoding);

    void geometry(HTMLFrame* frame) override;
    void draw(HTMLFrame* frame, bool refresh) override;
    const char* toString() const override { return "STR"; }
    const char* printSpecific() override { return text ? text : ""; }

    char* text;   // owned (malloc) unless inlineText, NUL-terminated

private:
    StrDocElem(char* text, bool inlined) : text(text), inlineText(inlined) {}
    bool inlineText = false;
};
