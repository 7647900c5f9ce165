/*
 * Finds the form control a label stands for by walking the elements, with forId, read in geometry,
 * deciding both where the walk starts and what matches.
 */
#include "Engine/Layout/LABEL_DocElem.h"

#include "Engine/Layout/AttrLookup.h"
#include "Engine/Layout/DocElemStack.h"
#include "Engine/Layout/FormControl.h"

void LABEL_DocElem::geometry(DrawingSurface*)
{
    const char* f = FindAttr(attrs, "FOR").Value();
    forId = f != nullptr ? f : "";
}

bool LABEL_DocElem::Action(::Action, UrlQuery*) { return false; }

FormControl* LABEL_DocElem::Control(DocElem* root) const
{
    // Without FOR the walk starts at the label's own content.
    DocWalker walker(forId.empty() ? firstChild.get() : root);
    while (DocElem* e = walker.Next()) {
        walker.Feed(e);
        auto* control = dynamic_cast<FormControl*>(e);
        if (control != nullptr && (forId.empty() || control->idValue == forId))
            return control;
    }
    return nullptr;
}
