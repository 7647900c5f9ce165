#pragma once

// CAPTION_DocElem: a table's caption. The first caption of a table is laid
// out in a band of its own as wide as the table, centred (ALIGN left or
// right aligns it so), above the table's grid, or below it with
// ALIGN=bottom; the table makes room for it. A caption outside a table, or
// a table's second one, is a block of the flow like DIV.

#include "Engine/Layout/Constraint.h"
#include "Engine/Layout/TagDocElem.h"

class TableDocElem;

class CAPTION_DocElem : public TagDocElem {
public:
    using TagDocElem::TagDocElem;

    void RelationSet(DrawingSurface* surface, Document* document) override;
    void geometry(DrawingSurface* surface) override;
    void initPlacement() override;
    bool update(int right, int top, int bottom) override;
    void place() override;

    // Whether the caption goes below the table's grid.
    bool Below() const { return below; }
    // How far below the caption's top its content reaches, in this
    // formatting.
    int Extent() const { return extent; }

private:
    Constraint* OwnBand() const override { return const_cast<Constraint*>(&band); }

    TableDocElem* table = nullptr;   // not owned: the table it captions, or null
    bool below = false;
    int extent = 0;
    Constraint band;   // the content's band while it captions a table
};
