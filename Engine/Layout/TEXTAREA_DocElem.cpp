/*
 * Implements a multi-line text field: its text, wrapping, caret, selection, scrolling and drawing.
 * The caret and the anchor are byte offsets into value, and the selection is what lies between
 * them. Rows turns value into a list of row starts, which RowOf, RowEnd, OffsetAt and
 * KeepCaretShown read as it stands, so Rows has to be called before them whenever the text or the
 * width may have changed. Drawing, caret placement and key handling each do so. An edit, a reset
 * or a restore calls Changed after altering value.
 */
#include "Engine/Layout/TEXTAREA_DocElem.h"

#include "Engine/Html/TagAttr.h"
#include "Engine/Layout/AttrLookup.h"
#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Layout/FieldEditor.h"
#include "Engine/Layout/FieldKeys.h"
#include "Engine/Layout/Style.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kDefaultRows = 2;
constexpr int kDefaultCols = 20;
constexpr int kMaxRows = 1000;
constexpr int kMaxCols = 1000;
constexpr rgb_color kGrayText = {128, 128, 128, 0};

const Style* SelectionFill()
{
    // Built on first use and then shared; draw passes it with a bevel of 0 to get a plain filled
    // box.
    static const Style kFill = [] {
        Style s;
        s.bgColor = {51, 102, 204, 0};
        return s;
    }();
    return &kFill;
}

const Style* BarFill(bool thumb)
{
    static const Style kTrack = [] {
        Style s;
        s.bgColor = kLightGray;
        return s;
    }();
    static const Style kThumb = [] {
        Style s;
        s.bgColor = kGray;
        return s;
    }();
    return thumb ? &kThumb : &kTrack;
}

// A missing, bare, unreadable, zero or negative value gives the fallback, and a larger one is cut
// to the limit: ROWS=5000 gives 1000. The fallback itself is returned as it is.
int IntAttr(const TagAttr* attrs, const char* name, int fallback, int limit)
{
    FoundAttr found = FindAttr(attrs, name);
    int value = fallback;
    if (found.attr != nullptr && !found.bare && found.attr->ReadSize(name, &value) && value > 0)
        return std::min(value, limit);
    return fallback;
}

}   // namespace

TEXTAREA_DocElem::TEXTAREA_DocElem(Tag* t, TagAttr* a) : TagDocElem(t, a) {}

TEXTAREA_DocElem::~TEXTAREA_DocElem() = default;

void TEXTAREA_DocElem::RelationSet(DrawingSurface* surface, Document* document)
{
    // The text must be collected before geometry runs, which copies value to firstValue. The
    // elements go to hidden before firstChild is cleared, so they stay referenced though the flow
    // no longer meets them.
    if (firstChild != nullptr) {
        // The text read (preformatted) is the field's; it leaves the flow.
        value = ContentText(firstChild, true);
        hidden = firstChild;
        firstChild = nullptr;
    }
    TagDocElem::RelationSet(surface, document);
    JoinForm(this);
}

