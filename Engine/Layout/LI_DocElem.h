#pragma once

// LI_DocElem: the list item marker, a 10 by 10 box with a filled dot; the
// item's text follows it on the same line.

#include "Engine/Layout/TagDocElem.h"

class LI_DocElem : public TagDocElem {
public:
    using TagDocElem::TagDocElem;
    void geometry(HTMLFrame* frame) override;
    void draw(HTMLFrame* frame, bool refresh) override;
};
