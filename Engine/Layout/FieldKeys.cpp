/*
 * Maps a page key and its modifiers to one FieldEditor operation, under the rules of the field
 * being edited. Takes decides whether a key belongs to a text field at all, and Apply asks it
 * first, so both agree on what is refused. Nothing is stored between calls: the results go out
 * through the return value, changed and copied.
 */
#include "Engine/Layout/FieldKeys.h"

#include <cstring>

bool FieldKeys::Takes(PageKey key, unsigned modifiers)
{
    // Alt belongs to the window (Alt+Left goes back).
    if ((modifiers & kKeyAlt) != 0)
        return false;
    switch (key) {
    case PageKey::kText:
    case PageKey::kPaste:
    case PageKey::kBackspace:
    case PageKey::kDelete:
    case PageKey::kLeft:
    case PageKey::kRight:
    case PageKey::kHome:
    case PageKey::kEnd:
    case PageKey::kSelectAll:
    case PageKey::kCopy:
    case PageKey::kCut:
    case PageKey::kReturn:
        return true;
    default:
        return false;
    }
}

// changed must not be null. Return is a key that Takes accepts but Apply gives back as false,
// leaving the caller to decide what it means.
bool FieldKeys::Apply(FieldEditor& edit, PageKey key, const char* text, unsigned modifiers, const Rules& rules,
    std::string* copied, bool* changed)
{
    *changed = false;
    if (!Takes(key, modifiers) || key == PageKey::kReturn)
        return false;
    const bool extend = (modifiers & kKeyShift) != 0;
    const bool byWord = (modifiers & kKeyControl) != 0;
    switch (key) {
    case PageKey::kText:
    case PageKey::kPaste:
        // A refused edit still counts as taken, so the key does not go on to the page. strlen
        // needs text to end in a zero byte.
        if (!rules.readOnly && text != nullptr)
            *changed = edit.Insert(text, std::strlen(text), rules.maxLength);
        return true;
    case PageKey::kBackspace:
        if (!rules.readOnly)
            *changed = edit.Backspace(byWord);
        return true;
    case PageKey::kDelete:
        if (!rules.readOnly)
            *changed = edit.Delete(byWord);
        return true;
    case PageKey::kLeft: *changed = byWord ? edit.WordLeft(extend) : edit.Left(extend); return true;
    case PageKey::kRight: *changed = byWord ? edit.WordRight(extend) : edit.Right(extend); return true;
    case PageKey::kHome: *changed = edit.Home(extend); return true;
    case PageKey::kEnd: *changed = edit.End(extend); return true;
    case PageKey::kSelectAll: *changed = edit.SelectAll(); return true;
    case PageKey::kCopy:
    case PageKey::kCut:
        // Without a selection, or in a secret field, copied keeps what it held, and Cut deletes
        // nothing.
        if (rules.secret || !edit.HasSelection())
            return true;
        if (copied != nullptr)
            *copied = edit.Selected();
        // The text was copied before this deletion. In a read-only field Cut therefore acts as
        // Copy.
        if (key == PageKey::kCut && !rules.readOnly)
            *changed = edit.DeleteSelection();
        return true;
    default:
        return false;
    }
}
