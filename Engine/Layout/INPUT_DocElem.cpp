/*
 * Lays out, draws and runs the controls of INPUT tags in one class that switches on kind. geometry
 * reads the attributes, settles kind and value, builds controlStyle and measures the box; drawing
 * and Baseline use those results, so it has to run before them. Clicks and keys change value,
 * activated, caret and anchor in place and answer with a Reaction telling the caller what is left
 * to do. Caret, anchor and scroll are byte offsets into value that have to lie on character
 * boundaries, since the text is cut there for measuring and drawing.
 */
#include "Engine/Layout/INPUT_DocElem.h"

#include "Engine/Base/Trace.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Layout/AttrLookup.h"
#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Layout/FORM_DocElem.h"
#include "Engine/Layout/FieldEditor.h"
#include "Engine/Layout/FieldKeys.h"
#include "Engine/Layout/Style.h"
#include "Engine/Loading/Url.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// Sizes a page gives (WIDTH, HEIGHT, SIZE) are kept within these, so that
// positions and widths never overflow during layout.
constexpr int kMaxDimension = 10000;
constexpr int kMaxSize = 1000;
// Characters a text field shows without SIZE.
constexpr int kDefaultSize = 20;
// At most this many bytes of a field's text are measured around the
// caret: no field shows more, and a value of megabytes stays cheap to draw.
constexpr size_t kShownWindow = 1024;
// One bullet (U+2022) per character of a password.
constexpr char kBullet[] = "\xE2\x80\xA2";
// The side of a check or radio box at the 12-pixel font.
constexpr int kBoxSide = 13;
// Added left and right of the box in geometry, so whatever is drawn for the box starts at x +
// kBoxRoom, not at x.
constexpr int kBoxRoom = 3;
const char kFileButtonLabel[] = "Browse...";
const char kNoFile[] = "No file chosen";

// A password field has no kind of its own: it is kText with password set, so each switch on kind
// treats it as a text field and only Shown and the key rules differ.
struct KindRow {
    const char* type;
    int kind;
    bool password;
};

// TYPE values, compared without regard to case. Any other type (the
// date and number types among them) is a text field: the page still takes
// typing.
const KindRow kKinds[] = {
    {"submit", INPUT_DocElem::kSubmit, false}, {"reset", INPUT_DocElem::kReset, false},
    {"radio", INPUT_DocElem::kRadio, false}, {"checkbox", INPUT_DocElem::kCheckbox, false},
    {"text", INPUT_DocElem::kText, false}, {"password", INPUT_DocElem::kText, true},
    {"image", INPUT_DocElem::kImage, false}, {"hidden", INPUT_DocElem::kHidden, false},
    {"button", INPUT_DocElem::kButton, false}, {"file", INPUT_DocElem::kFile, false},
};

// For messages and KindName only, never shown as a button's label; Text gives that. The numbers
// the enum leaves out, such as 5 and 8, end in the default.
const char* Label(int kind)
{
    switch (kind) {
    case INPUT_DocElem::kSubmit: return "SUBMIT";
    case INPUT_DocElem::kReset: return "RESET";
    case INPUT_DocElem::kRadio: return "RADIO";
    case INPUT_DocElem::kCheckbox: return "CHECKBOX";
    case INPUT_DocElem::kText: return "TEXT";
    case INPUT_DocElem::kImage: return "IMAGE";
    case INPUT_DocElem::kHidden: return "HIDDEN";
    case INPUT_DocElem::kButton: return "BUTTON";
    case INPUT_DocElem::kFile: return "FILE";
    default: return "UNKNOWN TYPE";
    }
}

// An integer attribute: its decimal value, 1 when written without one,
// fallback when absent; kept within [-1, limit].
int IntAttr(const TagAttr* attrs, const char* name, int fallback, int limit)
{
    FoundAttr found = FindAttr(attrs, name);
    if (found.attr == nullptr)
        return fallback;
    int value = 1;
    if (found.bare) {
        if (TraceOn(kTraceAttributes))
            DiagOut("No explicit value for attribute %s, returning 1\n", name);
    } else {
        found.attr->ReadSize(name, &value);
    }
    // The lower bound of -1 folds negative values into the one geometry uses for "not given":
    // WIDTH=-7 becomes -1, and WIDTH=20000 becomes 10000.
    return std::max(-1, std::min(value, limit));
}

