#pragma once

// FieldFocus: the keyboard focus among a page's form controls and links.
// Tab and Shift+Tab move it along every control that can take it (not
// hidden, not disabled) and every link, in document order (from none to
// the first or the last, and round); a click on a control gives it the
// focus, and a click elsewhere takes it away.
//
// Not owned: the elements. Thread: the window's.

#include "Engine/Forward.h"

#include <vector>

class FormControl;

class FieldFocus {
public:
    // The control or link with the keyboard focus, or null.
    DocElem* Focused() const { return focused; }
    // The control with the focus (null for none, or a link).
    FormControl* FocusedControl() const { return control; }
    // e (a control or a link; or none) takes the focus from the element
    // that had it.
    void Focus(DocElem* e);
    // Tab (forward) or Shift+Tab on the page whose first element is root:
    // false when the page has nothing to focus.
    bool Step(DocElem* root, bool forward);
    // The elements are gone: nothing has the focus (no element is told).
    void Forget()
    {
        focused = nullptr;
        control = nullptr;
    }

    // Whether e takes the focus: a control that can, or a link.
    static bool Focusable(DocElem* e);

private:
    // Everything that takes the focus, in document order.
    static std::vector<DocElem*> Focusables(DocElem* root);

    DocElem* focused = nullptr;      // not owned
    FormControl* control = nullptr;  // not owned: focused as a control
};
