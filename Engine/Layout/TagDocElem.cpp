#include "Engine/Layout/TagDocElem.h"

#include "Engine/Base/Trace.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Html/TagInfo.h"
#include "Engine/Layout/Constraint.h"
#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Layout/Style.h"
#include "Engine/Style/ComputedStyle.h"

#include <algorithm>
#include <cstring>

namespace {

// Whether the page's styles give e a background of its own to draw behind
// its content (the page's own background comes from the root and BODY).
bool DrawsBackground(const TagDocElem* e)
{
    const ComputedStyle* cs = e->computed;
    if (cs == nullptr || cs->backgroundColor.a < 128 || !cs->IsBlockLevel() || e->tag == nullptr)
        return false;
    // Tables keep the backgrounds their own elements draw.
    static const char* const kOwnDrawing[] = {"BODY", "HTML", "TABLE", "TR", "TD", "TH", "CAPTION", "THEAD",
        "TBODY", "TFOOT", "IMG", "INPUT", "SELECT", "TEXTAREA", "HR"};
    const char* name = e->tag->BareName();
    for (const char* n : kOwnDrawing)
        if (std::strcmp(name, n) == 0)
            return false;
    return true;
}

}   // namespace

#include <algorithm>

TagDocElem::TagDocElem(Tag* t, TagAttr* a) : tag(t), attrs(a) {}

TagDocElem::~TagDocElem()
{
    bool report = TraceOn(kTraceAttributes);
    // The list is freed in a loop: tags may carry thousands of attributes.
    for (TagAttr* a = attrs; a != nullptr;) {
        TagAttr* n = a->next;
        if (report && !a->read)
            DiagErr("warning, attribute %s=%s not read\n", a->name ? a->name : "(null)",
                a->value.String() ? a->value.String() : "(novalue)");
        delete a;
        a = n;
    }
    attrs = nullptr;
    if (childStyle != nullptr && childStyle != style && childStyle->tId == id)
        delete childStyle.get();
    if (tag != nullptr && !tag->shared)
        delete tag.get();
}

void TagDocElem::Inclosed(DocElem* p)
{
    DocElem::Inclosed(p);
    parent = p;
}

bool TagDocElem::HideContent()
{
    if (firstChild == nullptr)
        return false;
    styleHidden = firstChild;
    firstChild = nullptr;
    return true;
}

Style* TagDocElem::ChildrenStyle() const { return childStyle != nullptr ? childStyle : style; }

Style* TagDocElem::CloneChildStyle()
{
    if (childStyle != nullptr && childStyle != style && childStyle->tId == id)
        delete childStyle.get();
    const Style* base = style != nullptr ? style.get() : StyleMgr::DefaultStyleMgr;
    childStyle = base->clone(id);
    return childStyle;
}

void TagDocElem::draw(DrawingSurface* surface, bool refresh)
{
    // A block's background, before its content draws over it: from its
    // top to the end of its last line, across its band.
    if (!refresh && surface != nullptr && h > 0 && constraint != nullptr && DrawsBackground(this)) {
        Style fill;
        fill.bgColor = {computed->backgroundColor.r, computed->backgroundColor.g, computed->backgroundColor.b, 0};
        int left = constraint->left;
        surface->FillRect(left, y, constraint->right + 1 - left, h, &fill);
    }
    printPosition("Tag_draw");
}

const char* TagDocElem::toString() const { return tag != nullptr ? tag->Name() : "UnknowClosingTag"; }

bool TagDocElem::IsClosingTag() const { return tag != nullptr && tag->closing; }

bool TagDocElem::close(const Tag* closing, DocElem* closer)
{
    if (tag == nullptr || tag->closing)
        return false;
    if (closing == nullptr || !closing->closing || firstChild != nullptr)
        return false;
    if (!closing->SameName(*tag))
        return false;
    firstChild = next;
    if (firstChild != nullptr)
        firstChild->Inclosed(this);
    next = nullptr;
    if (closer != nullptr)
        closer->ClosingParent(this);
    return true;
}

void TagDocElem::ClosingParent(DocElem* opener)
{
    if (!IsClosingTag())
        DiagErr("ERROR : try to set matching openning tag for a non-closing tag : id=%d\n", id);
    parent = opener;
}

short TagDocElem::StartIndent() const
{
    const Style* s = ChildrenStyle();
    return s != nullptr ? s->Indent() : 0;
}

void TagDocElem::place()
{
    // A box height from the last layout is the opener's own again until
    // its end is placed.
    if (heightBeforeBox >= 0) {
        h = heightBeforeBox;
        heightBeforeBox = -1;
    }
    Constraint* c = constraint;
    const TagInfo* info = tag != nullptr ? tag->info : nullptr;
    // The line an opening tag starts belongs to its content (a DD or a
    // BLOCKQUOTE starts it indented); the line after a closing tag to what
    // follows the element, as indented as the element itself.
    const Style* after = style;
    if (tag != nullptr && tag->closing && parent != nullptr && parent->style != nullptr)
        after = parent->style.get();
    if (c != nullptr && info != nullptr && !tag->closing && info->breakBefore >= 0) {
        if (info->kind != 1 && c->OnlyMarkerOnLine()) {
            // A list item's content that starts with a block (a paragraph,
            // a heading, a list) keeps the marker on its first line: the
            // space above the block goes above the marker.
            int markerEnd = c->lineFirst->x + c->lineFirst->w;
            c->LowerLine(info->breakBefore);
            c->x = std::max(markerEnd, c->left + StartIndent());
        } else {
            c->BreakLine(c->left + StartIndent(), info->breakBefore);
        }
    }
    PlaceInFlow(w);
    // The end of the content of an element with a band of its own (a
    // cell, a caption) ends that band's last line, lining it up.
    if (c != nullptr && tag != nullptr && tag->closing && parent != nullptr && c->owner == parent
        && parent->ChildConstraint() == c && parent->constraint != c)
        c->FinishLine();
    if (c != nullptr && info != nullptr && (tag->closing || info->kind == 1) && info->breakAfter >= 0)
        c->BreakLine(c->left + (after != nullptr ? after->Indent() : 0), info->breakAfter);
    // The end of an element with a background of its own: its box reaches
    // down to here.
    if (c != nullptr && tag != nullptr && tag->closing && parent != nullptr)
        if (TagDocElem* opener = parent->AsTagDocElem(); opener != nullptr && DrawsBackground(opener))
        {
            if (opener->heightBeforeBox < 0)
                opener->heightBeforeBox = opener->h;
            opener->h = std::max(0, c->y + c->lineHeight - opener->y);
        }
    if (c != nullptr && x + w - 1 > c->right && c->owner != nullptr) {
        DiagErr("Warning: Tag %s(%d): constraint from %s(%d) too small : got %d, needs %d\n", toString(), id,
            c->owner->toString(), c->owner->id, c->right, x + w - 1);
        c->owner->update(x + w - 1, y, y + h - 1);
    }
    printPosition("Tag_place");
}
