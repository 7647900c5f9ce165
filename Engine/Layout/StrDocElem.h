#pragma once

// StrDocElem: one text run (as a rule one word), measured once, placed by
// the flow placement and drawn as one string. Its bytes are in the
// document's source encoding and converted to UTF-8 at every measure and
// every full draw.

#include "Engine/Layout/DocElem.h"

class StrDocElem : public DocElem {
public:
    // Takes text over (malloc).
    explicit StrDocElem(char* text);
    ~StrDocElem() override;

    // The UTF-8 form of text (malloc; the caller frees it). Encoding 0
    // gives a plain copy.
    static char* Decode(const char* text, unsigned long encoding);

    void geometry(HTMLFrame* frame) override;
    void draw(HTMLFrame* frame, bool refresh) override;
    const char* toString() const override { return "STR"; }
    const char* printSpecific() override { return text ? text : ""; }

    char* text;   // owned (malloc), NUL-terminated
};
