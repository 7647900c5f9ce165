#include "Engine/Layout/HR_DocElem.h"

#include "Engine/Base/Trace.h"
#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Layout/Constraint.h"

void HR_DocElem::geometry(DrawingSurface* surface) { dynamicGeometry(surface); }

void HR_DocElem::dynamicGeometry(DrawingSurface* surface)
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
    TagDocElem::dynamicGeometry(surface);
}

void HR_DocElem::draw(DrawingSurface* surface, bool refresh)
{
    if (surface != nullptr)
        surface->DrawRect(x + 10, y + 5, w - 20, 4, style, 1);
    TagDocElem::draw(surface, refresh);
}