void TEXTAREA_DocElem::geometry(DrawingSurface* surface)
{
    ReadCommonAttributes(attrs);
    const char* hint = FindAttr(attrs, "PLACEHOLDER").Value();
    placeholder = hint != nullptr ? hint : "";
    // The attribute reader names an attribute after the first known name
    // it begins: ROWS and COLS may arrive as ROWSPAN and COLSPAN.
    rows = IntAttr(attrs, "ROWS", IntAttr(attrs, "ROWSPAN", kDefaultRows, kMaxRows), kMaxRows);
    // The inner call supplies the outer one's fallback: with no COLS but a COLSPAN of 30 the field
    // gets 30 columns, and with neither it gets 20.
    int cols = IntAttr(attrs, "COLS", IntAttr(attrs, "COLSPAN", kDefaultCols, kMaxCols), kMaxCols);
    FoundAttr maxAttr = FindAttr(attrs, "MAXLENGTH");
    if (maxAttr.attr != nullptr && !maxAttr.bare) {
        int limit = -1;
        // Zero is a real limit and is kept; a negative or unreadable one leaves maxLength as it
        // was.
        if (maxAttr.attr->ReadSize("MAXLENGTH", &limit) && limit >= 0)
            maxLength = limit;
    }
    const Style* base = style != nullptr ? style.get() : StyleMgr::DefaultStyleMgr;
    // The field changes a clone, because the element's style may be shared with others.
    controlStyle.reset(base->clone(id));
    controlStyle->fixed = true;
    controlStyle->color = disabled ? kGrayText : kBlack;
    controlStyle->bgColor = disabled ? kLightGray : kWhite;
    int average = 0;
    lineHeight = 0;
    if (surface != nullptr) {
        int ignored = 0;
        // Only the line height is wanted, so an empty string is measured. Without a surface both
        // measures stay 0.
        surface->StringDim("", controlStyle.get(), &ignored, &lineHeight);
        average = surface->AverageCharWidth(controlStyle.get());
    }
    // The bar's width is always set aside, so the text does not wrap anew when the bar appears.
    // TextRoom takes the same parts off again: 20 columns of 8 pixels leave 160 for text.
    w = minWidth = cols * average + 2 * (kBevel + kPadX) + kBarWidth;
    h = rows * lineHeight + 2 * (kBevel + kPadY);
    caret = anchor = 0;
    // What Reset goes back to.
    firstValue = value;
    Changed();
}

int TEXTAREA_DocElem::Baseline() const { return TextPen(kBevel + kPadY, lineHeight) - 3; }

int TEXTAREA_DocElem::TextRoom() const { return std::max(1, w - 2 * (kBevel + kPadX) - kBarWidth); }

// Measures the bytes from from up to, not including, to. An empty or reversed range, or no
// surface, gives 0.
int TEXTAREA_DocElem::Width(DrawingSurface* surface, size_t from, size_t to) const
{
    if (surface == nullptr || to <= from)
        return 0;
    int width = 0;
    int height = 0;
    surface->StringDim(value.substr(from, to - from).c_str(), controlStyle.get(), &width, &height);
    return width;
}

// Returns the byte offset at which each displayed row starts, wrapping again only when the
// revision or the room differs from the last time. Without a surface nothing can be measured and
// the earlier rows are returned.
const std::vector<size_t>& TEXTAREA_DocElem::Rows(DrawingSurface* surface)
{
    const int room = TextRoom();
    if (surface == nullptr || (wrappedRevision == revision && wrappedRoom == room))
        return rowStarts;
    wrappedRevision = revision;
    wrappedRoom = room;
    // The first row exists even for empty text, so the caret has a row to stand on.
    rowStarts.assign(1, 0);
    const size_t n = value.size();
    for (size_t i = 0; i < n;) {
        size_t lineEnd = value.find('\n', i);
        if (lineEnd == std::string::npos)
            lineEnd = n;
        // Words (with the blanks after them) go on a row while they fit; a
        // word wider than a row is broken between characters.
        size_t rowStart = i;
        int used = 0;
        for (size_t pos = i; pos < lineEnd;) {
            size_t wordEnd = pos;
            while (wordEnd < lineEnd && value[wordEnd] != ' ')
                wordEnd++;
            size_t segEnd = wordEnd;
            while (segEnd < lineEnd && value[segEnd] == ' ')
                segEnd++;
            int wordWidth = Width(surface, pos, wordEnd);
            // The second condition avoids an empty row when the word already starts one. With 10
            // pixels a character and room for 100, "hello world" uses 60 up to the "w"; 50 more do
            // not fit, so a row starts at offset 6.
            if (used + wordWidth > room && pos > rowStart) {
                rowStarts.push_back(pos);
                rowStart = pos;
                used = 0;
            }
            if (wordWidth > room) {
                for (size_t c = pos; c < wordEnd;) {
                    size_t next = FieldEditor::NextChar(value, c);
                    int cw = Width(surface, c, next);
                    // A row takes at least one character however narrow the field is, so no empty
                    // rows arise here.
                    if (used + cw > room && c > rowStart) {
                        rowStarts.push_back(c);
                        rowStart = c;
                        used = 0;
                    }
                    used += cw;
                    c = next;
                }
            } else {
                used += wordWidth;
            }
            // Blanks count towards the row but never start a new one; they may run past the right
            // edge.
            used += Width(surface, wordEnd, segEnd);
            pos = segEnd;
        }
        // A line feed opens a row even at the very end: "ab\n" gives the starts 0 and 3, the
        // second row being empty.
        if (lineEnd < n)
            rowStarts.push_back(lineEnd + 1);
        i = lineEnd + 1;
    }
    return rowStarts;
}

