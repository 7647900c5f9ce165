/*
 * Turns a button's content into one box with a text label and reports a press as a reaction.
 * RelationSet cuts the content out of the flow and keeps its text, geometry reads the attributes,
 * picks the kind and measures that text, and draw paints from those measurements, so geometry has
 * to run before draw. Label clicks and accepted keys end in Click, which looks at the disabled
 * flag and the kind.
 */
#include "Engine/Layout/BUTTON_DocElem.h"

#include "Engine/Base/Chars.h"
#include "Engine/Base/Trace.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Layout/AttrLookup.h"
#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Layout/Style.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

constexpr int kBevel = 2;
constexpr int kPadX = 6;
constexpr int kPadY = 1;
constexpr int kMaxLabel = 10000;   // pixels of a label measured at most

}   // namespace

BUTTON_DocElem::BUTTON_DocElem(Tag* t, TagAttr* a) : TagDocElem(t, a) {}

BUTTON_DocElem::~BUTTON_DocElem() = default;

void BUTTON_DocElem::RelationSet(DrawingSurface* surface, Document* document)
{
    // A second call finds firstChild null and keeps the label and hidden content of the first.
    if (firstChild != nullptr) {
        std::string text = ContentText(firstChild, false);
        size_t start = 0;
        // Blanks at both ends go; a label of nothing but blanks ends up empty, and draw skips it.
        while (start < text.size() && IsBlank(text[start]))
            start++;
        size_t end = text.size();
        while (end > start && IsBlank(text[end - 1]))
            end--;
        label = text.substr(start, end - start);
        hidden = firstChild;
        firstChild = nullptr;
    }
    TagDocElem::RelationSet(surface, document);
    JoinForm(this);
}

void BUTTON_DocElem::geometry(DrawingSurface* surface)
{
    ReadCommonAttributes(attrs);
    const char* type = FindAttr(attrs, "TYPE").Value();
    const char* v = FindAttr(attrs, "VALUE").Value();
    value = v != nullptr ? v : "";
    // Submit is the default, so a missing or unknown TYPE also sends the form.
    kind = kSubmit;
    if (type != nullptr && strcasecmp(type, "reset") == 0)
        kind = kReset;
    else if (type != nullptr && strcasecmp(type, "button") == 0)
        kind = kButton;
    const Style* base = style != nullptr ? style.get() : StyleMgr::DefaultStyleMgr;
    controlStyle.reset(base->clone(id));
    controlStyle->color = disabled ? rgb_color{128, 128, 128, 0} : kBlack;
    controlStyle->bgColor = kGray;
    textWidth = textHeight = 0;
    if (surface != nullptr)
        surface->StringDim(label.c_str(), controlStyle.get(), &textWidth, &textHeight);
    // The cap bounds the width of the box. A label 40 pixels wide and 13 high gives a box of 40 +
    // 2 * 8 = 56 by 13 + 2 * 3 = 19.
    textWidth = std::min(textWidth, kMaxLabel);
    w = minWidth = textWidth + 2 * (kBevel + kPadX);
    h = textHeight + 2 * (kBevel + kPadY);
}

int BUTTON_DocElem::Baseline() const { return TextPen(kBevel + kPadY, textHeight) - 3; }

void BUTTON_DocElem::draw(DrawingSurface* surface, bool refresh)
{
    if (surface != nullptr) {
        surface->DrawBorder3D(x, y, w, h, controlStyle.get(), kBevel, DrawingSurface::kRaised);
        if (!label.empty())
            surface->DrawString(x + (w - textWidth) / 2, TextPen(y + kBevel + kPadY, textHeight), textWidth,
                label.c_str(), controlStyle.get());
        if (focused)
            DrawFocusRing(surface, x, y, w, h);
    }
    TagDocElem::draw(surface, refresh);
}

FormControl::Reaction BUTTON_DocElem::Click(int, int, unsigned)
{
    if (disabled)
        return Reaction::kNone;
    switch (kind) {
    case kSubmit:
        KnownOutput(KnownStream::kOut, "Action on submit/image -> calling action on form\n");
        return Reaction::kSubmit;
    case kReset: return Reaction::kReset;
    default: return Reaction::kNone;
    }
}

bool BUTTON_DocElem::TakesKey(PageKey key, unsigned modifiers) const
{
    return (key == PageKey::kText && modifiers == 0) || key == PageKey::kReturn;
}

FormControl::Reaction BUTTON_DocElem::Key(PageKey key, const char* text, unsigned modifiers, DrawingSurface*,
    std::string*, bool* taken)
{
    // A space counts with no modifiers held, Return with or without them. A disabled button still
    // marks the key as taken, and Click then returns kNone.
    bool space = key == PageKey::kText && text != nullptr && std::strcmp(text, " ") == 0;
    *taken = TakesKey(key, modifiers) && (space || key == PageKey::kReturn);
    return *taken ? Click(0, 0, 0) : Reaction::kNone;
}

void BUTTON_DocElem::AppendEntries(std::vector<FormEntry>* entries, const FormControl* submitter) const
{
    // A form with several submit buttons sends the pair of the pressed one; an unnamed button adds
    // nothing.
    if (submitter != this || disabled || name.empty() || kind != kSubmit)
        return;
    KnownOutput(KnownStream::kOut, "querying BUTTON state=set <<%s=%s>>\n", name.c_str(), value.c_str());
    FormEntry e;
    e.name = name;
    e.value = value;
    entries->push_back(std::move(e));
}
