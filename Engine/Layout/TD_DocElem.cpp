/*
 * Lays out and draws one table cell as the go-between of its table and its content. Attaching the
 * cell finds its row and table, settles alignment and insets, and registers it. In a formatting
 * pass the table's box is turned into the content's band, and the extents the content reports back
 * through update make the table widen the column or heighten the line. When the pass is over,
 * AlignContent moves the finished content down inside the final box. The attributes must be read
 * by geometry before the later part of RelationSet looks at them.
 */
#include "Engine/Layout/TD_DocElem.h"

#include "Engine/Base/Trace.h"
#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Html/TagInfo.h"
#include "Engine/Layout/BoxLayout.h"
#include "Engine/Layout/DocElemStack.h"
#include "Engine/Layout/Style.h"
#include "Engine/Layout/Constraint.h"
#include "Engine/Layout/TR_DocElem.h"
#include "Engine/Layout/TableAttrs.h"
#include "Engine/Layout/TableDocElem.h"
#include "Engine/Layout/TableLimits.h"
#include "Engine/Style/ComputedStyle.h"

#include <algorithm>
#include <climits>
#include <cstdio>

using TableLimits::Coord;

TD_DocElem::TD_DocElem(Tag* t, TagAttr* a) : TagDocElem(t, a)
{
    // Not positioned by a table yet.
    x = -1;
    y = -1;
    // PlaceInBand moves the band only while the cell is its owner.
    band.owner = this;
    links |= kOwnBand;
}

TD_DocElem::~TD_DocElem() = default;

void TD_DocElem::FindRow()
{
    // The nearest row above; a cell met on the way has already searched
    // the rest of the way.
    row = Row::kNone;
    for (DocElem* e = Parent() != nullptr ? Parent() : AttachedTo(); e != nullptr;) {
        if (auto* r = dynamic_cast<TR_DocElem*>(e)) {
            table = r->table;
            // A row without a table is kept apart from no row at all: RelationSet reports only the
            // latter, and both leave the cell unregistered.
            row = table != nullptr ? Row::kFound : Row::kWithoutTable;
            rowAligned = r->aligned;
            rowValign = r->valign;
            return;
        }
        // The outer cell's answer is copied even when it is kNone, so cells nested in one another
        // do not each climb the whole chain. A cell not yet searched is passed over.
        if (auto* c = dynamic_cast<TD_DocElem*>(e); c != nullptr && c->row != Row::kUnsearched) {
            table = c->table;
            row = c->row;
            rowAligned = c->rowAligned;
            rowValign = c->rowValign;
            return;
        }
        e = e->Parent() != nullptr ? e->Parent() : e->AttachedTo();
    }
}

void TD_DocElem::RelationSet(DrawingSurface* surface, Document* document)
{
    TagDocElem::RelationSet(surface, document);
    // What the cell does not say itself, its row does: VALIGN, and for a
    // header cell whether its content is centred.
    FindRow();
    // The cell's own VALIGN wins, then the row's, then middle; valign is never left unset after
    // this.
    if (valign == TableAttrs::VAlign::kUnset)
        valign = rowValign != TableAttrs::VAlign::kUnset ? rowValign : TableAttrs::VAlign::kMiddle;
    // Comes after FindRow, whose table supplies the cell padding, and after the fallback above,
    // because the page's styles replace valign outright.
    if (computed != nullptr)
        TakeStyledBox();
    static const TagInfo* const kTH = TagInfo::Find("TH");
    // Relies on geometry having run: it sets ownAlign, and it gives a TH the child style written
    // here, so the row's shared style is not changed.
    if (tag != nullptr && tag->info == kTH && !ownAlign && !rowAligned)
        childStyle->align = kTextCenter;
    if (row == Row::kNone)
        DiagErr("ERROR : did not Found container TABLE\n");
    if (table != nullptr)
        table->RegisterCell(this);
}

