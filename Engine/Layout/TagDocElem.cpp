#include "Engine/Layout/TagDocElem.h"

#include "Engine/Base/Trace.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Html/TagInfo.h"
#include "Engine/Layout/BoxLayout.h"
#include "Engine/Layout/Constraint.h"
#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Layout/Style.h"
#include "Engine/Style/ComputedStyle.h"

#include <algorithm>
#include <cstring>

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
    delete box.get();
}

void TagDocElem::MakeBox()
{
    if (box != nullptr)
        return;
    BlockBox* b = new BlockBox();
    b->band.owner = this;
    b->band.flow = &b->flow;
    box = b;
    links |= kOwnBand;
}

Constraint* TagDocElem::OwnBand() const { return box != nullptr ? &box->band : constraint.get(); }

void TagDocElem::dynamicGeometry(DrawingSurface* surface)
{
    if (box == nullptr) {
        DocElem::dynamicGeometry(surface);
        return;
    }
    // A box is as narrow as its content and its edges allow.
    minWidth = std::max(minWidth, BoxLayout::BoxMinWidth(this, box->band.minWidth));
    if (constraint != nullptr)
        constraint->minWidth = std::max(constraint->minWidth, minWidth);
}

void TagDocElem::Inclosed(DocElem* p)
{
    DocElem::Inclosed(p);
    parent = p;
}

void TagDocElem::Relink(DocElem* s, bool first)
{
    DocElem::Relink(s, first);
    // A closing tag keeps the element it closes.
    if (!IsClosingTag())
        parent = first ? s : nullptr;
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
    // The clone starts from style, not from the earlier childStyle, so a second call drops changes
    // made to the first clone.
    const Style* base = style != nullptr ? style.get() : StyleMgr::DefaultStyleMgr;
    childStyle = base->clone(id);
    return childStyle;
}

void TagDocElem::draw(DrawingSurface* surface, bool refresh)
{
    // A styled box's background and borders, before its content.
    if (!refresh && box != nullptr)
        BoxLayout::DrawBox(this, surface);
    else if (!refresh && computed != nullptr && !IsClosingTag() && BoxLayout::DecoratesInline(this))
        BoxLayout::DrawInline(this, surface);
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
    // What followed the opener becomes its content, and clearing next below keeps it from being
    // reached as siblings too. With nothing after the opener, firstChild stays null and the call
    // still succeeds.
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
    Constraint* c = constraint;
    if (c != nullptr && c->flow != nullptr) {
        BoxLayout::Place(this);
        return;
    }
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
    if (c != nullptr && x + w - 1 > c->right && c->owner != nullptr) {
        DiagErr("Warning: Tag %s(%d): constraint from %s(%d) too small : got %d, needs %d\n", toString(), id,
            c->owner->toString(), c->owner->id, c->right, x + w - 1);
        c->owner->update(x + w - 1, y, y + h - 1);
    }
    printPosition("Tag_place");
}