constexpr rgb_color kGrayText = {128, 128, 128, 0};
constexpr rgb_color kSelection = {51, 102, 204, 0};

const Style* SelectionFill()
{
    // Built on the first call and shared by every control from then on, so the pointer handed out
    // stays valid and nobody may free it.
    static const Style kFill = [] {
        Style s;
        s.bgColor = kSelection;
        return s;
    }();
    return &kFill;
}

// Check and radio boxes are drawn with this and Ink instead of the control's look, so they keep
// their colours whatever style the page sets.
const Style* BoxOutline()
{
    static const Style kOutline = [] {
        Style s;
        s.color = {118, 118, 118, 0};
        s.bgColor = kWhite;
        return s;
    }();
    return &kOutline;
}

const Style* Ink()
{
    static const Style kInk = [] {
        Style s;
        s.color = {24, 24, 24, 0};
        s.bgColor = kWhite;
        return s;
    }();
    return &kInk;
}

}   // namespace

INPUT_DocElem::INPUT_DocElem(Tag* t, TagAttr* a) : TagDocElem(t, a) {}

INPUT_DocElem::~INPUT_DocElem() = default;

void INPUT_DocElem::RelationSet(DrawingSurface* surface, Document* document)
{
    TagDocElem::RelationSet(surface, document);
    JoinForm(this, true);
}

const char* INPUT_DocElem::KindName() const { return Label(kind); }

// Until geometry has built controlStyle this falls back to the inherited style, which can be null
// (geometry itself allows for that).
const Style* INPUT_DocElem::Look() const { return controlStyle ? controlStyle.get() : style.get(); }

