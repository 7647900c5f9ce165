#include "Engine/Layout/HR_DocElem.h"

#include "Engine/Base/Trace.h"
#include "Engine/Browsing/HTMLFrame.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Layout/Constraint.h"

void HR_DocElem::geometry(HTMLFrame* frame) { dynamicGeometry(frame); }

void HR_DocElem::dynamicGeometry(HTMLFrame* frame)
{
    w = constraint != nullptr ? constraint->right - constraint->left : 0;
    int width = -1;
    for (TagAttr* a = attrs; a != nullptr; a = a->next) {
        int value;
        bool percent;
        if (a->ReadDim("WIDTH", &value, &percent, w)) {
            KnownOutput(KnownStream::kErr, "HR_DocElem::dynamicGeometry() : WIDTH %d\n", value);
            if (value >= 0)
                width = value;
        }
    }
    if (width >= 0)
        w = width;
    h = 15;
    TagDocElem::dynamicGeometry(frame);
}

void HR_DocElem::draw(HTMLFrame* frame, bool refresh)
{
    if (frame != nullptr)
        frame->DrawRect(x + 10, y + 5, w - 20, 4, style, 1);
    TagDocElem::draw(frame, refresh);
}
