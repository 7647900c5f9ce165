#pragma once

// TR_DocElem: a table row. It finds its table when the document is
// attached to a frame and registers with it; its table positions it. With
// COLOR or BGCOLOR its cells get a style of its own.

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

private:
    bool searched = false;   // RelationSet has looked for the table
};
