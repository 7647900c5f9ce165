#include "Engine/Layout/CAPTION_DocElem.h"

#include "Engine/Html/TagAttr.h"
#include "Engine/Layout/Style.h"
#include "Engine/Layout/TD_DocElem.h"
#include "Engine/Layout/TR_DocElem.h"
#include "Engine/Layout/TableDocElem.h"
#include "Engine/Layout/TableLimits.h"
#include "Engine/Style/ComputedStyle.h"

#include <algorithm>
#include <strings.h>

using TableLimits::Coord;

void CAPTION_DocElem::RelationSet(DrawingSurface* surface, Document* document)
{
    // The table around the caption, not one around a cell or row it lies
    // in (rows and cells before it are only passed by).
    bool enclosing = Parent() != nullptr;
    for (DocElem* e = enclosing ? Parent() : AttachedTo(); e != nullptr;) {
        if (auto* t = dynamic_cast<TableDocElem*>(e)) {
            if (t->RegisterCaption(this))
                table = t;
            break;
        }
        if (enclosing && (dynamic_cast<TD_DocElem*>(e) != nullptr || dynamic_cast<TR_DocElem*>(e) != nullptr))
            break;
        enclosing = e->Parent() != nullptr;
        e = enclosing ? e->Parent() : e->AttachedTo();
    }
    // Only a caption of a table lays its content out in a band of its own
    // (the content, attached after it, takes the band from it).
    if (table != nullptr) {
        band.owner = this;
        links |= kOwnBand;
    }
    TagDocElem::RelationSet(surface, document);
}

void CAPTION_DocElem::geometry(DrawingSurface*)
{
    Style* s = CloneChildStyle();
    s->align = kTextCenter;
    for (TagAttr* a = attrs; a != nullptr; a = a->next) {
        if (!a->Is("ALIGN") || a->value.String() == nullptr)
            continue;
        const char* v = a->value.String();
        a->DebugRead();
        if (strcasecmp(v, "bottom") == 0)
            below = true;
        else if (strcasecmp(v, "left") == 0)
            s->align = kTextLeft;
        else if (strcasecmp(v, "right") == 0)
            s->align = kTextRight;
    }
    // With the page's styles, caption-side says where it goes.
    if (computed != nullptr && computed->captionSide == CaptionSide::Bottom)
        below = true;
}

void CAPTION_DocElem::initPlacement()
{
    TagDocElem::initPlacement();
    extent = 0;
}

void CAPTION_DocElem::place()
{
    if (table == nullptr || !table->PlacedThisPass()) {
        TagDocElem::place();
        return;
    }
    // On top of the table; a caption below moves there once the grid's
    // height is known (TableDocElem::PassEnded).
    x = table->x;
    y = table->y;
    w = table->w;
    h = 0;
    band.Reset(x, Coord(int64_t(x) + w - 1));
    band.x = x;
    band.y = y;
    printPosition("Tag_place");
}

bool CAPTION_DocElem::update(int, int, int bottom)
{
    if (table == nullptr || !table->PlacedThisPass())
        return false;
    int reach = Coord(int64_t(bottom) - y + 1);
    if (reach <= extent)
        return false;
    extent = reach;
    h = extent;
    table->CaptionGrew(this);
    return false;
}