// The order matters: kind must be known before value is cleaned and before Text is measured, and
// the measured height feeds every size below. Each run starts again from the attributes, so value
// goes back to VALUE and the first state is recorded anew.
void INPUT_DocElem::geometry(DrawingSurface* surface)
{
    const char* type = FindAttr(attrs, "TYPE").Value();
    const char* v = FindAttr(attrs, "VALUE").Value();
    const char* hint = FindAttr(attrs, "PLACEHOLDER").Value();
    int width = IntAttr(attrs, "WIDTH", -1, kMaxDimension);
    // HEIGHT only counts for buttons, as a least height; the other kinds take theirs from the
    // font.
    int height = IntAttr(attrs, "HEIGHT", 10, kMaxDimension);
    int size = IntAttr(attrs, "SIZE", -1, kMaxSize);
    bool checked = FindAttr(attrs, "CHECKED").attr != nullptr;
    FoundAttr maxAttr = FindAttr(attrs, "MAXLENGTH");
    ReadCommonAttributes(attrs);

    // The defaults stand when TYPE is missing or matches no row; they also clear what an earlier
    // run set.
    kind = kText;
    password = false;
    if (type != nullptr) {
        for (const KindRow& row : kKinds) {
            if (strcasecmp(type, row.type) == 0) {
                kind = row.kind;
                password = row.password;
                break;
            }
        }
    }
    value = v != nullptr ? v : "";
    placeholder = hint != nullptr ? hint : "";
    // A field holds one line: the line breaks of VALUE go.
    if (kind == kText)
        value.erase(std::remove_if(value.begin(), value.end(), [](char c) { return c == '\n' || c == '\r'; }),
            value.end());

    const Style* base = style != nullptr ? style.get() : StyleMgr::DefaultStyleMgr;
    // A clone, because the colours set next must not reach the inherited style, which the content
    // after the control goes on using.
    controlStyle.reset(base->clone(id));
    controlStyle->color = disabled ? kGrayText : kBlack;
    controlStyle->bgColor = kind == kText && !disabled ? kWhite : kGray;
    int tw = 0;
    textHeight = 0;
    if (surface != nullptr)
        surface->StringDim(Text(), controlStyle.get(), &tw, &textHeight);
    // Text plus bevel and padding above and below: a 14-pixel line gives 14 + 2 * (2 + 1) = 20.
    const int lineBox = textHeight + 2 * (kBevel + kPadY);
    switch (kind) {
    case kSubmit:
    case kReset:
    case kButton:
        h = std::max(lineBox, height);
        // Six pixels of room beside the label inside each bevel: a 40-pixel label needs 40 + 2 * 8
        // = 56. WIDTH can only widen that, so 30 changes nothing and 80 gives 80.
        w = std::max(tw + 2 * (kBevel + 6), width);
        minWidth = w;
        break;
    case kRadio:
    case kCheckbox: {
        // 13 pixels at the 12-pixel font, scaled with the control's font.
        int twelve = textHeight;
        if (surface != nullptr) {
            // The same style at 12 pixels, with any percentage undone, gives the height that
            // kBoxSide belongs to.
            Style reference(*controlStyle);
            reference.size = 12;
            reference.sizePercent = 100;
            int ignored = 0;
            surface->StringDim("x", &reference, &ignored, &twelve);
        }
        // 13 * textHeight / twelve rounded to the nearest pixel: heights of 28 against 14 give
        // (364 + 7) / 14 = 26. Without a surface, or when either height is 0, the plain 13 stands,
        // which also keeps the division from a zero divisor. No box gets smaller than 6.
        boxSide = twelve > 0 && textHeight > 0 ? std::max(6, (kBoxSide * textHeight + twelve / 2) / twelve) : kBoxSide;
        boxSide = std::min(boxSide, kMaxDimension);
        w = minWidth = boxSide + 2 * kBoxRoom;
        h = boxSide;
        activated = checked;
        break;
    }
    case kText: {
        activated = true;
        int average = surface != nullptr ? surface->AverageCharWidth(controlStyle.get()) : 0;
        int chars = size > 0 ? size : kDefaultSize;
        if (size > 0)
            KnownOutput(KnownStream::kOut, "input size = %d, w(_)=%d\n", size, average);
        // SIZE wins over WIDTH. With neither, an average width of 7 gives 7 * 20 + 2 * (2 + 2) =
        // 148.
        w = width > 0 && size <= 0 ? width : average * chars + 2 * (kBevel + kPadX);
        if (w < 1)
            w = 50;
        h = lineBox;
        minWidth = w;
        // A MAXLENGTH without a value or with a negative one sets no limit, while 0 is a limit
        // like any other.
        if (maxAttr.attr != nullptr && !maxAttr.bare) {
            int limit = -1;
            maxAttr.attr->ReadSize("MAXLENGTH", &limit);
            if (limit >= 0)
                maxLength = limit;
        }
        break;
    }
    case kFile: {
        activated = true;
        // For this kind Text returns the button's word, never VALUE, so tw is the width of that
        // word.
        fileButton = tw + 2 * (kBevel + 6);
        int average = surface != nullptr ? surface->AverageCharWidth(controlStyle.get()) : 0;
        // Button, a gap of 4, then room for twenty average characters of file name: 76 + 4 + 20 *
        // 7 = 220. DrawBox places the name by the same gap.
        w = minWidth = fileButton + 4 + average * kDefaultSize;
        h = lineBox;
        break;
    }
    case kHidden:
        activated = true;
        break;
    default:
        break;
    }
    // The caret goes behind the text with nothing selected. The first state is taken last, once
    // value and activated are final.
    caret = anchor = value.size();
    RecordFirstState();
}

int INPUT_DocElem::Baseline() const
{
    switch (kind) {
    case kRadio:
    case kCheckbox:
        // The box stands on the line's text, as high as a capital.
        return h + 2;
    case kHidden:
        return kNoBaseline;
    default:
        // The text's top inside the box, turned into a pen position as the drawing does it. In a
        // field h is textHeight + 6, so (h - textHeight) / 2 is 3, the kBevel + kPadY that
        // DrawFieldText uses.
        return TextPen((h - textHeight) / 2, textHeight) - 3;
    }
}

void INPUT_DocElem::RecordFirstState()
{
    // The chosen file is not recorded: Reset simply empties it.
    firstValue = value;
    firstActivated = activated;
}

// The pointer may lead into value, so it holds only until value changes. Typed text is no label: a
// text field gives "".
const char* INPUT_DocElem::Text() const
{
    if (kind == kFile)
        return kFileButtonLabel;
    if (!value.empty() && kind != kText)
        return value.c_str();
    if (kind == kSubmit)
        return "Submit";
    if (kind == kReset)
        return "Reset";
    return kind == kText ? "" : value.c_str();
}

void INPUT_DocElem::PrintState(std::string* out) const
{
    *out = name;
    *out += '=';
    *out += kind == kFile ? file : value;
    KnownOutput(KnownStream::kOut, "querying %s state=%s <<%s>>\n", Label(kind), activated ? "set" : "not set",
        out->c_str());
}

