#include "Engine/Layout/INPUT_DocElem.h"

#include "Engine/Base/Trace.h"
#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Layout/AttrLookup.h"
#include "Engine/Layout/FORM_DocElem.h"
#include "Engine/Layout/FieldEditor.h"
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
// At most this many bytes of a field's text are measured around the
// caret: no field shows more, and a value of megabytes stays cheap to draw.
constexpr size_t kShownWindow = 1024;
// One bullet (U+2022) per character of a password.
constexpr char kBullet[] = "\xE2\x80\xA2";

const char kOoops[] = "Ooops Engine/FormsDocElem";

struct KindRow {
    const char* type;
    int kind;
    bool password;
};

// TYPE values, compared without regard to case. The search-like types of
// later pages are text fields too: a search box must take typing.
const KindRow kKinds[] = {
    {"submit", INPUT_DocElem::kSubmit, false}, {"reset", INPUT_DocElem::kReset, false},
    {"radio", INPUT_DocElem::kRadio, false}, {"checkbox", INPUT_DocElem::kCheckbox, false},
    {"text", INPUT_DocElem::kText, false}, {"name", INPUT_DocElem::kText, false},
    {"password", INPUT_DocElem::kText, true}, {"image", INPUT_DocElem::kImage, false},
    {"hidden", INPUT_DocElem::kHidden, false}, {"search", INPUT_DocElem::kText, false},
    {"email", INPUT_DocElem::kText, false}, {"url", INPUT_DocElem::kText, false},
    {"tel", INPUT_DocElem::kText, false}, {"number", INPUT_DocElem::kText, false},
};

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
    return std::max(-1, std::min(value, limit));
}

}   // namespace

INPUT_DocElem::INPUT_DocElem(Tag* t, TagAttr* a) : TagDocElem(t, a) {}

INPUT_DocElem::~INPUT_DocElem() = default;

void INPUT_DocElem::RelationSet(DrawingSurface* surface, Document* document)
{
    TagDocElem::RelationSet(surface, document);
    // The nearest enclosing form: up through the parents, and back through
    // the earlier siblings, since a form left open has its inputs as
    // siblings. A closed form met as an earlier sibling ended before this
    // input and is passed by. An earlier input on the way has already found
    // the answer: the rest of its way is this one's.
    bool viaParent = Parent() != nullptr;
    for (DocElem* e = viaParent ? Parent() : AttachedTo(); e != nullptr;) {
        if (auto* f = dynamic_cast<FORM_DocElem*>(e)) {
            if (viaParent || f->firstChild == nullptr) {
                form = f;
                break;
            }
        } else if (auto* earlier = dynamic_cast<INPUT_DocElem*>(e)) {
            form = earlier->form;
            if (form == nullptr)
                DiagErr("ERROR : did not Found container FORM\n");
            else
                form->Register(this);
            return;
        }
        viaParent = e->Parent() != nullptr;
        e = viaParent ? e->Parent() : e->AttachedTo();
    }
    if (form != nullptr)
        form->Register(this);
    else
        DiagErr("ERROR : did not Found container FORM\n");
}

