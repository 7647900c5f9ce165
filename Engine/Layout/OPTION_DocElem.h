#pragma once

// OPTION_DocElem: an option of a selection list. Its SELECT reads it (its
// attributes and text) and draws it; the option itself hides its text (it
// is never laid out or drawn) and takes no room, wherever it stands.

#include "Engine/Layout/TagDocElem.h"

class OPTION_DocElem : public TagDocElem {
public:
    using TagDocElem::TagDocElem;
    void RelationSet(DrawingSurface* surface, Document* document) override;
    DocElem* Hides() const override { return hidden; }

    DocElem* hidden = nullptr;   // not owned: the chain taken out of the tree
};