void INPUT_DocElem::draw(DrawingSurface* surface, bool refresh)
{
    if (surface != nullptr && kind != kHidden)
        DrawBox(surface, Look());
    TagDocElem::draw(surface, refresh);
}

void INPUT_DocElem::DrawButton(DrawingSurface* surface, const Style* look, int bx, int bw, const char* label)
{
    surface->DrawBorder3D(bx, y, bw, h, look, kBevel, DrawingSurface::kRaised);
    int tw = TextWidth(surface, label);
    // Centres the label, but never starts it on the bevel: a 40-pixel label in a 56-pixel button
    // starts at 8, and in a 30-pixel one at 3 instead of -5.
    int tx = bx + std::max(kBevel + 1, (bw - tw) / 2);
    surface->DrawString(tx, TextPen(y + (h - textHeight) / 2, textHeight), bw - 2 * kBevel, label, look);
}

void INPUT_DocElem::DrawBox(DrawingSurface* surface, const Style* look)
{
    switch (kind) {
    case kSubmit:
    case kReset:
    case kButton:
        DrawButton(surface, look, x, w, Text());
        break;
    case kFile: {
        DrawButton(surface, look, x, fileButton, kFileButtonLabel);
        // Only the last part of the path is shown: "/a/b.txt" gives "b.txt". Without a slash
        // find_last_of returns npos, and npos + 1 wraps to 0, so the whole name is kept.
        std::string shown = file.empty() ? kNoFile : file.substr(file.find_last_of('/') + 1);
        Style plain(*look);
        plain.color = disabled ? kGrayText : kBlack;
        surface->DrawString(x + fileButton + 4, TextPen(y + kBevel + kPadY, textHeight), w - fileButton - 4,
            shown.c_str(), &plain);
        break;
    }
    case kCheckbox: {
        const int s = boxSide;
        const int bx = x + kBoxRoom;
        surface->DrawBorder3D(bx, y, s, s, BoxOutline(), 0, DrawingSurface::kSunken);
        surface->DrawRect(bx, y, s, s, BoxOutline(), 1);
        if (activated) {
            // A check mark: down to the bottom third, then up to the top right.
            int t = std::max(2, s / 6);
            // For a 13-pixel box the strokes run from (3, 6) over (6, 9) to (10, 3), measured from
            // the box's corner, and are 2 thick.
            int x0 = bx + s / 5 + 1;
            int y0 = y + s / 2;
            int x1 = bx + s * 2 / 5 + 1;
            int y1 = y + s - s / 4 - 1;
            int x2 = bx + s - s / 5 - 1;
            int y2 = y + s / 4;
            surface->DrawLine(x0, y0, x1, y1, Ink(), t);
            surface->DrawLine(x1, y1, x2, y2, Ink(), t);
        }
        break;
    }
    case kRadio: {
        const int s = boxSide;
        const int bx = x + kBoxRoom;
        // The ring is what the second, white disc leaves of the first: it starts one pixel further
        // in and is two smaller, 10 against 12 in a 13-pixel box.
        surface->FillCircle(bx, y, s - 1, BoxOutline());
        Style inner(*BoxOutline());
        inner.color = kWhite;
        surface->FillCircle(bx + 1, y + 1, s - 3, &inner);
        if (activated) {
            // The dot: a round stroke of no length, smoothed as lines are.
            int d = std::max(3, s * 6 / 13);
            surface->DrawLine(bx + s / 2, y + s / 2, bx + s / 2, y + s / 2, Ink(), d);
        }
        break;
    }
    case kText:
        surface->DrawBorder3D(x, y, w, h, look, kBevel, DrawingSurface::kSunken);
        DrawFieldText(surface, look);
        break;
    default:
        break;
    }
    // Drawn last so that it lies over the control. Check and radio boxes have it around the box
    // alone, without the room beside it.
    if (focused) {
        if (kind == kCheckbox || kind == kRadio)
            DrawFocusRing(surface, x + kBoxRoom, y, boxSide, boxSide);
        else
            DrawFocusRing(surface, x, y, w, h);
    }
}