// Finds the last row starting at or before the offset: with starts 0 and 6, offset 5 is in row 0
// and offset 6 in row 1. An empty list gives -1, which callers raise to 0.
int TEXTAREA_DocElem::RowOf(size_t offset) const
{
    auto it = std::upper_bound(rowStarts.begin(), rowStarts.end(), offset);
    return int(it - rowStarts.begin()) - 1;
}

size_t TEXTAREA_DocElem::RowEnd(size_t r) const
{
    size_t start = rowStarts[r];
    size_t end = r + 1 < rowStarts.size() ? rowStarts[r + 1] : value.size();
    // The line feed is not part of the row's visible text: in "ab\ncd" row 0 ends at 2, though row
    // 1 starts at 3. A row ended by wrapping ends where the next one starts.
    if (end > start && end <= value.size() && value[end - 1] == '\n')
        end--;
    return end;
}

// Gives the character boundary nearest to px, measured from the row's left edge. Past the last
// character it gives the row's end.
size_t TEXTAREA_DocElem::OffsetAt(DrawingSurface* surface, size_t r, int px) const
{
    size_t start = rowStarts[r];
    size_t end = RowEnd(r);
    size_t at = start;
    int before = 0;
    for (size_t i = start; i < end;) {
        size_t next = FieldEditor::NextChar(value, i);
        int after = Width(surface, start, next);
        // Compares with the middle of the character: for one from 0 to 10 the limit is 5, so px 4
        // stays before it and px 5 goes after it.
        if (px < (before + after + 1) / 2)
            break;
        at = next;
        before = after;
        i = next;
    }
    return at;
}

// Scrolls just far enough: with 5 rows shown from row 0, a caret in row 7 makes row 3 the top one.
// The final clamp keeps the view from running past the last row after text was removed.
void TEXTAREA_DocElem::KeepCaretShown()
{
    int r = std::max(0, RowOf(caret));
    if (r < topRow)
        topRow = r;
    else if (r >= topRow + rows)
        topRow = r - rows + 1;
    int most = std::max(0, int(rowStarts.size()) - rows);
    topRow = std::max(0, std::min(topRow, most));
}

