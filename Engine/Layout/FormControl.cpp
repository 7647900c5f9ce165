/*
 * Holds the behaviour form controls share: default answers for keys, overlays and kept state,
 * reading the common attributes, finding the owning form, and gathering hidden text.
 * ReadCommonAttributes has to run before JoinForm, because joining registers the control and the
 * form then looks at its name. JoinForm sets the form pointer that later ties the control to its
 * submission.
 */
#include "Engine/Layout/FormControl.h"

#include "Engine/Base/Trace.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Html/TagInfo.h"
#include "Engine/Layout/AttrLookup.h"
#include "Engine/Layout/DocElemStack.h"
#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Layout/FORM_DocElem.h"
#include "Engine/Layout/StrDocElem.h"
#include "Engine/Layout/Style.h"
#include "Engine/Layout/TagDocElem.h"

#include <strings.h>

FormControl::~FormControl() = default;

// A control that keeps this default takes no key, in line with TakesKey below.
FormControl::Reaction FormControl::Key(PageKey, const char*, unsigned, DrawingSurface*, std::string*, bool* taken)
{
    *taken = false;
    return Reaction::kNone;
}

bool FormControl::TakesKey(PageKey, unsigned) const { return false; }

// Only kind and name are filled in; value, on and chosen keep their defaults unless a control
// overrides this.
ControlState FormControl::State() const
{
    ControlState s;
    s.kind = KindName();
    s.name = name;
    return s;
}

void FormControl::Restore(const ControlState&) {}

bool FormControl::OverlayContains(int, int) const { return false; }

FormControl::Reaction FormControl::OverlayClick(int, int) { return Reaction::kNone; }

void FormControl::ReadCommonAttributes(const TagAttr* attrs)
{
    const char* n = FindAttr(attrs, "NAME").Value();
    name = n != nullptr ? n : "";
    const char* i = FindAttr(attrs, "ID").Value();
    idValue = i != nullptr ? i : "";
    // For the three flags the presence of the attribute counts, not its value, so DISABLED="false"
    // disables too.
    disabled = FindAttr(attrs, "DISABLED").attr != nullptr;
    readOnly = FindAttr(attrs, "READONLY").attr != nullptr;
    required = FindAttr(attrs, "REQUIRED").attr != nullptr;
}

void FormControl::JoinForm(DocElem* self, bool report)
{
    // The nearest enclosing form: up through the parents, and back through
    // the earlier siblings, since a form left open has its controls as
    // siblings. A closed form met as an earlier sibling ended before this
    // control and is passed by. An earlier control on the way has already
    // found the answer: the rest of its way is this one's.
    bool viaParent = self->Parent() != nullptr;
    for (DocElem* e = viaParent ? self->Parent() : self->AttachedTo(); e != nullptr;) {
        if (auto* f = dynamic_cast<FORM_DocElem*>(e)) {
            // A form reached through a parent encloses the control. One reached as a sibling
            // counts only without children of its own, the sign that it was left open.
            if (viaParent || f->firstChild == nullptr) {
                form = f;
                break;
            }
        } else if (auto* earlier = dynamic_cast<FormControl*>(e)) {
            // The earlier control's answer may be null, and the search ends then as well. This
            // relies on earlier controls having joined before this one.
            form = earlier->form;
            break;
        }
        // How the next element is reached must be noted before e moves on, since the form test
        // above depends on it.
        viaParent = e->Parent() != nullptr;
        e = viaParent ? e->Parent() : e->AttachedTo();
    }
    if (form != nullptr)
        form->Register(this);
    else if (report)
        DiagErr("ERROR : did not Found container FORM\n");
}

std::string FormControl::UserName() const
{
    if (!name.empty())
        return name;
    if (!idValue.empty())
        return idValue;
    return KindName();
}

void FormControl::DrawFocusRing(DrawingSurface* surface, int x, int y, int w, int h)
{
    static const Style kRing = [] {
        Style s;
        s.color = {16, 96, 214, 0};
        return s;
    }();
    // A box at 10, 10 of 20 by 8 gets a ring at 9, 9 of 22 by 10, one pixel out on each side.
    if (surface != nullptr && w > 0 && h > 0)
        surface->DrawRect(x - 1, y - 1, w + 2, h + 2, &kRing, 1);
}

std::string FormControl::ContentText(const DocElem* first, bool lines)
{
    static const TagInfo* const kBR = TagInfo::Find("BR");
    std::string text;
    bool blank = false;   // white space is owed before the next run
    DocWalker walker(const_cast<DocElem*>(first));
    while (DocElem* e = walker.Next()) {
        walker.Feed(e);
        if (e->IsTextRun()) {
            auto* run = static_cast<StrDocElem*>(e);
            // An owed blank is written only when another run follows, so none ends the text, and
            // none is put at its start or after a line feed.
            if (blank && !text.empty() && text.back() != '\n')
                text.push_back(' ');
            text += run->text != nullptr ? run->text : "";
            blank = run->spaceAfter;
        } else if (TagDocElem* t = e->AsTagDocElem(); t != nullptr && t->tag != nullptr && t->tag->info == kBR) {
            // "a", a BR and "b" give "a", a line feed and "b" with lines, and "a b" without.
            if (lines)
                text.push_back('\n');
            else
                blank = true;
        }
    }
    return text;
}
