/*
 * Turns the options in a page's markup into a list of records, then sizes, paints, operates and
 * submits a drop-down or list box from it. RelationSet fills the records first, because layout,
 * drawing, input and form output index that one vector, headings included. geometry then settles
 * the choice and the measures that painting and hit testing share. Clicks and keys change the
 * selected flags; beside them, current is the row the keys move, anchorRow the fixed end of a
 * Shift range, and top and openTop the scroll positions. A drop-down's open list is painted and
 * clicked separately, as an overlay.
 */
#include "Engine/Layout/SELECT_DocElem.h"

#include "Engine/Base/Chars.h"
#include "Engine/Base/Trace.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Html/TagInfo.h"
#include "Engine/Layout/AttrLookup.h"
#include "Engine/Layout/DocElemStack.h"
#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Layout/StrDocElem.h"
#include "Engine/Layout/Style.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

// Sizes, painting and hit testing all use these two, so a change here moves all three together.
constexpr int kBevel = 2;
constexpr int kPadX = 2;
// Upper limits on what a page can ask for: SIZE is held to the first, and options past the second
// are dropped.
constexpr int kMaxRows = 1000;
constexpr int kMaxOptions = 100000;
// A list box that holds more options than rows shows a bar this wide.
constexpr int kBarWidth = 10;
constexpr rgb_color kGrayText = {128, 128, 128, 0};
constexpr rgb_color kSelection = {51, 102, 204, 0};

// A fill of one colour, with a grey outline colour. Static: styles made
// while a document is attached come from its arena.
const Style* Fill(rgb_color c)
{
    auto make = [](rgb_color colour) {
        Style s;
        s.bgColor = colour;
        s.color = {118, 118, 118, 0};
        return s;
    };
    // Built on the first call and kept for the rest of the program, so the returned pointers stay
    // valid. A colour not listed here gets the last entry, white, through the fixed index below;
    // keep white there when adding one.
    static const Style kFills[] = {make(kSelection), make(kLightGray), make(kGray), make(kWhite)};
    for (const Style& s : kFills)
        if (s.bgColor == c)
            return &s;
    return &kFills[3];
}

// Blanks collapsed and trimmed, as an option's text is shown.
std::string Collapsed(const std::string& text)
{
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (IsBlank(c) || c == '\n' || c == '\r' || c == '\t' || c == '\f') {
            // A run of blanks is only remembered here and written when a further character
            // follows. Leading blanks find out empty and trailing ones are never written, so "  a
            // b " gives "a b".
            blank = !out.empty();
            continue;
        }
        if (blank)
            out.push_back(' ');
        blank = false;
        out.push_back(c);
    }
    return out;
}

// Tag kinds are compared by the address of their TagInfo, so info has to come from TagInfo::Find.
// An element without a tag matches nothing.
bool IsTag(const DocElem* e, const TagInfo* info, bool closing)
{
    const TagDocElem* t = const_cast<DocElem*>(e)->AsTagDocElem();
    return t != nullptr && t->tag != nullptr && t->tag->info == info && t->tag->closing == closing;
}

}   // namespace

SELECT_DocElem::SELECT_DocElem(Tag* t, TagAttr* a) : TagDocElem(t, a) {}

SELECT_DocElem::~SELECT_DocElem() = default;

void SELECT_DocElem::RelationSet(DrawingSurface* surface, Document* document)
{
    // A closed SELECT has its options as children; one left open has them as later siblings. The
    // children must be read before firstChild is cleared, and hidden keeps the way to them through
    // Hides().
    if (firstChild != nullptr) {
        ReadOptions(firstChild, false);
        // The options are the control's now: their text leaves the flow.
        hidden = firstChild;
        firstChild = nullptr;
    } else {
        ReadOptions(next, true);
    }
    TagDocElem::RelationSet(surface, document);
    JoinForm(this);
}