void TEXTAREA_DocElem::draw(DrawingSurface* surface, bool refresh)
{
    if (surface != nullptr) {
        const Style* look = controlStyle.get();
        surface->DrawBorder3D(x, y, w, h, look, kBevel, DrawingSurface::kSunken);
        const std::vector<size_t>& starts = Rows(surface);
        const int left = x + kBevel + kPadX;
        const int top = y + kBevel + kPadY;
        const int room = TextRoom();
        if (value.empty() && !placeholder.empty()) {
            Style hint(*look);
            hint.color = kGrayText;
            surface->DrawString(left, TextPen(top, lineHeight), room, placeholder.c_str(), &hint);
        }
        // The text may have become shorter since the last scrolling, so the top row is limited
        // again before it is used as an index.
        topRow = std::max(0, std::min(topRow, std::max(0, int(starts.size()) - rows)));
        const size_t from = std::min(anchor, caret);
        const size_t to = std::max(anchor, caret);
        for (int i = 0; i < rows && size_t(topRow + i) < starts.size(); i++) {
            size_t r = size_t(topRow + i);
            size_t start = starts[r];
            size_t end = RowEnd(r);
            int ry = top + i * lineHeight;
            if (end > start)
                surface->DrawString(left, TextPen(ry, lineHeight), room, value.substr(start, end - start).c_str(), look);
            // Touching ends count as overlap here, so that an empty row inside the selection gets
            // its narrow strip; a width of 0 is dropped below.
            if (focused && from < to && from <= end && to >= start) {
                size_t a = std::max(from, start);
                size_t b = std::min(to, end);
                int sx = left + Width(surface, start, a);
                int sw = std::max(Width(surface, a, b), b < to ? 3 : 0);   // a selected line break shows
                if (sw > 0) {
                    surface->DrawBorder3D(sx, ry, sw, lineHeight, SelectionFill(), 0, DrawingSurface::kSunken);
                    // The fill has covered the text drawn above, so the selected part is drawn
                    // again in white.
                    Style selected(*look);
                    selected.color = kWhite;
                    if (b > a)
                        surface->DrawString(sx, TextPen(ry, lineHeight), sw, value.substr(a, b - a).c_str(), &selected);
                }
            }
        }
        if (focused) {
            int r = std::max(0, RowOf(caret));
            // A caret scrolled out of view is not drawn.
            if (r >= topRow && r < topRow + rows) {
                int cx = left + Width(surface, starts[size_t(r)], caret);
                surface->DrawRect(cx, top + (r - topRow) * lineHeight, 1, lineHeight, look, 0);
            }
            DrawFocusRing(surface, x, y, w, h);
        }
        if (int(starts.size()) > rows) {
            int trackX = x + w - kBevel - kBarWidth;
            int trackH = h - 2 * kBevel;
            int n = int(starts.size());
            surface->DrawBorder3D(trackX, y + kBevel, kBarWidth, trackH, BarFill(false), 0, DrawingSurface::kSunken);
            // With a track of 100, 5 of 20 rows shown give a thumb of 25; at the last top row, 15,
            // it starts at 75 and so ends with the track. Very long texts keep a thumb of 6
            // pixels.
            int thumbH = std::max(6, trackH * rows / n);
            int thumbY = y + kBevel + (trackH - thumbH) * topRow / std::max(1, n - rows);
            surface->DrawBorder3D(trackX + 1, thumbY, kBarWidth - 2, thumbH, BarFill(true), 1, DrawingSurface::kRaised);
        }
    }
    TagDocElem::draw(surface, refresh);
}

void TEXTAREA_DocElem::SetFocused(bool on)
{
    // Losing the focus drops the selection but leaves the caret where it is.
    if (!on)
        anchor = caret;
    goalX = -1;
    FormControl::SetFocused(on);
}

FormControl::Reaction TEXTAREA_DocElem::Click(int, int, unsigned)
{
    // Where the caret goes is PlaceCaret's: it needs the rows as drawn.
    return disabled ? Reaction::kNone : Reaction::kRedraw;
}

// px and py count from the field's own corner. With extend the anchor stays, so the selection
// grows or shrinks to the new caret.
void TEXTAREA_DocElem::PlaceCaret(DrawingSurface* surface, int px, int py, bool extend)
{
    const std::vector<size_t>& starts = Rows(surface);
    // Rows are counted from the top one shown: 40 pixels into the text with lines of 16 is 2 rows
    // below topRow. A line height of 0 must not be divided by.
    int r = topRow + std::max(0, py - kBevel - kPadY) / std::max(1, lineHeight);
    r = std::max(0, std::min(r, int(starts.size()) - 1));
    caret = OffsetAt(surface, size_t(r), px - kBevel - kPadX);
    if (!extend)
        anchor = caret;
    goalX = -1;
}

// Adds the vertical keys to those FieldKeys accepts; nothing is taken while Alt is held.
bool TEXTAREA_DocElem::TakesKey(PageKey key, unsigned modifiers) const
{
    if ((modifiers & kKeyAlt) != 0)
        return false;
    switch (key) {
    case PageKey::kUp:
    case PageKey::kDown:
    case PageKey::kPageUp:
    case PageKey::kPageDown:
        return true;
    default:
        return FieldKeys::Takes(key, modifiers);
    }
}

