/*
 * Copies styles for the elements that change them and creates the one default style at start-up.
 */
#include "Engine/Layout/Style.h"

#include <cstdio>
#include <memory>

// The list is written by hand: a field added to Style but left out here silently falls back to its
// default in a clone.
Style::Style(const Style& o)
    : color(o.color), bgColor(o.bgColor), linkColor(o.linkColor), indent(o.indent), link(o.link),
      underline(o.underline), face(o.face), size(o.size), sizePercent(o.sizePercent), fixed(o.fixed),
      align(o.align), rise(o.rise), family(o.family), highlight(o.highlight), hidden(o.hidden),
      transparent(o.transparent), nowrap(o.nowrap), textCase(o.textCase), lineHeight(o.lineHeight),
      fontHeight(o.fontHeight)
{
}

Style* Style::clone(int id) const
{
    Style* s = new Style(*this);
    s->tId = id;
    return s;
}

const char* Style::toString() const
{
    // Per thread: windows format and trace their pages on their own threads.
    static thread_local char buffer[32];
    std::snprintf(buffer, sizeof buffer, "tId=%d\t", tId);
    return buffer;
}

namespace {
std::unique_ptr<Style> defaultStyle(new Style());
}

// Must stay below defaultStyle: initialisation runs top to bottom, so the object exists when its
// address is taken.
Style* StyleMgr::DefaultStyleMgr = defaultStyle.get();