void SELECT_DocElem::ReadOptions(DocElem* first, bool siblings)
{
    static const TagInfo* const kOption = TagInfo::Find("OPTION");
    static const TagInfo* const kGroup = TagInfo::Find("OPTGROUP");
    // Starting from an empty list keeps a second reading from doubling the options.
    options.clear();
    bool groupDisabled = false;
    bool inGroup = false;
    // An option closed by the next one (no </OPTION>) has no children: the
    // text after it, up to the next tag of the list, is its text.
    std::string* collecting = nullptr;
    bool blank = false;
    // Ends the option whose text is being gathered. That option is still options.back(), because
    // take calls this before it adds anything. A label from LABEL and a value from VALUE are kept;
    // the gathered text fills only what is lacking.
    auto finish = [&]() {
        if (collecting != nullptr && options.back().label.empty())
            options.back().label = Collapsed(*collecting);
        if (collecting != nullptr && !options.back().hasValue)
            options.back().value = Collapsed(*collecting);
        collecting = nullptr;
    };
    std::string pending;
    // Handles one element of the content. Text counts only while an option is gathering it, and
    // tags other than OPTION and OPTGROUP are passed over without ending that, so text inside them
    // still joins the label.
    auto take = [&](DocElem* e) {
        if (e->IsTextRun()) {
            auto* run = static_cast<StrDocElem*>(e);
            if (collecting != nullptr) {
                // The blank goes in before the next run, not after this one, so "New" followed by
                // a blank and "York" gives "New York" with nothing trailing.
                if (blank && !collecting->empty())
                    collecting->push_back(' ');
                *collecting += run->text != nullptr ? run->text : "";
                blank = run->spaceAfter;
            }
            return;
        }
        TagDocElem* t = e->AsTagDocElem();
        if (t == nullptr || t->tag == nullptr || (t->tag->info != kOption && t->tag->info != kGroup))
            return;
        // Comes before the limit test, so the last option accepted still gets its text. A closing
        // OPTION tag matches none of the branches below and has its whole effect here.
        finish();
        if (options.size() >= size_t(kMaxOptions))
            return;
        if (IsTag(e, kGroup, false)) {
            // A heading takes a place in options like a choice does, so an index is also a row
            // number. Code that chooses has to test heading.
            Option heading;
            const char* label = FindAttr(t->attrs, "LABEL").Value();
            heading.label = Collapsed(label != nullptr ? label : "");
            heading.heading = true;
            groupDisabled = FindAttr(t->attrs, "DISABLED").attr != nullptr;
            inGroup = true;
            options.push_back(heading);
        } else if (IsTag(e, kGroup, true)) {
            // Only a closing tag leaves the group. An opening OPTGROUP met inside another simply
            // replaces its disabled state.
            groupDisabled = inGroup = false;
        } else if (IsTag(e, kOption, false)) {
            Option o;
            const DocElem* content = t->firstChild != nullptr ? t->firstChild.get() : t->Hides();
            std::string text = Collapsed(content != nullptr ? ContentText(content, false) : "");
            const char* label = FindAttr(t->attrs, "LABEL").Value();
            const char* v = FindAttr(t->attrs, "VALUE").Value();
            // An empty LABEL falls back to the text, whereas an empty VALUE is kept as an empty
            // value.
            o.label = label != nullptr && label[0] != '\0' ? Collapsed(label) : text;
            // VALUE as written, else the option's text.
            o.hasValue = v != nullptr;
            o.value = v != nullptr ? v : text;
            o.selected = o.firstSelected = FindAttr(t->attrs, "SELECTED").attr != nullptr;
            o.disabled = groupDisabled || FindAttr(t->attrs, "DISABLED").attr != nullptr;
            o.inGroup = inGroup;
            options.push_back(o);
            if (content == nullptr) {
                // The text is gathered in pending and not in the option itself, since a pointer
                // into options would dangle once the vector grows.
                pending.clear();
                collecting = &pending;
                blank = false;
            }
        }
    };
    if (siblings) {
        // The options after a SELECT left open, up to the first element
        // that is neither text, an option nor a closing tag.
        for (DocElem* e = first; e != nullptr; e = e->next) {
            TagDocElem* t = e->AsTagDocElem();
            if (!e->IsTextRun()
                && (t == nullptr || t->tag == nullptr
                    || (t->tag->info != kOption && t->tag->info != kGroup && !t->tag->closing)))
                break;
            take(e);
        }
        finish();
        return;
    }
    DocWalker walker(first);
    while (DocElem* e = walker.Next()) {
        walker.Feed(e);
        take(e);
    }
    // The last option has no later tag to end it.
    finish();
}