void INPUT_DocElem::geometry(DrawingSurface* surface)
{
    const char* type = FindAttr(attrs, "TYPE").Value();
    const char* n = FindAttr(attrs, "NAME").Value();
    const char* v = FindAttr(attrs, "VALUE").Value();
    int width = IntAttr(attrs, "WIDTH", -1, kMaxDimension);
    int height = IntAttr(attrs, "HEIGHT", 10, kMaxDimension);
    int size = IntAttr(attrs, "SIZE", -1, kMaxSize);
    bool checked = FindAttr(attrs, "CHECKED").attr != nullptr;
    FoundAttr maxAttr = FindAttr(attrs, "MAXLENGTH");

    kind = kUnknown;
    password = false;
    if (type == nullptr || type[0] == '\0') {
        kind = kText;
    } else {
        for (const KindRow& row : kKinds) {
            if (strcasecmp(type, row.type) == 0) {
                kind = row.kind;
                password = row.password;
                break;
            }
        }
    }
    name = n != nullptr ? n : "";
    value = v != nullptr ? v : "";

    const Style* base = style != nullptr ? style.get() : StyleMgr::DefaultStyleMgr;
    switch (kind) {
    case kSubmit:
    case kReset: {
        int tw = 0;
        int th = 0;
        if (surface != nullptr)
            surface->StringDim(Text(), base, &tw, &th);
        h = std::max(th + 10, height);
        w = std::max(tw + 20, width);
        minWidth = w;
        controlStyle.reset(base->clone(id));
        controlStyle->color = kBlack;
        controlStyle->bgColor = kGray;
        break;
    }
    case kRadio:
    case kCheckbox:
        w = h = minWidth = 12;
        activated = checked;
        break;
    case kText: {
        activated = true;
        controlStyle.reset(base->clone(id));
        controlStyle->bgColor = kWhite;
        controlStyle->color = kBlack;
        int digits = 0;
        int textHeight = 0;
        if (surface != nullptr)
            surface->StringDim("0123456789", controlStyle.get(), &digits, &textHeight);
        // 20 pixels, or as high as a button of the same font, so that the
        // text clears the bevels.
        h = std::max(20, textHeight + 10);
        w = width > 0 && size < 0 ? width : 0;
        if (size > 0) {
            int charWidth = digits / 10;
            KnownOutput(KnownStream::kOut, "input size = %d, w(_)=%d\n", size, charWidth);
            w = charWidth * size + 20;
        }
        if (w < 1)
            w = 50;
        minWidth = w;
        if (maxAttr.attr != nullptr && !maxAttr.bare) {
            int limit = -1;
            maxAttr.attr->ReadSize("MAXLENGTH", &limit);
            if (limit >= 0)
                maxLength = limit;
        }
        break;
    }
    case kImage:
        h = height;
        w = minWidth = std::max(width, 30);
        break;
    case kHidden:
        activated = true;
        break;
    default:
        h = 12;
        w = minWidth = 20;
        break;
    }
    caret = value.size();
    RecordFirstState();
}

void INPUT_DocElem::RecordFirstState()
{
    firstValue = value;
    firstActivated = activated;
}

const char* INPUT_DocElem::Text() const
{
    if (!value.empty())
        return value.c_str();
    if (kind == kSubmit)
        return "Submit";
    if (kind == kReset)
        return "Reset";
    return kOoops;
}

void INPUT_DocElem::PrintState(std::string* out) const
{
    *out = name;
    *out += '=';
    *out += value;
    KnownOutput(KnownStream::kOut, "querying %s state=%s <<%s>>\n", Label(kind), activated ? "set" : "not set",
        out->c_str());
}

void INPUT_DocElem::draw(DrawingSurface* surface, bool refresh)
{
    const Style* look = controlStyle ? controlStyle.get() : style.get();
    if (surface != nullptr) {
        switch (kind) {
        case kSubmit:
        case kReset:
            surface->DrawBorder3D(x + 1, y + 1, w - 2, h - 2, look, 3, DrawingSurface::kRaised);
            surface->DrawString(x + 9, y + h - 6, w - 20, Text(), look);
            break;
        case kRadio:
        case kCheckbox:
            surface->DrawBorder3D(x, y + 2, w - 2, h - 2, look, 3, activated ? DrawingSurface::kSunken : DrawingSurface::kRaised);
            break;
        case kText:
            surface->DrawBorder3D(x, y, w, h, look, 3, DrawingSurface::kSunken);
            DrawFieldText(surface);
            break;
        case kHidden:
            break;
        default:
            surface->DrawBorder3D(x, y, w, h, look, 3, DrawingSurface::kRaised);
            break;
        }
    }
    TagDocElem::draw(surface, refresh);
}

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
    int width = 0;
    int height = 0;
    surface->StringDim(s.c_str(), controlStyle ? controlStyle.get() : style.get(), &width, &height);
    return width;
}

