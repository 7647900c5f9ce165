/*
 * Works out a list item's marker, measures it and draws it, on one of two paths chosen by whether
 * computed is set. Without it, Number settles the label or bullet, and geometry sizes the marker
 * into w and h and indents the children past it. With it, StyledMarker builds the label anew from
 * number and the list style, and sizes the marker into markerW and markerH. In a list Number has
 * to run before geometry on both paths. An empty label is what makes DrawMarker paint a bullet.
 */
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

// Takes the largest value that still fits, over and over, so kDigits must stay in falling order:
// 1994 gives m, cm, xc, iv. Zero and negative numbers give an empty string, which is why the
// callers test the range first.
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
    // There is no digit for zero, hence the n - 1: 28 gives b (27 % 26 is 1), then 27 / 26 leaves
    // 1, which puts an a in front for "ab".
    for (; n > 0; n = (n - 1) / 26)
        out.insert(out.begin(), char((upper ? 'A' : 'a') + (n - 1) % 26));
    return out;
}

}   // namespace

// Leaves *out alone on a null or unknown name, so Number can preset the list's bullet and try TYPE
// over it.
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
    this->number = number;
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
            // Just the first character counts. An empty value gives a NUL, which matches no case
            // below and ends in plain digits.
            type = a->value.String()[0];
        }
    }
    // Stored again because VALUE may have replaced number in the loop; StyledMarker reads the
    // field later.
    this->number = number;
    std::string text;
    // Letters and Roman digits cannot write zero or less, and Roman stops at 3999, so item 4000 of
    // type i is labelled "4000."
    if ((type == 'a' || type == 'A') && number > 0)
        text = Alphabetic(number, type == 'A');
    else if ((type == 'i' || type == 'I') && number > 0 && number < 4000)
        text = Roman(number, type == 'I');
    else
        text = std::to_string(number);
    std::snprintf(label, sizeof label, "%s.", text.c_str());
    return number;
}

void LI_DocElem::StyledMarker(DrawingSurface* surface)
{
    noMarker = computed->display != Display::ListItem
        || (computed->listStyleType == ListStyleType::None && computed->listStyleImage == nullptr);
    // Cleared before the early return, so that an item without a marker keeps no size or label
    // from Number or an earlier formatting.
    w = 0;
    h = 0;
    markerW = 0;
    markerH = 0;
    label[0] = '\0';
    if (noMarker || surface == nullptr)
        return;
    int space = 0;
    int height = 0;
    surface->StringDim(" ", style, &space, &height);
    std::string text;
    int n = number;
    switch (computed->listStyleType) {
    case ListStyleType::Decimal: text = std::to_string(n); break;
    case ListStyleType::DecimalLeadingZero: text = (n >= 0 && n < 10 ? "0" : "") + std::to_string(n); break;
    case ListStyleType::LowerRoman:
    case ListStyleType::UpperRoman:
        text = n > 0 && n < 4000 ? Roman(n, computed->listStyleType == ListStyleType::UpperRoman) : std::to_string(n);
        break;
    case ListStyleType::LowerAlpha:
    case ListStyleType::UpperAlpha:
        text = n > 0 ? Alphabetic(n, computed->listStyleType == ListStyleType::UpperAlpha) : std::to_string(n);
        break;
    // The first UTF-8 byte changes after the fifteenth letter: 15 is CE BF and 16 is CF 80. From
    // 18 on one more is added to step over CF 82, the final sigma, so 18 gives CF 83 and 24 gives
    // CF 89.
    case ListStyleType::LowerGreek:
        // Alpha (U+03B1) to omega (U+03C9) without the final sigma, then
        // as numbers.
        if (n > 0 && n <= 15)
            text = std::string("\xCE") + char(0xB0 + n);
        else if (n > 15 && n <= 24)
            text = std::string("\xCF") + char(0x80 + n - 16 + (n > 17 ? 1 : 0));
        else
            text = std::to_string(n);
        break;
    case ListStyleType::Circle: bullet = Bullet::kCircle; break;
    case ListStyleType::Square: bullet = Bullet::kSquare; break;
    default: bullet = Bullet::kDisc; break;
    }
    markerH = int16_t(height);
    if (!text.empty()) {
        std::snprintf(label, sizeof label, "%s.", text.c_str());
        int labelHeight = 0;
        surface->StringDim(label, style, &labelWidth, &labelHeight);
        gap = std::max(2, space);
        // The limit of 1000 keeps the width within int16_t.
        markerW = int16_t(std::min(labelWidth + gap, 1000));
    } else {
        // A height of 20 gives a diameter of 7, a gap of 10 and a width of 17; the lower bounds
        // keep a bullet visible in a tiny font.
        diameter = int16_t(std::max(3, (height + 1) / 3));
        gap = std::max(2, height / 2);
        markerW = int16_t(diameter + gap);
    }
}

void LI_DocElem::geometry(DrawingSurface* surface)
{
    if (computed != nullptr) {
        StyledMarker(surface);
        return;
    }
    int space = 0;
    if (surface != nullptr)
        surface->StringDim(" ", style, &space, &h);
    if (label[0] != '\0' && surface != nullptr) {
        int height = 0;
        surface->StringDim(label, style, &labelWidth, &height);
        gap = std::max(2, space);
        // Number leaves label empty when there is no list, and list is used here on the strength
        // of that.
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
    // With a list indent of 0, a text indent of 40 and w 15, the marker starts at 25 and the text
    // stays at 40, so no clone is made. With w 50 the marker starts at 0 and the children need an
    // indent of 50.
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

void LI_DocElem::DrawMarker(DrawingSurface* surface, bool refresh, int mx, int my, int mw, int mh, const Style* with)
{
    if (label[0] != '\0') {
        // Counted back from the right edge, so the full stops of short and long numbers line up.
        // Labels are left out of refresh passes, while bullets are painted in them too.
        if (!refresh)
            surface->DrawString(mx + mw - gap - labelWidth, my + mh - 3, 0, label, with);
        return;
    }
    // Centred on the middle of the small letters, two sevenths of the line
    // above the baseline.
    int d = diameter;
    // With mh 20 and d 7 this is my + 14 - 6 - 3, so the bullet starts 5 below my.
    int top = my + (mh - 6) - (2 * mh + 3) / 7 - d / 2;
    if (bullet == Bullet::kDisc)
        surface->FillCircle(mx, top, d - 1, with);
    else if (bullet == Bullet::kCircle)
        surface->StrokeCircle(mx, top, d - 1, with);
    else
        surface->FillForeground(mx, top, d, d, with);
}

void LI_DocElem::draw(DrawingSurface* surface, bool refresh)
{
    if (computed != nullptr) {
        // The box first, then the marker in the item's own colour.
        TagDocElem::draw(surface, refresh);
        const Style* with = ChildrenStyle();
        if (surface != nullptr && !noMarker && (with == nullptr || !with->hidden))
            DrawMarker(surface, refresh, markerX, markerY, markerW, markerH, with);
        return;
    }
    if (surface != nullptr && !noMarker)
        DrawMarker(surface, refresh, x, y, w, h, style);
    TagDocElem::draw(surface, refresh);
}