// Reads the attributes, settles which options are chosen and measures the control. It creates
// controlStyle, which the drawing methods dereference, so it must run before them. Without a
// surface the text measures stay 0.
void SELECT_DocElem::geometry(DrawingSurface* surface)
{
    ReadCommonAttributes(attrs);
    multiple = FindAttr(attrs, "MULTIPLE").attr != nullptr;
    FoundAttr sizeAttr = FindAttr(attrs, "SIZE");
    int size = 0;
    if (sizeAttr.attr != nullptr && !sizeAttr.bare)
        sizeAttr.attr->ReadSize("SIZE", &size);
    // A missing or bare SIZE leaves 0, which here means that no size was given.
    size = std::max(0, std::min(size, kMaxRows));
    listBox = multiple || size > 1;
    // MULTIPLE alone gives 4 rows, SIZE 5 gives 5, and MULTIPLE with SIZE 1 is a list box of one
    // row. A drop-down counts as 1.
    rows = listBox ? (size > 0 ? size : (multiple ? 4 : 1)) : 1;

    // The choice a page gives: a drop-down shows one option, its last
    // SELECTED or else the first that can be chosen; a single list box
    // keeps only its last SELECTED.
    if (!multiple) {
        // A disabled option marked SELECTED counts here, so a drop-down can show an option that
        // AppendEntries will not submit.
        int last = -1;
        for (size_t i = 0; i < options.size(); i++)
            if (options[i].selected)
                last = int(i);
        for (Option& o : options)
            o.selected = false;
        // Step gives -1 back when no option can be chosen, and the drop-down then shows an empty
        // box.
        if (last < 0 && !listBox)
            last = Step(-1, 1);
        if (last >= 0 && !options[size_t(last)].heading)
            options[size_t(last)].selected = true;
        for (Option& o : options)
            o.firstSelected = o.selected;
    }
    current = anchorRow = Chosen();

    const Style* base = style != nullptr ? style.get() : StyleMgr::DefaultStyleMgr;
    // A copy, so the control's colours do not alter the style of the element.
    controlStyle.reset(base->clone(id));
    controlStyle->color = disabled ? kGrayText : kBlack;
    controlStyle->bgColor = kWhite;
    int widest = 0;
    textHeight = 0;
    int average = 0;
    if (surface != nullptr) {
        int ignored = 0;
        // The height is taken from an empty string, so it does not depend on there being options.
        surface->StringDim("", controlStyle.get(), &ignored, &textHeight);
        average = surface->AverageCharWidth(controlStyle.get());
        for (const Option& o : options) {
            int tw = 0;
            int th = 0;
            surface->StringDim(o.label.c_str(), controlStyle.get(), &tw, &th);
            // Holds one very long label to 10000 pixels, which also bounds the sums below.
            widest = std::max(widest, std::min(tw, 10000));
        }
    }
    indent = 2 * average;
    bool groups = false;
    for (const Option& o : options)
        groups = groups || o.inGroup;
    // The widest label may be an indented one, so room for the indent is added whenever there is a
    // group.
    if (groups)
        widest += indent;
    // One pixel above and one below the text; DrawRows starts the text at ry + 1.
    rowHeight = textHeight + 2;
    arrowWidth = textHeight + 4;
    // With a text height of 16 and a widest label of 100, a list box of 4 rows is 4 * 18 + 4 = 76
    // high and 108 wide, or 118 with the bar. A drop-down is 16 + 6 = 22 high and 108 + 20 = 128
    // wide.
    if (listBox) {
        bool bar = int(options.size()) > rows;
        w = widest + 2 * (kBevel + kPadX) + (bar ? kBarWidth : 0);
        h = rows * rowHeight + 2 * kBevel;
    } else {
        w = widest + 2 * (kBevel + kPadX) + arrowWidth;
        h = textHeight + 2 * (kBevel + 1);
    }
    w = std::max(w, 2 * (kBevel + kPadX) + arrowWidth);
    minWidth = w;
    listWidth = std::max(w, widest + 2 * (kPadX + 1));
}

// Uses the pen position at which draw puts the chosen label, counted from the control's top, so
// text beside the control lines up with it. The 3 is the surface's pen offset, as in
// StrDocElem::Baseline.
int SELECT_DocElem::Baseline() const { return TextPen(kBevel + 1, textHeight) - 3; }

int SELECT_DocElem::Chosen() const
{
    for (size_t i = 0; i < options.size(); i++)
        if (options[i].selected)
            return int(i);
    return -1;
}

