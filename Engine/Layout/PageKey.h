#pragma once

// The keys a page reacts to, as the page view hands them to the engine:
// typed text (UTF-8), the editing and moving keys of form fields, the keys
// that move the keyboard focus, and the clipboard commands of a field,
// each with the modifiers held.

enum class PageKey {
    kText,        // the text argument holds what was typed (a blank: Space)
    kBackspace,
    kDelete,
    kLeft,
    kRight,
    kUp,
    kDown,
    kHome,
    kEnd,
    kPageUp,
    kPageDown,
    kTab,         // next control or link
    kBacktab,     // previous one (Shift+Tab)
    kReturn,      // submits the field's form, presses a button, follows a link
    kEscape,      // closes an open drop-down list
    kSelectAll,   // Ctrl+A
    kCopy,        // Ctrl+C: the selection goes to the clipboard
    kCut,         // Ctrl+X
    kPaste,       // Ctrl+V: the text argument holds the clipboard's text
};

// Modifier bits held with a key (or a click).
enum PageKeyModifier : unsigned {
    kKeyShift = 1,     // extends a selection
    kKeyControl = 2,   // moves by words; adds to a list box's choice
    kKeyAlt = 4,       // Alt+Down opens a drop-down list
};
