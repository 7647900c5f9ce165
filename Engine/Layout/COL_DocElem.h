#pragma once

// COL_DocElem: a column of a table, as COL declares it: SPAN columns (1
// unless said otherwise) from where the table's earlier COLs end, asking
// for WIDTH (pixels, or a percentage of the table's width) as a cell of
// theirs would.

#include "Engine/Layout/TagDocElem.h"

class COL_DocElem : public TagDocElem {
public:
    using TagDocElem::TagDocElem;

    void RelationSet(DrawingSurface* surface, Document* document) override;
    void geometry(DrawingSurface* surface) override;

    int span = 1;
};
