/*
 * Keeps a selection as the unit where it started plus a moving end, both as positions in the
 * page's text. Start fixes the anchor and Extend moves only the focus. Range works out the offsets
 * anew from the text it is given, and Empty and Text build on it.
 */
#include "Engine/Reader/PageSelection.h"

#include <algorithm>

namespace {

// The unit around offset, as offsets.
void UnitAround(const PageText& text, uint32_t offset, PageSelection::Unit unit, uint32_t* from, uint32_t* to)
{
    switch (unit) {
    case PageSelection::kWord: text.WordAround(offset, from, to); break;
    case PageSelection::kLine: text.LineAround(offset, from, to); break;
    default: *from = *to = offset; break;
    }
}

}   // namespace

void PageSelection::Clear()
{
    anchorFrom = anchorTo = focus = {};
    unit = kCharacter;
    started = false;
}

bool PageSelection::Empty(const PageText& text) const
{
    uint32_t from = 0;
    uint32_t to = 0;
    Range(text, &from, &to);
    return from >= to;
}

void PageSelection::Start(const PageText& text, PageText::Position p, Unit u)
{
    unit = u;
    uint32_t from = 0;
    uint32_t to = 0;
    UnitAround(text, text.Offset(p), unit, &from, &to);
    // The unit's two ends are kept apart so that Range can cover it whichever side the focus moves
    // to.
    anchorFrom = text.PositionOf(from);
    anchorTo = text.PositionOf(to);
    focus = p;
    started = true;
}

void PageSelection::Extend(const PageText& text, PageText::Position p)
{
    if (!started)
        Start(text, {}, kCharacter);
    focus = p;
}

void PageSelection::SelectAll(const PageText& text)
{
    unit = kCharacter;
    anchorFrom = anchorTo = text.PositionOf(0);
    focus = text.PositionOf(uint32_t(text.Text().size()));
    started = true;
}

void PageSelection::Range(const PageText& text, uint32_t* from, uint32_t* to) const
{
    *from = *to = 0;
    if (!started || text.Empty())
        return;
    // With the word 10 to 15 as anchor and the focus in the word 2 to 6, the range is min(10, 2) =
    // 2 to max(15, 6) = 15, so the first word stays selected.
    uint32_t a = text.Offset(anchorFrom);
    uint32_t b = text.Offset(anchorTo);
    uint32_t f = 0;
    uint32_t g = 0;
    UnitAround(text, text.Offset(focus), unit, &f, &g);
    *from = std::min(a, f);
    *to = std::max(b, g);
}

std::string PageSelection::Text(const PageText& text) const
{
    uint32_t from = 0;
    uint32_t to = 0;
    Range(text, &from, &to);
    return text.Export(from, to);
}