// The start itself is not tested, so -1 and the option count work as starts outside the list. With
// a heading at 0, a disabled option at 1 and a plain one at 2, Step(-1, 1) is 2 and Step(2, -1) is
// 2 again, which callers read as no move.
int SELECT_DocElem::Step(int i, int step) const
{
    int n = int(options.size());
    for (int j = i + step; j >= 0 && j < n; j += step)
        if (!options[size_t(j)].heading && !options[size_t(j)].disabled)
            return j;
    return i;
}

void SELECT_DocElem::ChooseOnly(int i)
{
    // A row that cannot be chosen leaves the old choice and current as they were, so callers may
    // pass an unchecked index. anchorRow is left to the caller.
    if (i < 0 || size_t(i) >= options.size() || options[size_t(i)].heading || options[size_t(i)].disabled)
        return;
    for (Option& o : options)
        o.selected = false;
    options[size_t(i)].selected = true;
    current = i;
}

void SELECT_DocElem::ChooseRange(int from, int to)
{
    // Without an anchor the range is the one row. The range replaces the whole choice: from 5 to 2
    // selects 2 to 5, less headings and disabled options, and clears the rest.
    if (from < 0)
        from = to;
    if (from > to)
        std::swap(from, to);
    for (size_t i = 0; i < options.size(); i++) {
        Option& o = options[i];
        o.selected = int(i) >= from && int(i) <= to && !o.heading && !o.disabled;
    }
}

void SELECT_DocElem::ShowRow(int i, int shown, int* first) const
{
    if (i < 0)
        return;
    // Scrolls no further than needed. With 4 rows shown from 0, row 6 moves *first to 3, showing 3
    // to 6. The last line stops the view at the end of the list, or at 0 when all options fit.
    if (i < *first)
        *first = i;
    else if (i >= *first + shown)
        *first = i - shown + 1;
    *first = std::max(0, std::min(*first, std::max(0, int(options.size()) - shown)));
}

void SELECT_DocElem::ListBox(int* lx, int* ly, int* lw, int* lh) const
{
    // An empty list still gets the height of one row. The 2 added below is the outline, one pixel
    // at the top and one at the bottom.
    int shown = std::min(int(options.size()), kOpenRows);
    *lx = x;
    *ly = y + h;
    *lw = listWidth;
    *lh = std::max(1, shown) * rowHeight + 2;
}

void SELECT_DocElem::DrawRows(DrawingSurface* surface, int left, int rowTop, int width, int first, int shown, bool overlay)
{
    for (int r = 0; r < shown && size_t(first + r) < options.size(); r++) {
        const Option& o = options[size_t(first + r)];
        int ry = rowTop + r * rowHeight;
        // An open list lights the row the pointer or keys would choose, as nothing is chosen until
        // it closes. A list box lights every selected row.
        bool lit = overlay ? first + r == current : o.selected;
        Style text(*controlStyle);
        if (lit) {
            surface->DrawBorder3D(left, ry, width, rowHeight, Fill(kSelection), 0, DrawingSurface::kSunken);
            text.color = kWhite;
        } else if (o.disabled || o.heading || disabled) {
            text.color = kGrayText;
        }
        if (o.heading)
            text.face |= kFaceBold;
        int tx = left + kPadX + (o.inGroup ? indent : 0);
        surface->DrawString(tx, TextPen(ry + 1, textHeight), width - kPadX, o.label.c_str(), &text);
        // In a list box the current row can differ from the selected ones, after Ctrl with an
        // arrow for instance, so it gets a frame of its own.
        if (!overlay && focused && first + r == current)
            surface->DrawRect(left, ry, width, rowHeight, controlStyle.get(), 1);
    }
}

