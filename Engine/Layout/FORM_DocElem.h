#pragma once

// FORM_DocElem: a form. It collects the controls inside it (Register, in
// document order) and builds the submission a button or Return asks for:
// its data set (every enabled, named control's entries, the button
// pressed among them) sent to ACTION (the page's own URL without one).
// A GET puts the data, urlencoded, in the query of the location it asks
// for (so the location field, the history, bookmarks and Reload hold it);
// a POST sends it as the request body, urlencoded, multipart/form-data or
// text/plain as ENCTYPE says, with the chosen files' bytes in a multipart
// body. A REQUIRED control left empty stops the submission. It also resets
// its controls and keeps the radio boxes of one name exclusive.
//
// Thread: the window's thread, like every element.

#include "Engine/Layout/TagDocElem.h"
#include "Engine/Loading/FormBody.h"
#include "Engine/Loading/Url.h"

#include <string>
#include <vector>

class FormControl;
class INPUT_DocElem;

class FORM_DocElem : public TagDocElem {
public:
    // A chosen file larger than this is not sent (the submission stops).
    static constexpr long long kMaxFileBytes = 256LL * 1024 * 1024;

    using TagDocElem::TagDocElem;

    void RelationSet(DrawingSurface* surface, Document* document) override;

    void Register(FormControl* control);
    // Every control back to its first state (values, boxes, lists, files).
    void Reset();
    // chosen is switched on and the other radio boxes of its name are off.
    void ChooseRadio(INPUT_DocElem* chosen);
    // Whether a radio box named name is on.
    bool RadioChosen(const std::string& name) const;

    // Fills query with the submission made with submitter pressed (null:
    // none): its URL, method and, for a POST, body and type. False, with
    // *refusal saying why in words for the status bar, when nothing is to
    // be sent: a REQUIRED control is empty, a chosen file cannot be read.
    bool Submit(const FormControl* submitter, UrlQuery* query, std::string* refusal);
    // What Return in one of its fields does: the press of its first submit
    // button (nothing when that one is disabled), or, without one, a
    // submission of the form when field is its only text field. False when
    // nothing is to be submitted (*refusal is then set only when a
    // submission was refused).
    bool SubmitImplicitly(const FormControl* field, UrlQuery* query, std::string* refusal);
    // The entries of a submission with submitter pressed, in document order,
    // as a GET (files by name only) or a POST in encoding would send them;
    // false, with *refusal set, when a file cannot be read.
    bool Entries(const FormControl* submitter, bool post, FormBody::Encoding encoding, std::vector<FormEntry>* entries,
        std::string* refusal) const;

    // 2 GET from a form, 3 POST; 0 when METHOD named neither (the form is
    // then sent as a GET).
    ProtocolMethod method = kMethodFormGet;
    const char* action = nullptr;    // the ACTION value, in the attribute list
    const char* name = nullptr;      // the NAME value, likewise
    const char* enctype = nullptr;   // the ENCTYPE value, likewise
    std::vector<FormControl*> fields;   // not owned; every control, in document order
    std::string pageUrl;   // where a form without ACTION is sent
};
