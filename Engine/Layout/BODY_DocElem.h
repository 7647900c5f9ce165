#pragma once

// BODY_DocElem: the page colours. BGCOLOR, TEXT and LINK change a copy of
// the style for the content; the surface takes its background for the page
// (SetFrameColor).

#include "Engine/Layout/TagDocElem.h"

class BODY_DocElem : public TagDocElem {
public:
    using TagDocElem::TagDocElem;
    void geometry(DrawingSurface* surface) override;
    void draw(DrawingSurface* surface, bool refresh) override;
};
