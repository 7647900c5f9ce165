#pragma once

// DocElem: the base of every document element and the layout protocol the
// formatter drives: linking (Attached, Inclosed, close), inheritance
// (RelationSet), measuring (geometry, dynamicGeometry), placement
// (initPlacement, place, update), drawing and hit testing. Elements measure
// and draw only on the DrawingSurface they are handed; what they need of
// their page (its URL, pictures, title and links) is in the Document
// RelationSet hands them.
//
// Coordinates are document pixels. Ownership: the formatter owns every
// element; an element owns the bands whose owner it is and the styles
// carrying its id. Elements made while the formatter reads a document live
// in its arena (DocObject): they go before the formatter does. Thread: the
// window's thread; only idGen is shared.

#include "Engine/Base/DocRef.h"
#include "Engine/Base/RunArena.h"
#include "Engine/Forward.h"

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
    virtual void RelationSet(DrawingSurface* surface, Document* document);
    virtual void geometry(DrawingSurface* surface);
    virtual void dynamicGeometry(DrawingSurface* surface);
    virtual void initPlacement();
    virtual void draw(DrawingSurface* surface, bool refresh) = 0;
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

    // True for the marker of a list item.
    virtual bool MarksItem() const { return false; }
    // True for tag elements written as closing tags.
    virtual bool IsClosingTag() const { return false; }
    // True for text runs (StrDocElem), without a virtual call.
    bool IsTextRun() const { return (links & kTextRun) != 0; }
    // Lies wholly outside a box that hides its overflow: not drawn
    // (OverflowClip).
    bool ClippedAway() const { return (links & kClippedAway) != 0; }
    void SetClippedAway(bool away)
    {
        links = static_cast<uint8_t>(away ? links | kClippedAway : links & ~kClippedAway);
    }
    // This element as a tag element, or null.
    virtual TagDocElem* AsTagDocElem() { return nullptr; }
    // Sized by itself (a picture, a field, a rule, a label): the page's
    // styles place it as one piece. Known once the styles are applied.
    bool IsAtomic() const { return (links & kAtomic) != 0; }
    void SetAtomic() { links |= kAtomic; }

    // For elements inserted once the tree is built (generated content):
    // the element made before this one becomes s, and this one is the
    // first child of s when first, else it follows s (or the element s
    // ends).
    virtual void Relink(DocElem* s, bool first);

    // The element this one was appended behind while the tree was built:
    // its previous sibling or, for the first child of an element, that
    // element; null for the first element of a document.
    DocElem* AttachedTo() const;
    // The enclosing element, set only on the first child of an element and
    // on a closing-tag element.
    virtual DocElem* Parent() const { return (links & kInclosed) != 0 ? sourcePrev.get() : nullptr; }
    // The band the element's children are placed in: its own band when it
    // makes one, else constraint.
    Constraint* ChildConstraint() const { return (links & kOwnBand) != 0 ? OwnBand() : constraint.get(); }

    // Shared by every window: ids stay unique across documents built at
    // the same time, since style ownership is decided by id. Threads take
    // ids from it in blocks.
    static std::atomic<int> idGen;

    // A page holds an element per word: the links are DocRefs (32 bits),
    // and what follows from the others is not kept (AttachedTo, Parent,
    // ChildConstraint).
    DocRef<DocElem> next;         // not owned
    DocRef<DocElem> sourcePrev;   // not owned
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    int minWidth = 0;
    int id;
    DocRef<Constraint> constraint;   // owned when constraint->owner == this
    DocRef<DocElem> firstChild;      // not owned
    DocRef<Style> style;             // owned when style->tId == id

protected:
    // What the links say beyond the fields.
    enum : uint8_t {
        kAttached = 1,   // appended behind an element (AttachedTo is not null)
        kInclosed = 2,   // the first child of an element
        kOwnBand = 4,    // places its children in a band of its own (OwnBand)
        kTextRun = 8,    // a StrDocElem
        kAtomic = 16,    // IsAtomic
        kClippedAway = 32,   // ClippedAway
    };
    uint8_t links = 0;

    // The band of an element that makes one (kOwnBand set).
    virtual Constraint* OwnBand() const { return constraint.get(); }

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
