#include "Engine/Layout/OPTION_DocElem.h"

#include "Engine/Layout/AttrLookup.h"

void OPTION_DocElem::RelationSet(HTMLFrame* frame)
{
    // The content leaves the tree before the walk reaches it.
    hidden = firstChild;
    firstChild = nullptr;
    TagDocElem::RelationSet(frame);
}

void OPTION_DocElem::geometry(HTMLFrame*)
{
    // VALUE is read (and SELECTED left alone) but neither changes anything:
    // a list submits nothing.
    FindAttr(attrs, "VALUE");
}