// Both offsets must be character boundaries with from <= to <= value.size(). Drawing and measuring
// both go through here, so a password's caret is placed by the width of its bullets: the three
// bytes of "né" become two bullets.
std::string INPUT_DocElem::Shown(size_t from, size_t to) const
{
    if (!password)
        return value.substr(from, to - from);
    std::string bullets;
    for (size_t n = FieldEditor::CountChars(value.data() + from, to - from); n > 0; n--)
        bullets += kBullet;
    return bullets;
}

int INPUT_DocElem::TextWidth(DrawingSurface* surface, const std::string& s) const
{
    if (s.empty())
        return 0;
    int width = 0;
    int height = 0;
    surface->StringDim(s.c_str(), Look(), &width, &height);
    return width;
}

// Works in four steps: choose the first byte shown, find how much fits from there, draw that, then
// lay the selection and the caret over it. It also writes caret, anchor and scroll, so drawing a
// focused field can change its state.
void INPUT_DocElem::DrawFieldText(DrawingSurface* surface, const Style* look)
{
    const int left = x + kBevel + kPadX;
    const int room = w - 2 * (kBevel + kPadX);
    const int pen = TextPen(y + kBevel + kPadY, textHeight);
    if (room <= 0)
        return;
    if (value.empty()) {
        Style hint(*look);
        hint.color = kGrayText;
        if (!placeholder.empty())
            surface->DrawString(left, pen, room, placeholder.c_str(), &hint);
        if (focused)
            surface->DrawRect(left, y + kBevel + 1, 1, h - 2 * (kBevel + 1), look, 0);
        return;
    }
    // value is public and may have become shorter since the offsets were set; past its end they
    // would make substr throw. An anchor that is out of range drops the selection.
    if (caret > value.size())
        caret = value.size();
    if (anchor > value.size())
        anchor = caret;
    // An unfocused field shows its start; a focused one keeps its scroll
    // unless the caret left the part shown.
    size_t start = focused ? std::min(scroll, caret) : 0;
    // The distance is tested first, so that a caret far away in a long text never causes all the
    // text before it to be measured.
    if (focused && (caret - start > kShownWindow || TextWidth(surface, Shown(start, caret)) > room)) {
        // The first character from which the text up to the caret fits:
        // the character boundaries before the caret, searched by halves.
        std::vector<size_t> starts;
        size_t lowest = caret > kShownWindow ? caret - kShownWindow : 0;
        // Collected backwards from the caret, as at most about kShownWindow bytes before it
        // matter, then reversed into rising order for the search.
        for (size_t i = caret; i > lowest;) {
            i = FieldEditor::PreviousChar(value, i);
            starts.push_back(i);
        }
        std::reverse(starts.begin(), starts.end());
        starts.push_back(caret);
        size_t lo = 0;
        size_t hi = starts.size() - 1;   // from the caret itself nothing is shown before it
        // The text from starts[hi] up to the caret always fits, as the last entry is the caret
        // itself with width 0. With 10-pixel characters, room for 100 and the caret at 30, the
        // search ends at 20.
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (TextWidth(surface, Shown(starts[mid], caret)) <= room)
                hi = mid;
            else
                lo = mid + 1;
        }
        start = starts[lo];
    }
    // Kept for the next drawing and for PlaceCaret, which counts from the first byte shown. An
    // unfocused field is drawn from its start without losing the stored value.
    if (focused)
        scroll = start;
    // The last character boundary up to which the text fits.
    std::vector<size_t> ends;
    size_t limit = std::min(value.size(), start + kShownWindow);
    for (size_t i = start; i < limit;) {
        i = FieldEditor::NextChar(value, i);
        ends.push_back(i);
    }
    // Stays at start when not even one character fits; then no text is drawn.
    size_t end = start;
    size_t lo = 0;
    size_t hi = ends.size();
    // Here the last boundary that fits is wanted, so each hit is noted in end and the search goes
    // on to the right of it.
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (TextWidth(surface, Shown(start, ends[mid])) <= room) {
            end = ends[mid];
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if (end > start)
        surface->DrawString(left, pen, room, Shown(start, end).c_str(), look);
    if (!focused)
        return;
    // Cuts the selection to the part on screen: anchor 0 and caret 30 in a view of 20 to 30 leave
    // 20 to 30.
    size_t from = std::max(std::min(anchor, caret), start);
    size_t to = std::min(std::max(anchor, caret), end);
    if (from < to) {
        // Measured from start, like the text drawn before, so that the white copy falls exactly on
        // the letters it replaces.
        int sx = left + TextWidth(surface, Shown(start, from));
        int sw = TextWidth(surface, Shown(from, to));
        surface->DrawBorder3D(sx, y + kBevel, sw, h - 2 * kBevel, SelectionFill(), 0, DrawingSurface::kSunken);
        Style selected(*look);
        selected.color = kWhite;
        surface->DrawString(sx, pen, sw, Shown(from, to).c_str(), &selected);
    }
    int cx = left + TextWidth(surface, Shown(start, caret));
    surface->DrawRect(cx, y + kBevel + 1, 1, h - 2 * (kBevel + 1), look, 0);
}

