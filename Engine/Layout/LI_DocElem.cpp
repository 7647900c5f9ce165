#include "Engine/Layout/LI_DocElem.h"

#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Layout/FormattingDocElems.h"
#include "Engine/Layout/Style.h"
#include "Engine/Style/ComputedStyle.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

std::string Roman(int n, bool upper)
{
    static const struct {
        int value;
        const char* digits;
    } kDigits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
    std::string out;
    for (const auto& d : kDigits)
        for (; n >= d.value; n -= d.value)
            out += d.digits;
    if (upper)
        for (char& c : out)
            c = char(c - 'a' + 'A');
    return out;
}

// a, b, ... z, aa, ab, ...
std::string Alphabetic(int n, bool upper)
{
    std::string out;
    for (; n > 0; n = (n - 1) / 26)
        out.insert(out.begin(), char((upper ? 'A' : 'a') + (n - 1) % 26));
    return out;
}

}   // namespace

int LI_DocElem::Number(LIST_DocElem* l, int number, char type)
{
    list = l;
    if (list == nullptr || !list->Ordered())
        return number;
    for (TagAttr* a = attrs; a != nullptr; a = a->next) {
        a->ReadSize("VALUE", &number);
        if (a->Is("TYPE") && a->value.String() != nullptr) {
            a->DebugRead();
            type = a->value.String()[0];
        }
    }
    std::string text;
    if ((type == 'a' || type == 'A') && number > 0)
        text = Alphabetic(number, type == 'A');
    else if ((type == 'i' || type == 'I') && number > 0 && number < 4000)
        text = Roman(number, type == 'I');
    else
        text = std::to_string(number);
    std::snprintf(label, sizeof label, "%s.", text.c_str());
    return number;
}

void LI_DocElem::geometry(DrawingSurface* surface)
{
    noMarker = computed != nullptr && (computed->display != Display::ListItem
        || (computed->listStyleType == ListStyleType::None && computed->listStyleImage == nullptr));
    if (noMarker) {
        w = 0;
        h = 0;
    } else if (label[0] != '\0' && surface != nullptr) {
        int height = 0, space = 0;
        surface->StringDim(label, style, &labelWidth, &h);
        surface->StringDim(" ", style, &space, &height);
        gap = std::max(2, space);
        w = list->MarkerWidth(surface, style) + gap;
    } else {
        w = 10;
        h = 10;
    }
    // The item's further lines start under its text.
    CloneChildStyle()->IncIndent(short(w));
}

short LI_DocElem::StartIndent() const { return style != nullptr ? style->Indent() : 0; }

int LI_DocElem::Baseline() const
{
    // A number sits on its line's baseline like text; a bullet at the top.
    return label[0] != '\0' ? h - 6 : kNoBaseline;
}

void LI_DocElem::draw(DrawingSurface* surface, bool refresh)
{
    if (surface != nullptr && !noMarker) {
        if (label[0] == '\0')
            surface->FillCircle(x + 5, y + 4, 3, style);
        else if (!refresh)
            surface->DrawString(x + w - gap - labelWidth, y + h - 3, labelWidth, label, style);
    }
    TagDocElem::draw(surface, refresh);
}
