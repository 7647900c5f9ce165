#include "Engine/Layout/TableAttrs.h"

#include "Engine/Base/Trace.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Layout/Style.h"
#include "Engine/Layout/TableLimits.h"

#include <algorithm>

namespace TableAttrs {

bool ReadColour(const TagAttr* a, Style* style)
{
    if (a->Is("COLOR")) {
        a->ReadColor("COLOR", &style->color);
        return true;
    }
    if (a->Is("BGCOLOR")) {
        a->ReadColor("BGCOLOR", &style->bgColor);
        return true;
    }
    return false;
}

bool ReadInt(const TagAttr* a, const char* name, int low, int high, int* out)
{
    if (!a->Is(name))
        return false;
    const char* v = a->value.String();
    int n;
    if (v == nullptr || *v == '\0') {
        a->DebugRead();
        if (TraceOn(kTraceAttributes))
            DiagOut("No explicit value for attribute %s, returning 1\n", name);
        n = 1;
    } else {
        a->ReadSize(name, &n);
    }
    *out = std::min(std::max(n, low), high);
    return true;
}

bool ReadWidth(const TagAttr* attrs, int reference, int* out, bool* isPercent)
{
    bool found = false;
    for (const TagAttr* a = attrs; a != nullptr; a = a->next) {
        int n;
        bool percent;
        // With a reference of 100 the decoder gives the number as written.
        if (!a->ReadDim("WIDTH", &n, &percent, 100))
            continue;
        if (n < 0) {
            found = false;
            continue;
        }
        long long value = percent ? static_cast<long long>(std::max(reference, 0)) * std::min(n, TableLimits::kMaxPercent) / 100
                                  : n;
        *out = static_cast<int>(std::min<long long>(value, TableLimits::kMaxLength));
        *isPercent = percent;
        found = true;
    }
    if (!found) {
        *out = -1;
        *isPercent = false;
    }
    return found;
}

void ReadAlign(const TagAttr* a)
{
    Alignment ignored;
    a->ReadAlignment("ALIGN", &ignored);
}

}   // namespace TableAttrs
