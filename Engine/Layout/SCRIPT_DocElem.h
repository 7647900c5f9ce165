#pragma once

// SCRIPT_DocElem: what stays in the tree of a SCRIPT tag. The tokenizer
// has already run its inline text; the element only says what it does not
// do: scripts in separate files are never fetched.

#include "Engine/Layout/TagDocElem.h"

class SCRIPT_DocElem : public TagDocElem {
public:
    using TagDocElem::TagDocElem;
    void geometry(DrawingSurface* surface) override;
    // Always empty: the script's text never becomes elements.
    DocElem* Hides() const override { return nullptr; }
};
