#pragma once

// LI_DocElem: the list item marker. In a UL (or outside a list) a 10 by 10
// box with a filled dot; in an OL its number ("3.", "c.", "iii."), right
// aligned in a box as wide as the list's widest number. The item's text
// follows the marker on the same line, and its further lines start under
// that text. An item whose computed style has no marker (list-style-type
// none, or a display other than list-item) takes no room for one.

#include "Engine/Layout/TagDocElem.h"

class LIST_DocElem;

class LI_DocElem : public TagDocElem {
public:
    using TagDocElem::TagDocElem;

    // The item belongs to list, which would give it number with type (1, a,
    // A, i or I); its own VALUE and TYPE win. Returns the number it takes.
    int Number(LIST_DocElem* list, int number, char type);
    // The number as drawn, or "" for a bullet.
    const char* Label() const { return label; }

    void geometry(DrawingSurface* surface) override;
    void draw(DrawingSurface* surface, bool refresh) override;
    int Baseline() const override;
    // The marker starts the line, before the item's indented text.
    short StartIndent() const override;

private:
    LIST_DocElem* list = nullptr;   // not owned
    char label[24] = "";
    int labelWidth = 0;
    int gap = 0;
    bool noMarker = false;   // the page's styles give the item no marker
};
