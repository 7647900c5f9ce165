#pragma once

// The keys a page reacts to, as the page view hands them to the engine:
// typed text (UTF-8) and the editing and moving keys of form fields.

enum class PageKey {
    kText,        // the text argument holds what was typed
    kBackspace,
    kDelete,
    kLeft,
    kRight,
    kHome,
    kEnd,
    kTab,         // next field
    kBacktab,     // previous field (Shift+Tab)
    kReturn,      // submits the field's form
};
