#pragma once

// HR_DocElem: a horizontal rule as wide as its band (or its WIDTH), 15
// pixels high, drawn as a 4-pixel outline inset 10 pixels on each side.

#include "Engine/Layout/TagDocElem.h"

class HR_DocElem : public TagDocElem {
public:
    using TagDocElem::TagDocElem;
    void geometry(DrawingSurface* surface) override;
    void dynamicGeometry(DrawingSurface* surface) override;
    void draw(DrawingSurface* surface, bool refresh) override;
};