void INPUT_DocElem::DrawFieldText(DrawingSurface* surface)
{
    const Style* look = controlStyle ? controlStyle.get() : style.get();
    const int room = w - 20;
    if (room <= 0 || (value.empty() && !focused))
        return;
    if (caret > value.size())
        caret = value.size();
    // An unfocused field shows its start; a focused one keeps its scroll
    // unless the caret left the part shown.
    size_t start = focused ? std::min(scroll, caret) : 0;
    if (focused && (caret - start > kShownWindow || TextWidth(surface, Shown(start, caret)) > room)) {
        // The first character from which the text up to the caret fits:
        // the character boundaries before the caret, searched by halves.
        std::vector<size_t> starts;
        size_t lowest = caret > kShownWindow ? caret - kShownWindow : 0;
        for (size_t i = caret; i > lowest;) {
            i = FieldEditor::PreviousChar(value, i);
            starts.push_back(i);
        }
        std::reverse(starts.begin(), starts.end());
        starts.push_back(caret);
        size_t lo = 0;
        size_t hi = starts.size() - 1;   // from the caret itself nothing is shown before it
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (TextWidth(surface, Shown(starts[mid], caret)) <= room)
                hi = mid;
            else
                lo = mid + 1;
        }
        start = starts[lo];
    }
    if (focused)
        scroll = start;
    // The last character boundary up to which the text fits.
    std::vector<size_t> ends;
    size_t limit = std::min(value.size(), start + kShownWindow);
    for (size_t i = start; i < limit;) {
        i = FieldEditor::NextChar(value, i);
        ends.push_back(i);
    }
    size_t end = start;
    size_t lo = 0;
    size_t hi = ends.size();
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
        surface->DrawString(x + 9, y + h - 6, room, Shown(start, end).c_str(), look);
    if (focused) {
        int cx = x + 9 + TextWidth(surface, Shown(start, caret));
        surface->DrawRect(cx, y + 4, 1, h - 8, look, 0);
    }
}

bool INPUT_DocElem::IsActive()
{
    return kind == kSubmit || kind == kReset || kind == kRadio || kind == kCheckbox || kind == kImage || kind == kText;
}

bool INPUT_DocElem::Action(::Action action, UrlQuery* query)
{
    if (query != nullptr)
        query->name = Text();
    if (action != ACTION_CLICK)
        return false;
    switch (kind) {
    case kSubmit:
    case kImage: {
        activated = true;
        KnownOutput(KnownStream::kOut, "Action on submit/image -> calling action on form\n");
        bool submitted = form != nullptr && form->Action(action, query);
        activated = false;
        return submitted;
    }
    case kReset:
        // Nothing is loaded: the form's controls go back to their first state.
        if (form != nullptr)
            form->Reset();
        return false;
    case kRadio:
        if (form != nullptr)
            form->ChooseRadio(this);
        else
            activated = true;
        return false;
    case kCheckbox:
        activated = !activated;
        return false;
    case kText:
        return false;   // the click gives it the keyboard focus (DocFormater::Select)
    default:
        DiagErr("INPUT_DocElem::Action : unknown action for type %d\n", kind);
        return false;
    }
}

void INPUT_DocElem::SetFocused(bool on)
{
    if (on && !focused)
        caret = value.size();
    focused = on;
}

bool INPUT_DocElem::EditKey(PageKey key, const char* text)
{
    if (!TakesKeys())
        return false;
    FieldEditor edit(&value, &caret);
    switch (key) {
    case PageKey::kText: return text != nullptr && edit.Insert(text, std::strlen(text), maxLength);
    case PageKey::kBackspace: return edit.Backspace();
    case PageKey::kDelete: return edit.Delete();
    case PageKey::kLeft: return edit.Left();
    case PageKey::kRight: return edit.Right();
    case PageKey::kHome: return edit.Home();
    case PageKey::kEnd: return edit.End();
    default: return false;
    }
}

void INPUT_DocElem::Reset()
{
    value = firstValue;
    activated = firstActivated;
    caret = value.size();
    scroll = 0;
}
