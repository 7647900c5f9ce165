#include "Engine/Layout/LI_DocElem.h"

#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Layout/FormattingDocElems.h"
#include "Engine/Layout/Style.h"
#include "Engine/Style/ComputedStyle.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <strings.h>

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

bool LI_DocElem::ReadBullet(const char* type, Bullet* out)
{
    if (type == nullptr)
        return false;
    if (strcasecmp(type, "disc") == 0)
        *out = Bullet::kDisc;
    else if (strcasecmp(type, "circle") == 0)
        *out = Bullet::kCircle;
    else if (strcasecmp(type, "square") == 0)
        *out = Bullet::kSquare;
    else
        return false;
    return true;
}

int LI_DocElem::Number(LIST_DocElem* l, int number, char type)
{
    list = l;
    if (list == nullptr)
        return number;
    if (!list->Ordered()) {
        bullet = list->ItemBullet();
        for (TagAttr* a = attrs; a != nullptr; a = a->next)
            if (a->Is("TYPE") && ReadBullet(a->value.String(), &bullet))
                a->DebugRead();
        return number;
    }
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
    int space = 0;
    if (surface != nullptr)
        surface->StringDim(" ", style, &space, &h);
    if (noMarker) {
        w = 0;
        h = 0;
    } else if (label[0] != '\0' && surface != nullptr) {
        int height = 0;
        surface->StringDim(label, style, &labelWidth, &height);
        gap = std::max(2, space);
        w = list->MarkerWidth(surface, style) + gap;
    } else {
        // A bullet a third of the line high, half a line from the text.
        diameter = int16_t(std::max(3, (h + 1) / 3));
        gap = std::max(2, h / 2);
        w = diameter + gap;
    }
    // The item's further lines start under its text, also where its marker
    // could not stand in the list's indentation.
    short textIndent = short(StartIndent() + w);
    if (style == nullptr || textIndent != style->Indent())
        CloneChildStyle()->indent = textIndent;
}

short LI_DocElem::StartIndent() const
{
    short text = style != nullptr ? style->Indent() : 0;
    const Style* outer = list != nullptr ? list->style.get() : nullptr;
    short least = outer != nullptr ? outer->Indent() : 0;
    return short(std::max<int>(least, text - w));
}

int LI_DocElem::Baseline() const
{
    // Numbers and bullets sit on the line's baseline like text.
    return h - 6;
}

void LI_DocElem::draw(DrawingSurface* surface, bool refresh)
{
    if (surface != nullptr && !noMarker) {
        if (label[0] != '\0') {
            if (!refresh)
                surface->DrawString(x + w - gap - labelWidth, y + h - 3, 0, label, style);
        } else {
            // Centred on the middle of the small letters, two sevenths of
            // the line above the baseline.
            int d = diameter;
            int top = y + Baseline() - (2 * h + 3) / 7 - d / 2;
            if (bullet == Bullet::kDisc)
                surface->FillCircle(x, top, d - 1, style);
            else if (bullet == Bullet::kCircle)
                surface->StrokeCircle(x, top, d - 1, style);
            else
                surface->FillForeground(x, top, d, d, style);
        }
    }
    TagDocElem::draw(surface, refresh);
}
