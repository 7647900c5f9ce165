/*
 * Copies the page's colour attributes into a cloned child style during geometry and offers that
 * style to the surface, if there is one; draw passes to the base class unless it is a refresh.
 */
#include "Engine/Layout/BODY_DocElem.h"

#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Layout/Style.h"

void BODY_DocElem::geometry(DrawingSurface* surface)
{
    Style* s = CloneChildStyle();
    for (TagAttr* a = attrs; a != nullptr; a = a->next) {
        rgb_color c;
        if (a->ReadColor("BGCOLOR", &c))
            s->bgColor = c;
        else if (a->ReadColor("TEXT", &c))
            s->color = c;
        else if (a->ReadColor("LINK", &c))
            s->linkColor = c;
    }
    if (surface != nullptr)
        surface->SetFrameColor(s);
}

void BODY_DocElem::draw(DrawingSurface* surface, bool refresh)
{
    if (!refresh)
        TagDocElem::draw(surface, refresh);
}
