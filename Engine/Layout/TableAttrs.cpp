/*
 * Turns the attributes of tables, rows and cells into bounded numbers, colours and alignments.
 * Apart from ReadWidth, which goes through a whole list, the readers take one attribute and return
 * whether it was theirs, so a caller can try them in turn on each attribute.
 */
#include "Engine/Layout/TableAttrs.h"

#include "Engine/Base/Trace.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Layout/Style.h"
#include "Engine/Layout/TableLimits.h"

#include <algorithm>
#include <strings.h>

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
        // A later WIDTH replaces an earlier one and a negative one cancels it: 50 followed by -1
        // ends as not found, with *out at -1.
        if (n < 0) {
            found = false;
            continue;
        }
        // The product is taken in 64 bits so that a large reference cannot overflow before the
        // division. With a reference of 640, 50 percent gives 640 * 50 / 100 = 320.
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

bool ReadAlign(const TagAttr* a, TextAlign* out)
{
    // The null test must come first, since strcasecmp needs a real string. A word that is not
    // recognised leaves *out as it was, so an earlier setting survives.
    if (!a->Is("ALIGN") || a->value.String() == nullptr)
        return false;
    const char* v = a->value.String();
    if (strcasecmp(v, "left") == 0)
        *out = kTextLeft;
    else if (strcasecmp(v, "center") == 0 || strcasecmp(v, "middle") == 0)
        *out = kTextCenter;
    else if (strcasecmp(v, "right") == 0)
        *out = kTextRight;
    else
        return false;
    a->DebugRead();
    return true;
}

bool ReadVAlign(const TagAttr* a, VAlign* out)
{
    // As in ReadAlign, an unknown word returns false and keeps the caller's value.
    if (!a->Is("VALIGN") || a->value.String() == nullptr)
        return false;
    const char* v = a->value.String();
    if (strcasecmp(v, "top") == 0 || strcasecmp(v, "baseline") == 0)
        *out = VAlign::kTop;
    else if (strcasecmp(v, "middle") == 0 || strcasecmp(v, "center") == 0)
        *out = VAlign::kMiddle;
    else if (strcasecmp(v, "bottom") == 0)
        *out = VAlign::kBottom;
    else
        return false;
    a->DebugRead();
    return true;
}

}   // namespace TableAttrs
