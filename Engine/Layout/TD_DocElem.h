#pragma once

// TD_DocElem: a table cell (TD and TH alike). It finds its row (and through
// it its table) when the document is attached, and registers with the
// table. Its table gives it a place and a size; its content flows in a band
// of its own, inset by the table's cell padding, and content larger than
// planned asks the table to grow the cell's column or line.
//
// A page may hold hundreds of thousands of cells: the band is part of the
// cell, and a cell without COLOR or BGCOLOR shares its row's style instead
// of copying it.

#include "Engine/Layout/Constraint.h"
#include "Engine/Layout/TagDocElem.h"

#include <cstdint>

class TableDocElem;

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

private:
    enum class Row : uint8_t { kUnsearched, kNone, kWithoutTable, kFound };
    Constraint* OwnBand() const override { return const_cast<Constraint*>(&band); }
    Row row = Row::kUnsearched;   // what RelationSet found above the cell
    Constraint band;              // the content's band (ChildConstraint)
};