void INPUT_DocElem::PlaceCaret(DrawingSurface* surface, int px, int, bool extend)
{
    if (kind != kText)
        return;
    size_t start = std::min(scroll, value.size());
    size_t at = start;
    // From the field's edge to the text's edge, the place the widths below are measured from.
    int target = px - (kBevel + kPadX);
    if (surface != nullptr) {
        int before = 0;
        for (size_t i = start; i < value.size() && i < start + kShownWindow;) {
            size_t next = FieldEditor::NextChar(value, i);
            int after = TextWidth(surface, Shown(start, next));
            // Compares with the middle of the character: one reaching from 10 to 20 gives (10 + 20
            // + 1) / 2 = 15, so 14 puts the caret before it and 15 moves on. Past the last
            // character the caret ends up behind it.
            if (target < (before + after + 1) / 2)
                break;
            at = next;
            before = after;
            i = next;
        }
    } else {
        // Nothing can be measured without a surface, so the caret goes to the end.
        at = value.size();
    }
    caret = at;
    // When extending, the anchor stays put and the selection runs from it to the new caret.
    if (!extend)
        anchor = caret;
}

bool INPUT_DocElem::IsActive() { return kind != kHidden; }

bool INPUT_DocElem::Action(::Action, UrlQuery* query)
{
    if (query != nullptr)
        query->name = Text();
    return false;
}

bool INPUT_DocElem::Focusable() const { return !disabled && kind != kHidden; }

void INPUT_DocElem::SetFocused(bool on)
{
    // A field newly focused by the keyboard has its text selected, as a
    // click then moves the caret where it lands.
    if (on && !focused && kind == kText) {
        caret = value.size();
        anchor = 0;
    }
    // Losing the focus drops the selection but leaves the caret where it was.
    if (!on && kind == kText)
        anchor = caret;
    // Called last, so that the test for a newly gained focus still sees the state before the
    // change.
    FormControl::SetFocused(on);
}

// Only the boxes change here. Sending, resetting and choosing a file are left to the caller, who
// learns of them from the result.
FormControl::Reaction INPUT_DocElem::Click(int, int, unsigned)
{
    if (disabled)
        return Reaction::kNone;
    switch (kind) {
    case kSubmit:
        KnownOutput(KnownStream::kOut, "Action on submit/image -> calling action on form\n");
        return Reaction::kSubmit;
    case kReset: return Reaction::kReset;
    case kRadio:
        // Inside a form the choice goes through the form, which knows the other radio boxes.
        // Alone, the box only switches itself on; a second click does not switch it off.
        if (form != nullptr)
            form->ChooseRadio(this);
        else
            activated = true;
        return Reaction::kRedraw;
    case kCheckbox:
        activated = !activated;
        return Reaction::kRedraw;
    case kFile: return Reaction::kChooseFile;
    case kText: return Reaction::kRedraw;   // the formatter places the caret
    default: return Reaction::kNone;
    }
}

FormControl::Reaction INPUT_DocElem::LabelClick()
{
    switch (kind) {
    case kText: return Reaction::kRedraw;   // the focus is what a label gives a field
    default: return Click(0, 0, 0);
    }
}

// Judges by key and modifiers alone, as the typed text is not known here. For boxes and buttons it
// therefore accepts any plain text key, and Key hands back those that are not a space.
bool INPUT_DocElem::TakesKey(PageKey key, unsigned modifiers) const
{
    switch (kind) {
    case kText: return FieldKeys::Takes(key, modifiers);
    case kHidden: return false;
    case kRadio:
    case kCheckbox: return key == PageKey::kText && modifiers == 0;
    default: return (key == PageKey::kText && modifiers == 0) || key == PageKey::kReturn;
    }
}

