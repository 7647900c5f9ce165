/*
 * Searches a tag's whole attribute list; a later match replaces an earlier one, and each match is
 * marked as read.
 */
#include "Engine/Layout/AttrLookup.h"

#include "Engine/Html/TagAttr.h"

#include <cstring>
#include <strings.h>

const char* FoundAttr::Value() const
{
    if (attr == nullptr)
        return nullptr;
    if (bare)
        return "";
    return attr->value.String() != nullptr ? attr->value.String() : "";
}

FoundAttr FindAttr(const TagAttr* attrs, const char* name)
{
    FoundAttr found;
    size_t n = std::strlen(name);
    // The list runs from the last attribute written to the first.
    for (const TagAttr* a = attrs; a != nullptr; a = a->next) {
        if (a->Is(name)) {
            found.attr = a;
            found.bare = false;
        } else if (a->name == nullptr && a->value.String() != nullptr) {
            const char* token = a->value.String();
            // For SIZE (n = 4), the tokens size and SIZE= match, but SIZES and SIZE=3 do not.
            // token[n] is read only after n characters matched, so it stays within the string.
            bool same = strncasecmp(token, name, n) == 0 && (token[n] == '\0' || (token[n] == '=' && token[n + 1] == '\0'));
            if (!same)
                continue;
            found.attr = a;
            found.bare = true;
        } else {
            continue;
        }
        a->DebugRead();
    }
    return found;
}
