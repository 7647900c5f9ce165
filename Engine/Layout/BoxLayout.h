#pragma once

// BoxLayout: the placement of tag elements when the page's style sheets lay
// the page out (their band has a flow). The computed display decides what
// an element does in its band: a block ends the line and stands between
// vertical margins that collapse with its neighbours' and its first and
// last children's; an inline element stays on the line (its left and
// right edges move the pen); a picture or field is placed on the line as
// itself; a float goes to the left or right edge of the lines and the lines
// beside it are shortened; an element placed absolutely leaves the flow.
//
// A block whose box has edges of its own (horizontal margins, borders,
// padding, a width or height), a background, a float, an absolute place, an
// inline-block, or that holds its floats (overflow other than visible,
// flow-root) lays its content out in a band of its own (BlockBox), inset by
// its edges; its x, y, w and h are its border box once its end is placed,
// and its background and borders are drawn before its content. Other
// blocks share their parent's band.
//
// Lengths are document pixels; percentages are of the containing block's
// width (its band's edges before floats shorten its lines).
//
// Thread: the window's.

#include "Engine/Base/RunArena.h"
#include "Engine/Forward.h"
#include "Engine/Layout/BandFlow.h"
#include "Engine/Layout/Constraint.h"
#include "Engine/Layout/Style.h"
#include "Engine/Style/ComputedStyle.h"

// The band a styled box lays its content out in, and that band's flow.
// Owned by its element (TagDocElem::box).
class BlockBox : public DocObject {
public:
    Constraint band;
    BandFlow flow;
    // The widths the content asked for in the last pass that measured it
    // (shrink-to-fit), and the page width they were measured for.
    int contentMin = -1;
    int contentPreferred = -1;
};

// Resolved margins, borders and padding of a box, by side (Side).
struct BoxEdges {
    int margin[4] = {};
    bool marginAuto[4] = {};
    int border[4] = {};
    int padding[4] = {};
    int Left() const { return margin[kSideLeft] + border[kSideLeft] + padding[kSideLeft]; }
    int Right() const { return margin[kSideRight] + border[kSideRight] + padding[kSideRight]; }
    int InnerLeft() const { return border[kSideLeft] + padding[kSideLeft]; }
    int InnerRight() const { return border[kSideRight] + padding[kSideRight]; }
    int InnerTop() const { return border[kSideTop] + padding[kSideTop]; }
    int InnerBottom() const { return border[kSideBottom] + padding[kSideBottom]; }
};

namespace BoxLayout {

// The edges cs gives a box whose containing block is cbWidth wide.
BoxEdges EdgesOf(const ComputedStyle& cs, int cbWidth);
// Whether e (styled cs) lays its content out in a box of its own. Decided
// once, before its content's RelationSet.
bool NeedsBox(const TagDocElem* e, const ComputedStyle& cs);
// Whether e is an item of a row of flex items (laid out as floats from the
// left edge).
bool IsFlexItem(const TagDocElem* e);
// Whether the element is one of a table's own (rows, cells, sections,
// captions, columns): the table places those.
bool IsTablePart(const TagDocElem* e);
// Places e (opening or closing tag) in its band, which has a flow.
void Place(TagDocElem* e);
// A table element stands between margins as a block does: where its box
// starts (x and y written), and, once its width w is known, where auto
// margins put it (align becomes left then); its closing tag ends it.
void BeginTable(TagDocElem* table);
void AlignTable(TagDocElem* table, TextAlign* align);
// The background and borders of e's box, before its content.
void DrawBox(TagDocElem* e, DrawingSurface* surface);
// The borders cs gives a box of x, y, w, h (a table's or a cell's).
void DrawEdges(DrawingSurface* surface, const ComputedStyle& cs, int x, int y, int w, int h);
// Whether e is an inline element with a background or borders to draw.
bool DecoratesInline(const TagDocElem* e);
// Those of inline element e, line by line behind its content: the left
// edge on its first line, the right one on its last.
void DrawInline(TagDocElem* e, DrawingSurface* surface);
// The narrowest and the preferred width of e's content, as one line per
// block (shrink-to-fit).
void ContentWidths(const TagDocElem* e, int* narrowest, int* preferred);
// e's minWidth with its box's edges (or fixed width) counted.
int BoxMinWidth(const TagDocElem* e, int contentMin);

}   // namespace BoxLayout