void TD_DocElem::TakeStyledBox()
{
    // VALIGN and CELLPADDING are hints of the cell's styles; the padding
    // the user agent gives every cell leaves the table's in place.
    const ComputedStyle& cs = *computed;
    switch (cs.verticalAlign) {
    case VerticalAlign::Middle: valign = TableAttrs::VAlign::kMiddle; break;
    case VerticalAlign::Bottom:
    case VerticalAlign::TextBottom: valign = TableAttrs::VAlign::kBottom; break;
    default: valign = TableAttrs::VAlign::kTop; break;
    }
    // Padding of exactly 1px on all four sides counts as the user agent's; one differing side
    // makes the cell's own padding apply to all four.
    bool uaPadding = true;
    for (const Length& l : cs.padding)
        uaPadding = uaPadding && l == Length::Px(1);
    for (int side = 0; side < 4; side++) {
        int pad = uaPadding && table != nullptr ? table->cellpadding
                                                : int(cs.padding[side].Resolve(0) + 0.5f);
        int edge = int(cs.borderWidth[side] + 0.5f);
        // The lower bound 0 matters because Inset reads a negative value as not set; the upper
        // bound is applied before narrowing to 16 bits. A padding of 4.5 pixels and a border of 1
        // give 5 + 1 = 6.
        styledInset[side] = int16_t(std::clamp(pad + edge, 0, int(TableLimits::kMaxSpacing)));
    }
}

// Styled insets come first, then the table's cell padding, then 0 for a cell without a table.
int TD_DocElem::Inset(int side) const
{
    if (side >= 0 && side < 4 && styledInset[side] >= 0)
        return styledInset[side];
    return table != nullptr ? table->cellpadding : 0;
}

void TD_DocElem::geometry(DrawingSurface*)
{
    static const TagInfo* const kTH = TagInfo::Find("TH");
    // Header cells are bold (and centred unless told otherwise).
    if (tag != nullptr && tag->info == kTH)
        CloneChildStyle()->SetFace(kFaceBold);
    // Each reader is tried in turn and the first that accepts the attribute ends the chain; v and
    // align are used only after their reader succeeded.
    for (TagAttr* a = attrs; a != nullptr; a = a->next) {
        int v;
        TextAlign align;
        if (a->Is("COLOR") || a->Is("BGCOLOR")) {
            if (childStyle == nullptr)
                CloneChildStyle();
            TableAttrs::ReadColour(a, childStyle);
        } else if (TableAttrs::ReadInt(a, "COLSPAN", 1, TableLimits::kMaxColspan, &v)) {
            colspan = v;
        } else if (TableAttrs::ReadInt(a, "ROWSPAN", 1, INT_MAX, &v)) {
            rowspan = v;   // the table keeps it within its lines
        } else if (TableAttrs::ReadInt(a, "HEIGHT", 0, TableLimits::kMaxLength, &v)) {
            height = v;
        } else if (TableAttrs::ReadAlign(a, &align)) {
            if (childStyle == nullptr)
                CloneChildStyle();
            childStyle->align = align;
            // Keeps RelationSet from centring a header cell that names its own alignment.
            ownAlign = true;
        } else {
            TableAttrs::ReadVAlign(a, &valign);
        }
    }
}

void TD_DocElem::initPlacement()
{
    TagDocElem::initPlacement();
    // Until the table registers the cell again in this pass, update only records the content's
    // extent and asks for no growth.
    registered = false;
    reached = false;
    contentExtent = 0;
}

// A cell its table has positioned in this pass only reports that the walk reached it. Otherwise it
// is placed in the surrounding flow with the width it has, so its content still gets a band.
void TD_DocElem::place()
{
    if (table != nullptr && table->PlacedThisPass()) {
        table->CellReached(this);
    } else {
        DiagErr("TD_DocElem(%d) has not been placed by container\n", id);
        if (constraint != nullptr)
            PlaceInFlow(w);
    }
    PlaceInBand();
}

