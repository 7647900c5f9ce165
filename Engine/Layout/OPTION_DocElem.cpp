#include "Engine/Layout/OPTION_DocElem.h"

void OPTION_DocElem::RelationSet(DrawingSurface* surface, Document* document)
{
    // The content leaves the tree before the walk reaches it.
    hidden = firstChild;
    firstChild = nullptr;
    TagDocElem::RelationSet(surface, document);
}