// Handles one key and asks for a redraw only if the text, caret or anchor changed. taken is set
// whenever the field claims the key, even if nothing changes, as for Return in a read-only field.
FormControl::Reaction TEXTAREA_DocElem::Key(PageKey key, const char* text, unsigned modifiers, DrawingSurface* surface,
    std::string* copied, bool* taken)
{
    *taken = !disabled && TakesKey(key, modifiers);
    if (!*taken)
        return Reaction::kNone;
    Rows(surface);
    // The editor works directly on the field's members, hence the copies below for comparing
    // afterwards.
    FieldEditor edit(&value, &caret, &anchor, true);
    const bool extend = (modifiers & kKeyShift) != 0;
    const size_t oldCaret = caret;
    const size_t oldAnchor = anchor;
    const std::string oldValue = value;
    bool vertical = false;
    switch (key) {
    case PageKey::kReturn:
        if (!readOnly)
            edit.Insert("\n", 1, maxLength);
        break;
    case PageKey::kUp:
    case PageKey::kDown:
    case PageKey::kPageUp:
    case PageKey::kPageDown: {
        vertical = true;
        int r = std::max(0, RowOf(caret));
        // The horizontal position is remembered from the first vertical move: going from 80 pixels
        // through a row only 30 wide, the caret returns to about 80 on the next long row.
        if (goalX < 0)
            goalX = Width(surface, rowStarts[size_t(r)], caret);
        int step = key == PageKey::kUp ? -1 : key == PageKey::kDown ? 1 : key == PageKey::kPageUp ? -rows : rows;
        int target = r + step;
        // Moving past the first or last row goes to the start or end of the text.
        if (target < 0)
            edit.MoveTo(0, extend);
        else if (size_t(target) >= rowStarts.size())
            edit.MoveTo(value.size(), extend);
        else
            edit.MoveTo(OffsetAt(surface, size_t(target), goalX), extend);
        break;
    }
    case PageKey::kHome:
    case PageKey::kEnd:
        // With Control the keys go to the ends of the whole text, otherwise to those of the
        // caret's row.
        if ((modifiers & kKeyControl) != 0) {
            key == PageKey::kHome ? edit.Home(extend) : edit.End(extend);
        } else {
            size_t r = size_t(std::max(0, RowOf(caret)));
            edit.MoveTo(key == PageKey::kHome ? rowStarts[r] : RowEnd(r), extend);
        }
        break;
    default: {
        FieldKeys::Rules rules;
        rules.maxLength = maxLength;
        rules.readOnly = readOnly;
        bool changed = false;
        FieldKeys::Apply(edit, key, text, modifiers, rules, copied, &changed);
        break;
    }
    }
    // Other keys choose a new column, so the remembered one is dropped.
    if (!vertical)
        goalX = -1;
    if (value != oldValue)
        Changed();
    // The row starts must match the edited text before KeepCaretShown looks up the caret in them.
    Rows(surface);
    KeepCaretShown();
    return value != oldValue || caret != oldCaret || anchor != oldAnchor ? Reaction::kRedraw : Reaction::kNone;
}

void TEXTAREA_DocElem::AppendEntries(std::vector<FormEntry>* entries, const FormControl*) const
{
    // A disabled or nameless field sends nothing; an empty one still sends its name.
    if (disabled || name.empty())
        return;
    FormEntry e;
    e.name = name;
    e.value = value;   // the line ends go as CR LF (FormBody)
    entries->push_back(std::move(e));
}

void TEXTAREA_DocElem::Reset()
{
    value = firstValue;
    // The old offsets could lie beyond the end of the restored text.
    caret = anchor = 0;
    topRow = 0;
    Changed();
}

ControlState TEXTAREA_DocElem::State() const
{
    ControlState s = FormControl::State();
    s.value = value;
    return s;
}

void TEXTAREA_DocElem::Restore(const ControlState& s)
{
    // firstValue is left alone, so a later Reset does not return to the restored text.
    value = s.value;
    caret = anchor = 0;
    topRow = 0;
    Changed();
}