void TD_DocElem::PlaceInBand()
{
    Constraint* b = &band;
    if (b != nullptr && b->owner == this) {
        // Both edges are inclusive: with x 10, w 100 and insets of 2 the band runs from 12 to 107,
        // which is 96 pixels. The sums are made in 64 bits so that they cannot overflow before
        // Coord narrows them.
        b->left = Coord(int64_t(x) + Inset(kSideLeft));
        b->right = Coord(int64_t(x) + w - Inset(kSideRight) - 1);
        if (b->flow != nullptr) {
            b->flow->boxLeft = b->left;
            b->flow->boxRight = b->right;
        }
        // The pen only moves forward: placed again, the cell keeps the
        // content already laid out.
        b->x = std::max(b->x, b->left);
        b->y = std::max(b->y, Coord(int64_t(y) + Inset(kSideTop)));
        if (TraceOn(kTraceLayout) && b->right - b->left < b->minWidth)
            DiagErr("Warning : constraint %s(%d) too small %d<%d!\n", toString(), id, b->right - b->left, b->minWidth);
    }
    printPosition("TD_place");
}

// Takes the inclusive right and bottom edges the content has reached. Returns false only when
// there is no table to ask.
bool TD_DocElem::update(int right, int top, int bottom)
{
    if (top < y)
        DiagErr("WARNING : Update for TD elem is above cell : %d<%d\n", top, y);
    if (table == nullptr) {
        DiagErr("ERROR : no container for TD\n");
        return false;
    }
    // Recorded even for an unregistered cell; it counts from the cell's top edge, so it includes
    // the top inset.
    contentExtent = std::max(contentExtent, Coord(int64_t(bottom) - y + 1));
    if (!registered)
        return true;
    int pad = Inset(kSideRight);
    // The reverse of the band's computation: content reaching 107 in a cell at x 10 with an inset
    // of 2 needs 107 + 2 - 10 + 1 = 100 pixels.
    int neededWidth = Coord(int64_t(right) + pad - x + 1);
    int neededHeight = std::max(Coord(int64_t(bottom) + Inset(kSideBottom) - y + 1), height);
    if (w < neededWidth) {
        if (TraceOn(kTraceTable))
            DiagOut("Update for TD %d W %d was %d\n\tcellPadding = %d\n\tcellSpacing = %d\n", id, neededWidth, w, pad,
                table->cellspacing);
        table->updateCol(line, col, neededWidth);
    }
    if (h < neededHeight) {
        if (TraceOn(kTraceTable))
            DiagOut("Update for TD %d H %d was %d\n", id, neededHeight, h);
        table->updateLine(line, col, neededHeight);
    }
    return true;
}

void TD_DocElem::AlignContent()
{
    // Done before the early returns, since the last line must be finished in cells whose content
    // does not move too.
    band.FinishLine();
    if (!registered || firstChild == nullptr || contentExtent <= 0 || valign == TableAttrs::VAlign::kTop)
        return;
    // With h 60, an extent of 20 and a bottom inset of 2, 38 pixels are free: bottom alignment
    // moves the content by 38, middle by 19. Content that fills or exceeds the cell stays put.
    int64_t free = int64_t(h) - contentExtent - Inset(kSideBottom);
    if (free <= 0)
        return;
    int dy = Coord(valign == TableAttrs::VAlign::kBottom ? free : free / 2);
    if (dy == 0)
        return;
    DocWalker walker(firstChild);
    while (DocElem* e = walker.Next()) {
        e->y = Coord(int64_t(e->y) + dy);
        walker.Feed(e);
    }
}

void TD_DocElem::draw(DrawingSurface* surface, bool refresh)
{
    if (!refresh && surface != nullptr) {
        const Style* s = childStyle != nullptr ? childStyle : style;
        // The fill comes first because DrawEdges paints inside the same box and would be covered;
        // the table's border rectangle lies one pixel outside it.
        surface->FillRect(x, y, w, h, s);
        if (constraint == nullptr)
            DiagErr("Error : no container for TD tagid %d\n", id);
        if (table != nullptr && table->border > 0)
            surface->DrawRect(x - 1, y - 1, w + 2, h + 2, s, 1);
        if (computed != nullptr)
            BoxLayout::DrawEdges(surface, *computed, x, y, w, h);
        if (TraceOn(kTraceTableBorders))
            surface->DrawRect(x - 1, y - 1, w + 2, h + 2, s, 1);
    }
    TagDocElem::draw(surface, refresh);
}

const char* TD_DocElem::printSpecific()
{
    // The next call on the same thread overwrites the text.
    thread_local char buffer[64];
    std::snprintf(buffer, sizeof buffer, "col %d line %d colspan %d", col, line, colspan);
    return buffer;
}
