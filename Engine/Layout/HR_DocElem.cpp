/*
 * Sizes and draws a horizontal rule in one of two ways, chosen by whether the element has a
 * computed style. geometry hands over to dynamicGeometry, so both entry points size the rule
 * alike.
 */
#include "Engine/Layout/HR_DocElem.h"

#include "Engine/Base/Trace.h"
#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Layout/BoxLayout.h"
#include "Engine/Layout/Constraint.h"

#include <algorithm>

void HR_DocElem::geometry(DrawingSurface* surface) { dynamicGeometry(surface); }

void HR_DocElem::dynamicGeometry(DrawingSurface* surface)
{
    if (computed != nullptr) {
        int height = computed->height.IsFixed() ? int(computed->height.px + 0.5f) : 0;
        w = 0;
        // The borders are added before rounding: two of 1.25 give 3, where rounding each would
        // give 2.
        h = std::max(0, int(computed->borderWidth[kSideTop] + computed->borderWidth[kSideBottom] + 0.5f) + height);
        minWidth = 0;
        TagDocElem::dynamicGeometry(surface);
        return;
    }
    w = constraint != nullptr ? constraint->right - constraint->left : 0;
    // -1 means no usable WIDTH, so a WIDTH of 0 counts while a negative one leaves the band's
    // width.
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
    if (computed != nullptr) {
        if (!refresh)
            BoxLayout::DrawBox(this, surface);
        TagDocElem::draw(surface, refresh);
        return;
    }
    if (surface != nullptr)
        surface->DrawRect(x + 10, y + 5, w - 20, 4, style, 1);
    TagDocElem::draw(surface, refresh);
}
