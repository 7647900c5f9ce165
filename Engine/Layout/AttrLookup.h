#pragma once

// Finding one attribute of a tag by name, for the elements that read a few
// named attributes (forms, scripts). The tokenizer stores an attribute
// written without a value ("CHECKED", "SIZE=") with no name and the bare
// token as its value; such an attribute is found by that token too.

#include "Engine/Forward.h"

struct FoundAttr {
    const TagAttr* attr = nullptr;   // null: not written
    bool bare = false;               // written without a value
    // The value, "" for a bare attribute, null when not written.
    const char* Value() const;
};

// The attribute named name (ignoring case) in the list attrs, marked as
// read. When a tag carries the name twice the first written wins.
FoundAttr FindAttr(const TagAttr* attrs, const char* name);
