#pragma once

// LI_DocElem: the list item marker. It stands in the list's indentation,
// just left of where the list's text starts: in a UL (or outside a list) a
// bullet sized to the item's font (a filled disc at the first level of
// nesting, a circle at the second, a square deeper, or what TYPE asks),
// followed by a gap; in an OL its number ("3.", "c.", "iii.") and a blank,
// right aligned in a box as wide as the list's widest number. The item's
// text follows the marker on the same line, and its further lines start
// under that text.
// An item whose computed style has no marker (list-style-type none, or a
// display other than list-item) takes no room for one.
//
// With the page's styles the item is a block and its marker is drawn
// where the layout puts it (markerX, markerY): left of the first line, or
// at its start (list-style-position inside), in the look its
// list-style-type names; its own box (x, y, w, h) is the block's.

#include "Engine/Layout/TagDocElem.h"

#include <cstdint>

class LIST_DocElem;

class LI_DocElem : public TagDocElem {
public:
    enum class Bullet : uint8_t { kDisc, kCircle, kSquare };

    using TagDocElem::TagDocElem;

    // The item belongs to list, which would give it number with type (1, a,
    // A, i or I); its own VALUE and TYPE win. Returns the number it takes.
    int Number(LIST_DocElem* list, int number, char type);
    // The number as drawn, or "" for a bullet.
    const char* Label() const { return label; }
    // The bullet drawn when the item carries no number.
    Bullet Shape() const { return bullet; }
    // The bullet TYPE names (disc, circle, square; any case), if any.
    static bool ReadBullet(const char* type, Bullet* out);

    void geometry(DrawingSurface* surface) override;
    void draw(DrawingSurface* surface, bool refresh) override;
    // With the page's styles: whether the item draws a marker.
    bool HasMarker() const { return !noMarker; }
    int Baseline() const override;
    bool MarksItem() const override { return true; }
    // The marker starts the line left of the item's text: in the list's
    // indentation, never left of where the list itself starts.
    short StartIndent() const override;

    // With the page's styles: the marker's box, placed by the layout.
    int markerX = 0;
    int markerY = 0;
    int16_t markerW = 0;
    int16_t markerH = 0;

private:
    // The marker's label and size for the computed list-style-type.
    void StyledMarker(DrawingSurface* surface);
    void DrawMarker(DrawingSurface* surface, bool refresh, int mx, int my, int mw, int mh, const Style* with);

    LIST_DocElem* list = nullptr;   // not owned
    int number = 1;
    char label[24] = "";
    int labelWidth = 0;
    int gap = 0;
    bool noMarker = false;   // the page's styles give the item no marker
    int16_t diameter = 0;   // of the bullet
    Bullet bullet = Bullet::kDisc;
};
