#include "Engine/Layout/DocElem.h"

#include "Engine/Base/Trace.h"
#include "Engine/Browsing/HTMLFrame.h"
#include "Engine/Layout/Constraint.h"
#include "Engine/Layout/DocElemStack.h"
#include "Engine/Layout/Style.h"
#include "Engine/Loading/Url.h"

#include <algorithm>

std::atomic<int> DocElem::idGen{1};

DocElem::DocElem() : id(idGen.fetch_add(1, std::memory_order_relaxed)) {}

DocElem::~DocElem()
{
    if (childConstraint != nullptr && childConstraint != constraint && childConstraint->owner == this)
        delete childConstraint;
    if (constraint != nullptr && constraint->owner == this)
        delete constraint;
    if (style != nullptr && style->tId == id)
        delete style;
}

void DocElem::Attached(DocElem* a, DocElem* s)
{
    attachedTo = a;
    sourcePrev = s;
}

void DocElem::Inclosed(DocElem* p) { parent = p; }

Style* DocElem::ChildrenStyle() const { return style; }

Constraint* DocElem::NewConstraint(int left, int right)
{
    Constraint* c = new Constraint();
    c->Reset(left, right);
    c->owner = this;
    return c;
}

void DocElem::RelationSet(HTMLFrame* frame)
{
    Constraint* candidate = nullptr;
    if (parent != nullptr) {
        style = parent->ChildrenStyle();
        candidate = parent->childConstraint;
    } else if (attachedTo != nullptr) {
        if (attachedTo->style != nullptr)
            style = attachedTo->style;
        candidate = attachedTo->constraint;
    }
    if (candidate != nullptr)
        constraint = candidate;
    if (style == nullptr)
        style = StyleMgr::DefaultStyleMgr;
    if (constraint == nullptr) {
        if (attachedTo != nullptr || parent != nullptr)
            DiagErr("Warning : no constraint from parent for non-root DocElem id=%d\n", id);
        constraint = NewConstraint(0, frame != nullptr ? frame->width : 0);
    }
    if (childConstraint == nullptr)
        childConstraint = constraint;
    geometry(frame);
}

void DocElem::geometry(HTMLFrame*) {}

void DocElem::dynamicGeometry(HTMLFrame*)
{
    if (childConstraint != nullptr && childConstraint != constraint)
        minWidth = std::max(minWidth, childConstraint->minWidth);
    if (constraint != nullptr)
        constraint->minWidth = std::max(constraint->minWidth, minWidth);
}

void DocElem::initPlacement()
{
    if (constraint != nullptr && constraint->owner == this)
        constraint->Reset(0, 300);
    if (childConstraint != nullptr && childConstraint->owner == this)
        childConstraint->Reset(0, 300);
}

DocElem* DocElem::Hides() const { return nullptr; }

void DocElem::pushNext(DocElemStack* s)
{
    if (next != nullptr)
        s->push(next);
}

void DocElem::pushChildren(DocElemStack* s)
{
    if (firstChild != nullptr)
        s->push(firstChild);
}

void DocElem::pushHidden(DocElemStack* s)
{
    if (DocElem* hidden = Hides())
        s->push(hidden);
}

bool DocElem::close(const Tag*, DocElem*) { return false; }

void DocElem::ClosingParent(DocElem* opener)
{
    // Only tag elements close tags; a text run never reaches here.
    DiagErr("ERROR : ClosingParent called on a non-tag element : id=%d\n", id);
    parent = opener;
}

bool DocElem::update(int right, int, int)
{
    if (childConstraint != nullptr && childConstraint->owner == this && childConstraint->right < right) {
        DiagOut("update id=%d significant right %d was %d\n", id, right, childConstraint->right);
        childConstraint->right = right;
        printPosition("update");
        return true;
    }
    return false;
}

void DocElem::PlaceInFlow(int fit, bool text)
{
    Constraint* c = constraint;
    if (c == nullptr)
        return;
    int start = c->left + (style != nullptr ? style->Indent() : 0);
    if (fit >= 0 && c->x > start && c->x + fit - 1 > c->right)
        c->BreakLine(start, 0);
    x = c->x;
    y = c->y;
    c->x += w;
    c->lineHeight = std::max(c->lineHeight, h);
    c->Placed(this, text ? h : 0, style != nullptr && style->rise != kRiseNone);
}

void DocElem::place()
{
    PlaceInFlow(w);
    printPosition("place");
}

void DocElem::printPosition(const char* label)
{
    if (!TraceOn(0x10))
        return;
    const Constraint* c = constraint;
    DiagOut("%10s:%5d %s\t^%4d >%4d v%4d x=%5d y=%5d w=%3d h=%3d S%s %d|%d.%d>%d_%d\t%s>\n", label, id,
        toString(), parent ? parent->id : 0, next ? next->id : 0, firstChild ? firstChild->id : 0, x, y, w, h,
        style ? style->toString() : "", c && c->owner ? c->owner->id : 0, c ? c->left : 0, c ? c->x : 0,
        c ? c->right : 0, c ? c->y + c->lineHeight : 0, printSpecific());
}

bool DocElem::IsActive() { return false; }

bool DocElem::Action(::Action action, UrlQuery* query)
{
    if (query != nullptr)
        query->name = nullptr;
    if (action != ACTION_MOVE)
        DiagErr("WARNING : doc element %d is marked as active but no action\n", id);
    return false;
}

const char* DocElem::printSpecific() { return ""; }
