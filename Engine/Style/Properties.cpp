/*
 * Maps between property names and PropertyId values through one table, built from the same two
 * lists as the enum, so that an id is a table index. Finding an id scans the table; the reverse
 * lookups index it directly, with no range test.
 */
#include "Engine/Style/Properties.h"

#include "Engine/Style/CssTokenizer.h"

namespace {

struct PropertyInfo {
    std::string_view name;   // lengths known up front: most names are rejected by them
    bool inherited;
};

const PropertyInfo kProperties[] = {
#define VELNOR_CSS_INFO(e, name, inherited) {name, inherited},
    VELNOR_CSS_LONGHANDS(VELNOR_CSS_INFO)
#undef VELNOR_CSS_INFO
    {"", false},
#define VELNOR_CSS_INFO(e, name) {name, false},
    VELNOR_CSS_SHORTHANDS(VELNOR_CSS_INFO)
#undef VELNOR_CSS_INFO
    {"--*", false},
    {"", false},
};

}   // namespace

PropertyId PropertyByName(std::string_view name)
{
    if (name.size() >= 2 && name[0] == '-' && name[1] == '-')
        return PropertyId::Custom;
    // Internal longhands are reached only through their shorthands.
    if (name.size() > 8 && name.substr(0, 8) == "-velnor-")
        return PropertyId::Unknown;
    // The filler entry at kLonghandCount has an empty name, which an empty input would otherwise
    // match.
    for (int i = 0; i < int(PropertyId::Custom); i++)
        if (i != kLonghandCount && CssEqualsIgnoringCase(name, kProperties[i].name))
            return PropertyId(i);
    return PropertyId::Unknown;
}

const char* PropertyName(PropertyId id)
{
    return kProperties[int(id)].name.data();
}

bool IsInherited(PropertyId id)
{
    return kProperties[int(id)].inherited;
}
