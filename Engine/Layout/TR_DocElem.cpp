/*
 * Ties a table row to its table and turns the row's attributes into settings for its cells.
 * RelationSet looks upwards for the table and registers the row there, geometry puts colours and
 * alignment into a child style made on first need, and place leaves the positioning to the table.
 * A row without a table is still formatted but never registered.
 */
#include "Engine/Layout/TR_DocElem.h"

#include "Engine/Base/Trace.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Layout/TableAttrs.h"
#include "Engine/Layout/Style.h"
#include "Engine/Layout/TableDocElem.h"

void TR_DocElem::RelationSet(DrawingSurface* surface, Document* document)
{
    TagDocElem::RelationSet(surface, document);
    // The nearest table above; a row met on the way has already searched
    // the rest of the way and knows the answer.
    for (DocElem* e = Parent() != nullptr ? Parent() : AttachedTo(); e != nullptr;) {
        if (auto* t = dynamic_cast<TableDocElem*>(e)) {
            table = t;
            break;
        }
        if (auto* r = dynamic_cast<TR_DocElem*>(e); r != nullptr && r->searched) {
            table = r->table;
            break;
        }
        e = e->Parent() != nullptr ? e->Parent() : e->AttachedTo();
    }
    // Set even when the search failed, so that rows nested below stop here with the same null
    // answer instead of walking up again.
    searched = true;
    if (table == nullptr) {
        DiagErr("ERROR : did not Found container TABLE\n");
        return;
    }
    table->RegisterLine(this);
}

void TR_DocElem::geometry(DrawingSurface*)
{
    for (TagAttr* a = attrs; a != nullptr; a = a->next) {
        TextAlign align;
        if (a->Is("COLOR") || a->Is("BGCOLOR")) {
            if (childStyle == nullptr)
                CloneChildStyle();
            TableAttrs::ReadColour(a, childStyle);
        } else if (TableAttrs::ReadAlign(a, &align)) {
            if (childStyle == nullptr)
                CloneChildStyle();
            childStyle->align = align;
            aligned = true;
        } else {
            TableAttrs::ReadVAlign(a, &valign);
        }
    }
}

void TR_DocElem::place()
{
    if (table != nullptr)
        table->RowReached(this);
    printPosition("TR_place");
}