void SELECT_DocElem::draw(DrawingSurface* surface, bool refresh)
{
    if (surface != nullptr) {
        const Style* look = controlStyle.get();
        if (listBox) {
            surface->DrawBorder3D(x, y, w, h, look, kBevel, DrawingSurface::kSunken);
            // The same test as in geometry and Click; all three must agree on whether the bar
            // takes its width from the rows.
            bool bar = int(options.size()) > rows;
            int inner = w - 2 * kBevel - (bar ? kBarWidth : 0);
            DrawRows(surface, x + kBevel, y + kBevel, inner, top, rows, false);
            if (bar) {
                // The bar's thumb: the part of the list shown.
                int trackX = x + w - kBevel - kBarWidth;
                int trackH = h - 2 * kBevel;
                surface->DrawBorder3D(trackX, y + kBevel, kBarWidth, trackH, Fill(kLightGray), 0,
                    DrawingSurface::kSunken);
                int n = int(options.size());
                // A bar means n is above rows. With a track of 72, 4 rows and 12 options the thumb
                // is 24 high, and at the last top, 8, it starts at (72 - 24) * 8 / 8 = 48, ending
                // level with the track. Click repeats this sum.
                int thumbH = std::max(6, trackH * rows / n);
                int thumbY = y + kBevel + (trackH - thumbH) * top / std::max(1, n - rows);
                surface->DrawBorder3D(trackX + 1, thumbY, kBarWidth - 2, thumbH, Fill(kGray), 1,
                    DrawingSurface::kRaised);
            }
        } else {
            Style face(*look);
            face.bgColor = disabled ? kLightGray : kWhite;
            surface->DrawBorder3D(x, y, w, h, &face, kBevel, DrawingSurface::kSunken);
            int chosen = Chosen();
            if (chosen >= 0)
                surface->DrawString(x + kBevel + kPadX, TextPen(y + kBevel + 1, textHeight),
                    w - 2 * (kBevel + kPadX) - arrowWidth, options[size_t(chosen)].label.c_str(), look);
            // The arrow's button, and a chevron pointing down in it.
            int ax = x + w - kBevel - arrowWidth;
            surface->DrawBorder3D(ax, y + kBevel, arrowWidth, h - 2 * kBevel, Fill(kGray), 1, DrawingSurface::kRaised);
            int cx = ax + arrowWidth / 2;
            int cy = y + h / 2;
            // An arrow width of 20 gives d = 4: two strokes, from 4 pixels left and right of the
            // centre and 2 above it, meet 2 below it.
            int d = std::max(2, arrowWidth / 5);
            Style ink;
            ink.color = disabled ? kGrayText : kBlack;
            surface->DrawLine(cx - d, cy - d / 2, cx, cy + d / 2, &ink, 2);
            surface->DrawLine(cx, cy + d / 2, cx + d, cy - d / 2, &ink, 2);
        }
        if (focused)
            DrawFocusRing(surface, x, y, w, h);
    }
    TagDocElem::draw(surface, refresh);
}

void SELECT_DocElem::DrawOverlay(DrawingSurface* surface)
{
    if (!open || surface == nullptr)
        return;
    int lx, ly, lw, lh;
    ListBox(&lx, &ly, &lw, &lh);
    surface->DrawBorder3D(lx, ly, lw, lh, controlStyle.get(), 0, DrawingSurface::kSunken);
    // Fill(kWhite) serves here for its grey outline colour. The rows start one pixel inside it.
    surface->DrawRect(lx, ly, lw, lh, Fill(kWhite), 1);
    DrawRows(surface, lx + 1, ly + 1, lw - 2, openTop, std::min(int(options.size()), kOpenRows), true);
}

// Takes document pixels, as ListBox gives them, while Click measures from the control's own
// corner. The right and bottom edges lie outside.
bool SELECT_DocElem::OverlayContains(int px, int py) const
{
    if (!open)
        return false;
    int lx, ly, lw, lh;
    ListBox(&lx, &ly, &lw, &lh);
    return px >= lx && px < lx + lw && py >= ly && py < ly + lh;
}

FormControl::Reaction SELECT_DocElem::OverlayClick(int px, int py)
{
    if (!OverlayContains(px, py))
        return Reaction::kNone;
    int lx, ly, lw, lh;
    ListBox(&lx, &ly, &lw, &lh);
    // The 1 is the outline. With the list at 100, rows of 18 and openTop 3, a click at 140 gives 3
    // + 39 / 18 = 5.
    int row = openTop + std::max(0, (py - ly - 1)) / std::max(1, rowHeight);
    if (size_t(row) >= options.size() || options[size_t(row)].heading || options[size_t(row)].disabled)
        return Reaction::kNone;   // the list stays open
    ChooseOnly(row);
    open = false;
    return Reaction::kRedraw;
}

void SELECT_DocElem::SetFocused(bool on)
{
    // Closing this way drops the highlighted row; the selected option stays as it was.
    if (!on)
        open = false;
    FormControl::SetFocused(on);
}

