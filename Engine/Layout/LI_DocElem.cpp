#include "Engine/Layout/LI_DocElem.h"

#include "Engine/Browsing/HTMLFrame.h"

void LI_DocElem::geometry(HTMLFrame*)
{
    w = 10;
    h = 10;
}

void LI_DocElem::draw(HTMLFrame* frame, bool refresh)
{
    if (frame != nullptr)
        frame->FillCircle(x + 5, y + 4, 3, style);
    TagDocElem::draw(frame, refresh);
}
