#include "Engine/Layout/DocElemStack.h"

#include "Engine/Base/Assert.h"
#include "Engine/Layout/DocElem.h"

DocElem* DocElemStack::head() const
{
    VN_ASSERT("Engine/DocElemStack", !items.empty());
    return items.back();
}

void DocElemStack::pop()
{
    VN_ASSERT("Engine/DocElemStack", !items.empty());
    items.pop_back();
}

DocWalker::DocWalker(DocElem* root)
{
    if (root != nullptr)
        push(root);
}

void DocWalker::FeedHidden(DocElem* e) { e->pushHidden(this); }

DocElem* DocWalker::After(const DocElem* e)
{
    if (e->firstChild != nullptr)
        return e->firstChild;
    // The content of an element ends with its closing tag, whose parent is
    // the element: a chain without one is the document's own.
    while (e->next == nullptr) {
        DocElem* parent = e->IsClosingTag() ? e->Parent() : nullptr;
        if (parent == nullptr)
            return nullptr;
        e = parent;
    }
    return e->next;
}