FormControl::Reaction SELECT_DocElem::Click(int px, int py, unsigned modifiers)
{
    if (disabled)
        return Reaction::kNone;
    if (!listBox) {
        open = !open;
        if (open) {
            // Opening highlights the chosen option, or the first that can be chosen. openTop
            // restarts from 0, so the view does not depend on an earlier opening.
            current = Chosen() >= 0 ? Chosen() : Step(-1, 1);
            openTop = 0;
            ShowRow(current, kOpenRows, &openTop);
        }
        return Reaction::kRedraw;
    }
    bool bar = int(options.size()) > rows;
    if (bar && px >= w - kBevel - kBarWidth) {
        // On the bar: a page up or down, on the side of the thumb clicked.
        int trackH = h - 2 * kBevel;
        int n = int(options.size());
        int thumbY = (trackH - std::max(6, trackH * rows / n)) * top / std::max(1, n - rows);
        // Anything from the thumb's top edge downwards pages down. With 12 options and 4 rows, top
        // goes from 6 to 10 and is then held to 8. Neither the choice nor current moves.
        top += py - kBevel < thumbY ? -rows : rows;
        top = std::max(0, std::min(top, n - rows));
        return Reaction::kRedraw;
    }
    // A click on the upper bevel counts as the first row shown.
    int row = top + std::max(0, py - kBevel) / std::max(1, rowHeight);
    if (size_t(row) >= options.size() || options[size_t(row)].heading || options[size_t(row)].disabled)
        return Reaction::kNone;
    // Ctrl is tested before Shift, so both together toggle. A Shift click leaves anchorRow alone,
    // and the next one stretches or shrinks the range from the same row.
    if (multiple && (modifiers & kKeyControl) != 0) {
        options[size_t(row)].selected = !options[size_t(row)].selected;
        current = anchorRow = row;
    } else if (multiple && (modifiers & kKeyShift) != 0) {
        ChooseRange(anchorRow, row);
        current = row;
    } else {
        ChooseOnly(row);
        anchorRow = row;
    }
    return Reaction::kRedraw;
}

// A closed drop-down leaves the page keys, Return and Escape to others, and text with Ctrl or Alt
// is never taken. The disabled state is not looked at here; Key tests it first.
bool SELECT_DocElem::TakesKey(PageKey key, unsigned modifiers) const
{
    switch (key) {
    case PageKey::kUp:
    case PageKey::kDown:
    case PageKey::kHome:
    case PageKey::kEnd:
        return true;
    case PageKey::kPageUp:
    case PageKey::kPageDown:
        return open || listBox;
    case PageKey::kText: return (modifiers & (kKeyControl | kKeyAlt)) == 0;
    case PageKey::kReturn:
    case PageKey::kEscape:
        return open;
    default:
        return false;
    }
}

int SELECT_DocElem::Find(const char* text) const
{
    // A leading blank is refused, because Space opens, toggles or chooses.
    if (text == nullptr || text[0] == '\0' || text[0] == ' ')
        return -1;
    int n = int(options.size());
    int from = current;
    for (int k = 1; k <= n; k++) {
        // Starts after current and wraps round to it last: with 5 options and current 3 the order
        // is 4, 0, 1, 2, 3. Repeating a letter thus walks through its matches. From -1 the search
        // begins at 0.
        int i = ((from < 0 ? -1 : from) + k) % n;
        const Option& o = options[size_t(i)];
        if (!o.heading && !o.disabled && strncasecmp(o.label.c_str(), text, std::strlen(text)) == 0)
            return i;
    }
    return -1;
}

