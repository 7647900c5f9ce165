#pragma once

// TR_DocElem: a table row. It finds its table when the document is
// attached to a frame and registers with it; its table positions it. With
// COLOR, BGCOLOR or ALIGN its cells get a style of its own; its VALIGN is
// its cells' unless they have their own.

#include "Engine/Layout/TableAttrs.h"
#include "Engine/Layout/TagDocElem.h"

class TableDocElem;

class TR_DocElem : public TagDocElem {
public:
    using TagDocElem::TagDocElem;

    void RelationSet(DrawingSurface* surface, Document* document) override;
    void geometry(DrawingSurface* surface) override;
    void place() override;

    TableDocElem* table = nullptr;   // not owned; null until found
    int line = -1;                   // the row's line in this formatting
    bool aligned = false;            // ALIGN gave the cells' alignment
    TableAttrs::VAlign valign = TableAttrs::VAlign::kUnset;

private:
    bool searched = false;   // RelationSet has looked for the table
};
