#include "Engine/Layout/DocElem.h"

#include "Engine/Base/Assert.h"
#include "Engine/Base/Trace.h"
#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Layout/Constraint.h"
#include "Engine/Layout/DocElemStack.h"
#include "Engine/Layout/Style.h"
#include "Engine/Loading/Url.h"

#include <algorithm>

std::atomic<int> DocElem::idGen{1};

namespace {

// Ids are taken from the shared counter a block at a time and handed out
// in order on each thread: a page makes an element per word, and one
// window's elements are numbered as one at a time would number them.
constexpr int kIdBlock = 1024;

int NextId()
{
    thread_local int next = 0;
    thread_local int end = 0;
    if (next == end) {
        next = DocElem::idGen.fetch_add(kIdBlock, std::memory_order_relaxed);
        end = next + kIdBlock;
    }
    return next++;
}

}   // namespace

DocElem::DocElem() : id(NextId()) {}

DocElem::~DocElem()
{
    // A band of its own is freed by the class that made it.
    if (constraint != nullptr && constraint->owner == this)
        delete constraint.get();
    if (style != nullptr && style->tId == id)
        delete style.get();
}

void DocElem::Attached(DocElem* a, DocElem* s)
{
    // Elements are appended one after the other: a is either s (the
    // element made last), or the element s closed, or null when a
    // document starts anew. AttachedTo tells which from the links.
    VN_ASSERT("Engine/DocElem", a == nullptr || a == s || (s != nullptr && s->Parent() == a));
    sourcePrev = s;
    links = static_cast<uint8_t>(a != nullptr ? links | kAttached : links & ~kAttached);
}

void DocElem::Relink(DocElem* s, bool first)
{
    sourcePrev = s;
    links = static_cast<uint8_t>((links & ~(kAttached | kInclosed)) | (s != nullptr ? kAttached : 0)
        | (first ? kInclosed : 0));
}

DocElem* DocElem::AttachedTo() const
{
    if ((links & kAttached) == 0)
        return nullptr;
    DocElem* s = sourcePrev;
    // Appended behind the element made just before it (which may have
    // become its parent since), or else behind the element that one closed.
    if (s->next == this || (links & kInclosed) != 0)
        return s;
    return s->Parent();
}

void DocElem::Inclosed(DocElem* p)
{
    // The first child of an element is made right after it.
    VN_ASSERT("Engine/DocElem", p == sourcePrev);
    links = static_cast<uint8_t>(p != nullptr ? links | kInclosed : links & ~kInclosed);
}

Style* DocElem::ChildrenStyle() const { return style; }

Constraint* DocElem::NewConstraint(int left, int right)
{
    Constraint* c = new Constraint();
    c->Reset(left, right);
    c->owner = this;
    return c;
}

void DocElem::RelationSet(DrawingSurface* surface, Document*)
{
    Constraint* candidate = nullptr;
    DocElem* attachedTo = nullptr;
    if (DocElem* parent = Parent()) {
        style = parent->ChildrenStyle();
        candidate = parent->ChildConstraint();
    } else if ((attachedTo = AttachedTo()) != nullptr) {
        if (attachedTo->style != nullptr)
            style = attachedTo->style;
        candidate = attachedTo->constraint;
    }
    if (candidate != nullptr)
        constraint = candidate;
    if (style == nullptr)
        style = StyleMgr::DefaultStyleMgr;
    if (constraint == nullptr) {
        if (attachedTo != nullptr || Parent() != nullptr)
            DiagErr("Warning : no constraint from parent for non-root DocElem id=%d\n", id);
        constraint = NewConstraint(0, surface != nullptr ? surface->width : 0);
    }
    geometry(surface);
}

void DocElem::geometry(DrawingSurface*) {}

void DocElem::dynamicGeometry(DrawingSurface*)
{
    Constraint* child = ChildConstraint();
    if (child != nullptr && child != constraint)
        minWidth = std::max(minWidth, child->minWidth);
    if (constraint != nullptr)
        constraint->minWidth = std::max(constraint->minWidth, minWidth);
}

void DocElem::initPlacement()
{
    if (constraint != nullptr && constraint->owner == this)
        constraint->Reset(0, 300);
    Constraint* child = ChildConstraint();
    if (child != nullptr && child != constraint && child->owner == this)
        child->Reset(0, 300);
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

void DocElem::ClosingParent(DocElem*)
{
    // Only tag elements close tags (and keep the opener); a text run never
    // reaches here.
    DiagErr("ERROR : ClosingParent called on a non-tag element : id=%d\n", id);
}

bool DocElem::update(int right, int, int)
{
    Constraint* child = ChildConstraint();
    if (child != nullptr && child->flow != nullptr) {
        // A styled band keeps its edges: content wider than it overflows,
        // and the page grows to show it.
        child->flow->extentRight = std::max(child->flow->extentRight, right);
        return false;
    }
    if (child != nullptr && child->owner == this && child->right < right) {
        DiagOut("update id=%d significant right %d was %d\n", id, right, child->right);
        child->right = right;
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
    if (!TraceOn(kTraceLayout))
        return;
    const Constraint* c = constraint;
    const DocElem* parent = Parent();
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
