#pragma once

// HR_DocElem: a horizontal rule as wide as its band (or its WIDTH), 15
// pixels high, drawn as a 4-pixel outline inset 10 pixels on each side.
// With the page's styles it is a block as high as its borders (and
// height) and as wide as its band (or its width), drawn as its borders;
// its placement gives it its width.

#include "Engine/Layout/TagDocElem.h"

class HR_DocElem : public TagDocElem {
public:
    using TagDocElem::TagDocElem;
    void geometry(DrawingSurface* surface) override;
    void dynamicGeometry(DrawingSurface* surface) override;
    void draw(DrawingSurface* surface, bool refresh) override;
};
