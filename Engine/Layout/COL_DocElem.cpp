/*
 * Ties a column to its table and reads how many columns it spans, climbing the element links until
 * a table turns up.
 */
#include "Engine/Layout/COL_DocElem.h"

#include "Engine/Html/TagAttr.h"
#include "Engine/Layout/TD_DocElem.h"
#include "Engine/Layout/TR_DocElem.h"
#include "Engine/Layout/TableAttrs.h"
#include "Engine/Layout/TableDocElem.h"
#include "Engine/Layout/TableLimits.h"

void COL_DocElem::RelationSet(DrawingSurface* surface, Document* document)
{
    TagDocElem::RelationSet(surface, document);
    // The table around the column (through a COLGROUP), not one around a
    // cell or row it lies in.
    bool enclosing = Parent() != nullptr;
    // Without a parent, the climb steps back through earlier siblings until a first child yields
    // the enclosing element.
    for (DocElem* e = enclosing ? Parent() : AttachedTo(); e != nullptr;) {
        if (auto* t = dynamic_cast<TableDocElem*>(e)) {
            t->RegisterColumn(this);
            break;
        }
        // A cell or row passed as an earlier sibling does not enclose the column, so the climb
        // goes on.
        if (enclosing && (dynamic_cast<TD_DocElem*>(e) != nullptr || dynamic_cast<TR_DocElem*>(e) != nullptr))
            break;
        enclosing = e->Parent() != nullptr;
        e = enclosing ? e->Parent() : e->AttachedTo();
    }
}

void COL_DocElem::geometry(DrawingSurface*)
{
    for (TagAttr* a = attrs; a != nullptr; a = a->next) {
        int v;
        if (TableAttrs::ReadInt(a, "SPAN", 1, TableLimits::kMaxColspan, &v))
            span = v;
    }
}
