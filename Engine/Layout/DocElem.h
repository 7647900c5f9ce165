#pragma once

// DocElem: the base of every document element and the layout protocol the
// formatter drives: linking (Attached, Inclosed, close), inheritance
// (RelationSet), measuring (geometry, dynamicGeometry), placement
// (initPlacement, place, update), drawing and hit testing.
//
// Coordinates are document pixels. Ownership: the formatter owns every
// element; an element owns the bands whose owner it is and the styles
// carrying its id. Elements made while the formatter reads a document live
// in its arena (DocObject): they go before the formatter does. Thread: the
// window's thread; only idGen is shared.

#include "Engine/Forward.h"
#include "Engine/Layout/RunArena.h"

#include <atomic>

class DocElemStack;

class DocElem : public DocObject {
public:
    DocElem();
    virtual ~DocElem();
    DocElem(const DocElem&) = delete;
    DocElem& operator=(const DocElem&) = delete;

    virtual void Attached(DocElem* attachedTo, DocElem* sourcePrev);
    virtual void Inclosed(DocElem* parent);
    virtual Style* ChildrenStyle() const;
    virtual void RelationSet(HTMLFrame* frame);
    virtual void geometry(HTMLFrame* frame);
    virtual void dynamicGeometry(HTMLFrame* frame);
    virtual void initPlacement();
    virtual void draw(HTMLFrame* frame, bool refresh) = 0;
    virtual const char* toString() const = 0;
    virtual DocElem* Hides() const;
    virtual void pushNext(DocElemStack* stack);
    virtual void pushChildren(DocElemStack* stack);
    virtual void pushHidden(DocElemStack* stack);
    virtual bool close(const Tag* closing, DocElem* closer);
    virtual void ClosingParent(DocElem* opener);
    virtual bool update(int right, int top, int bottom);
    virtual void place();
    virtual void printPosition(const char* label);
    virtual bool IsActive();
    virtual bool Action(::Action action, UrlQuery* query);
    virtual const char* printSpecific();

    // Lining up a line (Constraint::FinishLine): the distance from the
    // element's top to the baseline it wants its line to have, or
    // kNoBaseline for an element that stays at the top of its line; and the
    // blank pixels at its right end that may pass the end of the line.
    static constexpr int kNoBaseline = -0x7fffffff;
    virtual int Baseline() const { return kNoBaseline; }
    virtual int TrailingGap() const { return 0; }

    // True for tag elements written as closing tags.
    virtual bool IsClosingTag() const { return false; }
    // This element as a tag element, or null.
    virtual TagDocElem* AsTagDocElem() { return nullptr; }

    // Shared by every window: ids stay unique across documents built at
    // the same time, since style ownership is decided by id.
    static std::atomic<int> idGen;

    DocElem* next = nullptr;         // not owned
    DocElem* attachedTo = nullptr;   // not owned
    DocElem* sourcePrev = nullptr;   // not owned
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    int minWidth = 0;
    int id;
    Constraint* constraint = nullptr;        // owned when constraint->owner == this
    Constraint* childConstraint = nullptr;   // owned when different and owner == this
    DocElem* parent = nullptr;       // not owned
    DocElem* firstChild = nullptr;   // not owned
    Style* style = nullptr;          // owned when style->tId == id

protected:
    // The flow placement steps without the trace. A line that already
    // holds something ends first when fit pixels from the pen do not fit
    // the band; fit below 0: the element stays on the current line.
    void PlaceInFlow(int fit) { PlaceInFlow(fit, h > 0 && Baseline() != kNoBaseline); }
    // The same; text: the element sits on its line's baseline (its height
    // counts when the line's text sizes are compared).
    void PlaceInFlow(int fit, bool text);
    // A new band owned by this element.
    Constraint* NewConstraint(int left, int right);
};
