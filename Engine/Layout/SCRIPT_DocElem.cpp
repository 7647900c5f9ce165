#include "Engine/Layout/SCRIPT_DocElem.h"

#include "Engine/Base/Trace.h"
#include "Engine/Layout/AttrLookup.h"

void SCRIPT_DocElem::geometry(DrawingSurface*)
{
    // TYPE and LANGUAGE change nothing: every inline script is run.
    FindAttr(attrs, "TYPE");
    FindAttr(attrs, "LANGUAGE");
    if (FindAttr(attrs, "SRC").attr != nullptr)
        DiagErr("Warning : JavaScript code in separate file is not supported (id=%d)\n", id);
}
