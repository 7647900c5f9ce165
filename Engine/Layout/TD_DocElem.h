#pragma once

// TD_DocElem: a table cell (TD and TH alike). It finds its row (and through
// it its table) when the document is attached, and registers with the
// table. Its table gives it a place and a size; its content flows in a band
// of its own, inset by the table's cell padding, and content larger than
// planned asks the table to grow the cell's column or line.

#include "Engine/Layout/TagDocElem.h"

class TableDocElem;
class TR_DocElem;

class TD_DocElem : public TagDocElem {
public:
    TD_DocElem(Tag* tag, TagAttr* attrs);

    void RelationSet(HTMLFrame* frame) override;
    void geometry(HTMLFrame* frame) override;
    void initPlacement() override;
    void draw(HTMLFrame* frame, bool refresh) override;
    bool update(int right, int top, int bottom) override;
    void place() override;
    const char* printSpecific() override;

    // The band step of placement, for the table's positioning and the walk:
    // the content band follows the cell's box (the pen only moves forward).
    void PlaceInBand();

    int height = -1;
    int colspan = 1;
    int rowspan = 1;
    int line = -1;
    int col = -1;
    TableDocElem* table = nullptr;   // not owned

    // Set by the table for the current formatting.
    int coverCols = 1;     // columns and lines the cell covers in the grid
    int coverLines = 1;
    bool positioned = false;   // the table gave the cell its box
    bool registered = false;   // the cell's content is in the grid

private:
    TR_DocElem* row = nullptr;   // not owned
    bool searched = false;       // RelationSet has looked for the row
};
