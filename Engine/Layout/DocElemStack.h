#pragma once

// DocElemStack: the stack of pending elements of a tree walk. DocWalker:
// a pre-order walker over the element tree (an element before its
// children, its children before its next sibling).
//
// The stack grows as needed: deeply nested documents (thousands of unclosed
// tags are common in real pages) are walked whole, without recursion.
// SIZE is kept as the nominal depth the walker is sized for.

#include "Engine/Forward.h"
#include "Engine/Layout/DocElem.h"

#include <vector>

class DocElemStack {
public:
    static constexpr int SIZE = 200;

    DocElemStack() { items.reserve(SIZE); }
    void push(DocElem* e) { items.push_back(e); }
    DocElem* head() const;
    void pop();
    int Depth() const { return static_cast<int>(items.size()); }
    bool Empty() const { return items.empty(); }

protected:
    std::vector<DocElem*> items;   // not owned
};

class DocWalker : public DocElemStack {
public:
    explicit DocWalker(DocElem* root);
    // The next element, or null at the end of the walk.
    DocElem* Next()
    {
        if (items.empty())
            return nullptr;
        DocElem* e = items.back();
        items.pop_back();
        return e;
    }
    // Continues the walk into e's children, then its following siblings.
    inline void Feed(DocElem* e);
    void FeedHidden(DocElem* e);

    // The element a walk from the document's first element visits after e,
    // found from the links alone: e's first child, else the next element,
    // else, past the closing tag that ends an element's content, what
    // follows that element; null at the end of the document.
    static DocElem* After(const DocElem* e);
};

// Walks visit every element of a page several times: feeding is inline
// (the pushes stay the elements' own).
inline void DocWalker::Feed(DocElem* e)
{
    e->pushNext(this);
    e->pushChildren(this);
}
