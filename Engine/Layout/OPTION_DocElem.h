#pragma once

// OPTION_DocElem: an option of a selection list. Lists have no control of
// their own: the option hides its text (it is never laid out or drawn) and
// takes no room.

#include "Engine/Layout/TagDocElem.h"

class OPTION_DocElem : public TagDocElem {
public:
    using TagDocElem::TagDocElem;
    void RelationSet(DrawingSurface* surface, Document* document) override;
    void geometry(DrawingSurface* surface) override;
    DocElem* Hides() const override { return hidden; }

    DocElem* hidden = nullptr;   // not owned: the chain taken out of the tree
};