FormControl::Reaction SELECT_DocElem::Key(PageKey key, const char* text, unsigned modifiers, DrawingSurface*,
    std::string*, bool* taken)
{
    *taken = !disabled && TakesKey(key, modifiers);
    if (!*taken)
        return Reaction::kNone;
    const bool space = key == PageKey::kText && text != nullptr && std::strcmp(text, " ") == 0;
    const int page = listBox ? rows : kOpenRows;
    // Works out where a key leads without moving anything. A page counts options that can be
    // chosen, so headings do not use up steps, and it stops at the last one reached.
    auto target = [&](int from) {
        switch (key) {
        case PageKey::kUp: return Step(from, -1);
        case PageKey::kDown: return Step(from, 1);
        case PageKey::kHome: return Step(-1, 1);
        case PageKey::kEnd: return Step(int(options.size()), -1);
        case PageKey::kPageUp: {
            int i = from;
            for (int k = 0; k < page; k++)
                i = Step(i, -1);
            return i;
        }
        case PageKey::kPageDown: {
            int i = from;
            for (int k = 0; k < page; k++)
                i = Step(i, 1);
            return i;
        }
        default: return from;
        }
    };
    if (!listBox && !open) {
        // For a drop-down Click ignores the position, so this only opens the list.
        if (space || ((key == PageKey::kDown || key == PageKey::kUp) && (modifiers & kKeyAlt) != 0))
            return Click(0, 0, 0);
        // With the list closed, keys change the choice at once; with it open they move only the
        // highlight, until Return, Space or a click confirms it.
        int to = key == PageKey::kText ? Find(text) : target(Chosen());
        if (to < 0 || to == Chosen())
            return Reaction::kNone;
        ChooseOnly(to);
        return Reaction::kRedraw;
    }
    if (open) {
        if (key == PageKey::kEscape || ((key == PageKey::kUp || key == PageKey::kDown) && (modifiers & kKeyAlt) != 0)) {
            open = false;
            return Reaction::kRedraw;
        }
        if (key == PageKey::kReturn || space) {
            ChooseOnly(current);
            open = false;
            return Reaction::kRedraw;
        }
        int to = key == PageKey::kText ? Find(text) : target(current);
        if (to < 0 || to == current)
            return Reaction::kNone;
        current = to;
        ShowRow(current, kOpenRows, &openTop);
        return Reaction::kRedraw;
    }
    // A list box.
    if (space) {
        if (current < 0)
            current = Step(-1, 1);
        // Still negative after Step means that nothing can be chosen.
        if (current < 0 || options.empty())
            return Reaction::kNone;
        if (multiple)
            options[size_t(current)].selected = !options[size_t(current)].selected;
        else
            ChooseOnly(current);
        anchorRow = current;
        return Reaction::kRedraw;
    }
    int to = key == PageKey::kText ? Find(text) : target(current);
    // A typed letter goes on even when its match is the current row, since after a move with Ctrl
    // that row may not be selected.
    if (to < 0 || (to == current && key != PageKey::kText))
        return Reaction::kNone;
    if (multiple && (modifiers & kKeyShift) != 0) {
        ChooseRange(anchorRow, to);
        current = to;
    } else if (multiple && (modifiers & kKeyControl) != 0) {
        current = to;   // moves without changing the choice; Space adds it
    } else {
        ChooseOnly(to);
        anchorRow = to;
    }
    ShowRow(current, rows, &top);
    return Reaction::kRedraw;
}

void SELECT_DocElem::AppendEntries(std::vector<FormEntry>* entries, const FormControl*) const
{
    if (disabled || name.empty())
        return;
    for (const Option& o : options) {
        // A chosen but disabled option sends nothing. Several chosen ones repeat the name: "c"
        // with values 1 and 2 gives c=1 and c=2.
        if (!o.selected || o.disabled || o.heading)
            continue;
        KnownOutput(KnownStream::kOut, "querying SELECT state=set <<%s=%s>>\n", name.c_str(), o.value.c_str());
        FormEntry e;
        e.name = name;
        e.value = o.value;
        entries->push_back(std::move(e));
    }
}

bool SELECT_DocElem::ValueMissing() const
{
    if (!required || disabled)
        return false;
    // A chosen option with an empty value does not satisfy required, so a first entry such as
    // "Choose one" with VALUE="" still counts as missing.
    for (const Option& o : options)
        if (o.selected && !o.disabled && !o.value.empty())
            return false;
    return true;
}

void SELECT_DocElem::Reset()
{
    // Brings back the flags without reading the markup again, then puts the keys' row and the
    // scroll position in line with them.
    for (Option& o : options)
        o.selected = o.firstSelected;
    current = anchorRow = Chosen();
    top = 0;
    open = false;
}

ControlState SELECT_DocElem::State() const
{
    ControlState s = FormControl::State();
    // One flag for each option, headings too, because Restore matches them by index.
    for (const Option& o : options)
        s.chosen.push_back(o.selected);
    return s;
}

void SELECT_DocElem::Restore(const ControlState& s)
{
    // Flags from a list of another length cannot be matched by index, so the present choice
    // stands. The options must therefore have been read before this is called.
    if (s.chosen.size() != options.size())
        return;
    for (size_t i = 0; i < options.size(); i++)
        options[i].selected = s.chosen[i] && !options[i].heading;
    current = anchorRow = Chosen();
}
