/*
 * Holds one focused element, along with the same element as a form control when it is one, so that
 * the control can be told. Step collects the focusable elements afresh on each call, finds the
 * focused one among them and passes its neighbour to Focus. Focus changes both pointers together.
 */
#include "Engine/Reader/FieldFocus.h"

#include "Engine/Layout/A_DocElem.h"
#include "Engine/Layout/DocElemStack.h"
#include "Engine/Layout/FormControl.h"

#include <algorithm>

bool FieldFocus::Focusable(DocElem* e)
{
    if (e == nullptr || e->IsTextRun())
        return false;
    if (auto* c = dynamic_cast<FormControl*>(e))
        return c->Focusable();
    auto* link = dynamic_cast<A_DocElem*>(e);
    return link != nullptr && link->IsActive();
}

std::vector<DocElem*> FieldFocus::Focusables(DocElem* root)
{
    std::vector<DocElem*> all;
    DocWalker walker(root);
    while (DocElem* e = walker.Next()) {
        if (Focusable(e))
            all.push_back(e);
        walker.Feed(e);
    }
    return all;
}

void FieldFocus::Focus(DocElem* e)
{
    if (e == focused)
        return;
    if (control != nullptr)
        control->SetFocused(false);
    focused = e;
    control = dynamic_cast<FormControl*>(e);
    if (control != nullptr)
        control->SetFocused(true);
}

bool FieldFocus::Step(DocElem* root, bool forward)
{
    std::vector<DocElem*> all = Focusables(root);
    if (all.empty())
        return false;
    auto at = std::find(all.begin(), all.end(), focused);
    size_t n = all.size();
    // Adding n - 1 modulo n steps back without an unsigned underflow: with 3 elements, back from
    // index 0 gives (0 + 2) % 3 = 2.
    size_t i;
    if (at == all.end())
        i = forward ? 0 : n - 1;
    else
        i = (size_t(at - all.begin()) + (forward ? 1 : n - 1)) % n;
    Focus(all[i]);
    return true;
}
