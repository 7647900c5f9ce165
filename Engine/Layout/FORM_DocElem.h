#pragma once

// FORM_DocElem: a form. It collects the inputs inside it (Register, in
// document order) and builds the submission a submit button asks for: a
// query whose URL is the form's ACTION (the page's own URL without one),
// whose method is GET or POST and whose parameters are the name=value texts
// of the named fields that are switched on. It also resets its controls
// and keeps the radio boxes of one name exclusive.
//
// Thread: the window's thread, like every element.

#include "Engine/Layout/TagDocElem.h"
#include "Engine/Loading/Url.h"

#include <string>
#include <vector>

class INPUT_DocElem;

class FORM_DocElem : public TagDocElem {
public:
    using TagDocElem::TagDocElem;

    void RelationSet(DrawingSurface* surface, Document* document) override;
    // Fills query with the submission; always true.
    bool Action(::Action action, UrlQuery* query) override;

    void Register(INPUT_DocElem* input);
    // Every control back to its first state (values, check and radio boxes).
    void Reset();
    // chosen is switched on and the other radio boxes of its name are off.
    void ChooseRadio(INPUT_DocElem* chosen);
    // What Enter in one of its text fields does: the first submit button's
    // click, or, without one, a submission of the form when that field is
    // its only text field. False when nothing is to be submitted.
    bool SubmitFromField(INPUT_DocElem* field, UrlQuery* query);

    // 2 GET from a form, 3 POST; 0 when METHOD named neither (the form is
    // then sent as a GET).
    ProtocolMethod method = kMethodFormGet;
    const char* action = nullptr;   // the ACTION value, in the attribute list
    const char* name = nullptr;     // the NAME value, likewise
    std::vector<INPUT_DocElem*> fields;   // not owned; every input, in document order
    std::string pageUrl;   // where a form without ACTION is sent
};
