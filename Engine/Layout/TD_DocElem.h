#pragma once

// TD_DocElem: a table cell (TD and TH alike). It finds its row (and through
// it its table) when the document is attached, and registers with the
// table. Its table gives it a place and a size; its content flows in a band
// of its own, inset by the table's cell padding, and content larger than
// planned asks the table to grow the cell's column or line. Its lines are
// aligned by its ALIGN, else its row's (a TH's are bold and centred unless
// either says otherwise); once the pass is over its content moves down to
// where VALIGN (its own, else its row's) puts it: middle unless top or
// bottom is asked for.
//
// A page may hold hundreds of thousands of cells: the band is part of the
// cell, and a cell without COLOR or BGCOLOR shares its row's style instead
// of copying it.

#include "Engine/Layout/Constraint.h"
#include "Engine/Layout/TableAttrs.h"
#include "Engine/Layout/TagDocElem.h"

#include <cstdint>

class TableDocElem;
class TR_DocElem;

class TD_DocElem : public TagDocElem {
public:
    TD_DocElem(Tag* tag, TagAttr* attrs);
    ~TD_DocElem() override;

    void RelationSet(DrawingSurface* surface, Document* document) override;
    void geometry(DrawingSurface* surface) override;
    void initPlacement() override;
    void draw(DrawingSurface* surface, bool refresh) override;
    bool update(int right, int top, int bottom) override;
    void place() override;
    const char* printSpecific() override;

    // The band step of placement, for the table's positioning and the walk:
    // the content band follows the cell's box (the pen only moves forward).
    void PlaceInBand();
    // The pass is over and the cell's box is final: its last line is lined
    // up, and its content moves to where VALIGN puts it.
    void AlignContent();

    TableDocElem* table = nullptr;   // not owned
    int height = -1;
    int colspan = 1;
    int rowspan = 1;
    int line = -1;
    int col = -1;
    // Set by the table for the current formatting: the lines and columns
    // the cell covers in the grid, and whether its content is in the grid.
    int coverLines = 1;
    int16_t coverCols = 1;
    bool registered = false;
    bool reached = false;   // the walk has placed the cell
    TableAttrs::VAlign valign = TableAttrs::VAlign::kUnset;   // kMiddle unless said otherwise, once attached
    // From the cell's edges to its content (kSideTop...): the table's cell
    // padding, or with the page's styles the cell's padding and borders.
    int Inset(int side) const;

private:
    enum class Row : uint8_t { kUnsearched, kNone, kWithoutTable, kFound };
    Constraint* OwnBand() const override { return const_cast<Constraint*>(&band); }
    // The nearest row above (and its table), searched from the links.
    void FindRow();
    // Takes the vertical alignment and the insets the page's styles give.
    void TakeStyledBox();
    Row row = Row::kUnsearched;   // what RelationSet found above the cell
    // The page's styles' insets, once attached (-1: the table's padding).
    int16_t styledInset[4] = {-1, -1, -1, -1};
    bool ownAlign = false;        // ALIGN gave the content's alignment
    // What the row found says of its cells' look.
    bool rowAligned = false;
    TableAttrs::VAlign rowValign = TableAttrs::VAlign::kUnset;
    // How far below the cell's top its content reaches, in this formatting.
    int contentExtent = 0;
    Constraint band;              // the content's band (ChildConstraint)
};