FormControl::Reaction INPUT_DocElem::Key(PageKey key, const char* text, unsigned modifiers, DrawingSurface*,
    std::string* copied, bool* taken)
{
    *taken = TakesKey(key, modifiers);
    if (!*taken)
        return Reaction::kNone;
    const bool space = key == PageKey::kText && text != nullptr && std::strcmp(text, " ") == 0;
    switch (kind) {
    case kText: {
        // Taken out before the editor sees it: a field holds one line, so Return asks for the form
        // to be sent.
        if (key == PageKey::kReturn)
            return Reaction::kImplicitSubmit;
        // The editor gets the addresses of the members, so its edits land directly in value, caret
        // and anchor.
        FieldEditor edit(&value, &caret, &anchor);
        FieldKeys::Rules rules;
        rules.maxLength = maxLength;
        rules.readOnly = readOnly;
        rules.secret = password;
        bool changed = false;
        FieldKeys::Apply(edit, key, text, modifiers, rules, copied, &changed);
        return changed ? Reaction::kRedraw : Reaction::kNone;
    }
    case kRadio:
    case kCheckbox:
        // Space switches the box, whatever else is typed is the page's.
        if (!space) {
            *taken = false;
            return Reaction::kNone;
        }
        return Click(0, 0, 0);
    default:
        if (key == PageKey::kReturn || space)
            return Click(0, 0, 0);
        *taken = false;
        return Reaction::kNone;
    }
}

// Adds at most one entry. Nameless and disabled controls, reset and plain buttons, boxes switched
// off and submit buttons other than the one pressed add none; an empty text field still sends its
// name.
void INPUT_DocElem::AppendEntries(std::vector<FormEntry>* entries, const FormControl* submitter) const
{
    if (disabled || name.empty())
        return;
    std::string state;
    switch (kind) {
    case kSubmit:
        if (submitter != this)
            return;
        break;
    case kReset:
    case kButton:
        return;
    case kRadio:
    case kCheckbox:
        if (!activated)
            return;
        break;
    default:
        break;
    }
    // Called for the line it prints; the entry below is built from the members, not from state.
    PrintState(&state);
    FormEntry e;
    e.name = name;
    if (kind == kFile) {
        // The file's bytes and type are read by the form when it is sent.
        e.file = true;
        e.value = file;
    } else if ((kind == kRadio || kind == kCheckbox) && FindAttr(attrs, "VALUE").attr == nullptr) {
        e.value = "on";   // a box without VALUE says it is on
    } else {
        // A checked box with VALUE="" comes here too, since the attribute exists, and sends an
        // empty value rather than "on".
        e.value = value;
    }
    entries->push_back(std::move(e));
}

bool INPUT_DocElem::ValueMissing() const
{
    if (!required || disabled)
        return false;
    switch (kind) {
    case kText: return value.empty();
    case kCheckbox: return !activated;
    case kFile: return file.empty();
    // One chosen box of the same name in the form satisfies all of them; without a form the box
    // can only answer for itself.
    case kRadio: return form != nullptr ? !form->RadioChosen(name) : !activated;
    default: return false;
    }
}

// Undoes what the user did since RecordFirstState. scroll goes back to 0 because the old offset
// may lie beyond the restored text.
void INPUT_DocElem::Reset()
{
    value = firstValue;
    activated = firstActivated;
    file.clear();
    caret = anchor = value.size();
    scroll = 0;
}

ControlState INPUT_DocElem::State() const
{
    ControlState s = FormControl::State();
    // A file field's path travels in the same member as other kinds' value; Restore puts it back
    // by kind.
    s.value = kind == kFile ? file : value;
    s.on = activated;
    return s;
}

// The state Reset returns to is left alone, so a reset after this still brings back what the page
// gave.
void INPUT_DocElem::Restore(const ControlState& s)
{
    // Hidden fields keep what the page gives them now.
    switch (kind) {
    case kText:
        value = s.value;
        caret = anchor = value.size();
        scroll = 0;
        break;
    case kRadio:
    case kCheckbox: activated = s.on; break;
    case kFile: file = s.value; break;
    default: break;
    }
}

void INPUT_DocElem::SetFile(const std::string& path)
{
    // Only the path is stored, and other kinds or a disabled field ignore the call.
    if (kind == kFile && !disabled)
        file = path;
}
