#pragma once

// The keys every text field takes alike, one-line (INPUT) or multi-line
// (TEXTAREA): typing and pasting, deletion (Ctrl: a word), caret moves
// (Ctrl+Left and Ctrl+Right: by words; Shift: extending the selection),
// Home and End, select all, copy and cut. A read-only field moves and
// copies but does not change; a password field copies nothing.

#include "Engine/Layout/FieldEditor.h"
#include "Engine/Layout/PageKey.h"

#include <string>

struct FieldKeys {
    struct Rules {
        long maxLength = -1;    // characters; -1 none
        bool readOnly = false;
        bool secret = false;    // a password: nothing is copied out of it
    };
    // Applies key to the field edited by edit. True when the key is one a
    // text field takes (whether or not it changed anything); *changed tells
    // whether text, caret or selection moved; copied receives what Copy and
    // Cut take.
    static bool Apply(FieldEditor& edit, PageKey key, const char* text, unsigned modifiers, const Rules& rules,
        std::string* copied, bool* changed);
    // Whether a text field takes key with these modifiers at all.
    static bool Takes(PageKey key, unsigned modifiers);
};
