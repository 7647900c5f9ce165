#pragma once

// The one place where a tag name selects an element class.

#include "Engine/Forward.h"

class TagDocElemFactory {
public:
    // The element for tag and its attribute list (both taken over); never
    // null. Closing and unknown tags give a plain TagDocElem.
    static TagDocElem* New(Tag* tag, TagAttr* attrs);

    // The class the factory chooses for an opening tag of this table name
    // (upper case, without prefix), as a name ("TD_DocElem"), or
    // "TagDocElem". For tests and dumps.
    static const char* ClassFor(const char* tableName);
};
