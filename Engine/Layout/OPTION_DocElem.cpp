#include "Engine/Layout/OPTION_DocElem.h"

#include "Engine/Layout/AttrLookup.h"

void OPTION_DocElem::RelationSet(DrawingSurface* surface, Document* document)
{
    // The content leaves the tree before the walk reaches it.
    hidden = firstChild;
    firstChild = nullptr;
    TagDocElem::RelationSet(surface, document);
}

void OPTION_DocElem::geometry(DrawingSurface*)
{
    // VALUE is read (and SELECTED left alone) but neither changes anything:
    // a list submits nothing.
    FindAttr(attrs, "VALUE");
}
