#pragma once

// LABEL_DocElem: the label of a form control. Its content is laid out and
// drawn as any inline content; a click on it gives its control the
// keyboard focus and clicks it as its label (a check box toggles, a radio
// box is chosen, a button is pressed). Its control is the one whose ID is
// its FOR, else the first control inside it.
//
// Thread: the window's thread, like every element.

#include "Engine/Layout/TagDocElem.h"

#include <string>

class FormControl;

class LABEL_DocElem : public TagDocElem {
public:
    using TagDocElem::TagDocElem;
    void geometry(DrawingSurface* surface) override;
    bool IsActive() override { return true; }
    // A label leads nowhere: false (the formatter clicks its control).
    bool Action(::Action action, UrlQuery* query) override;
    // The control it labels in the document whose first element is root,
    // or null.
    FormControl* Control(DocElem* root) const;

    std::string forId;   // FOR, empty without
};
