#pragma once

// FieldFocus: the keyboard focus among a page's form fields and the keys
// it takes. Tab and Shift+Tab move the focus along the fields that take
// keys, in document order (from none to the first or the last); the
// focused field edits its text; Return in a field fills a query with its
// form's submission.
//
// Not owned: the fields. Thread: the window's.

#include "Engine/Forward.h"
#include "Engine/Layout/PageKey.h"

#include <vector>

class INPUT_DocElem;

class FieldFocus {
public:
    enum class KeyResult {
        kIgnored,   // not for the page
        kUsed,      // taken, nothing changed
        kChanged,   // taken, the page must be drawn again
        kSubmit,    // query holds a submission to follow
    };

    // A key for the page whose first element is root.
    KeyResult KeyDown(DocElem* root, PageKey key, const char* text, UrlQuery* query);
    // The field with the keyboard focus, or null.
    INPUT_DocElem* Focused() const { return focused; }
    // field (or none) takes the focus from the field that had it.
    void Focus(INPUT_DocElem* field);
    // The fields are gone: nothing has the focus (no field is told).
    void Forget() { focused = nullptr; }

private:
    // The fields that take keys, in document order.
    static std::vector<INPUT_DocElem*> KeyFields(DocElem* root);

    INPUT_DocElem* focused = nullptr;   // not owned
};
