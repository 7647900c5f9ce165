#pragma once

// Editing of a form field's text with its caret and selection: insertion
// of typed or pasted UTF-8 text at the caret (replacing the selection),
// deletion, and caret moves by characters (code points, never splitting a
// multi-byte character) and by words, each either moving the caret alone
// or extending the selection. The caret and the anchor (the selection's
// other end; equal to the caret when nothing is selected) are byte offsets
// into the text. The editor works on the field's own text, caret and
// anchor.

#include <cstddef>
#include <string>

class FieldEditor {
public:
    // None is owned; all outlive the editor. multiLine: the text may hold
    // line breaks (a TEXTAREA), kept as LF.
    FieldEditor(std::string* text, size_t* caret, size_t* anchor, bool multiLine = false);
    // Inserts the typed bytes at the caret in place of the selection,
    // dropping control characters (and line breaks in a one-line field;
    // CR LF and CR become LF in a multi-line one, and tabs stay). With a
    // limit of maxChars characters (negative: none) only what fits goes in.
    // True when the text changed.
    bool Insert(const char* typed, size_t length, long maxChars);
    // The selection, or the character (word, with byWord) before or after
    // the caret, is deleted.
    bool Backspace(bool byWord = false);
    bool Delete(bool byWord = false);
    // Caret moves; extend keeps the anchor (Shift), else the selection
    // goes (a move left or right without Shift from a selection lands on
    // its start or end). True when caret or selection changed.
    bool Left(bool extend = false);
    bool Right(bool extend = false);
    bool WordLeft(bool extend = false);    // to the start of the word before the caret
    bool WordRight(bool extend = false);   // to the end of the word after the caret
    bool Home(bool extend = false);        // the start of the text
    bool End(bool extend = false);         // its end
    bool MoveTo(size_t offset, bool extend);
    bool SelectAll();

    bool HasSelection() const { return anchor != caret; }
    size_t SelectionStart() const { return anchor < caret ? anchor : caret; }
    size_t SelectionEnd() const { return anchor < caret ? caret : anchor; }
    std::string Selected() const { return text.substr(SelectionStart(), SelectionEnd() - SelectionStart()); }
    bool DeleteSelection();

    // The start of the character before offset (0 at the start), and the
    // offset after the character at offset (the end at the end).
    static size_t PreviousChar(const std::string& s, size_t offset);
    static size_t NextChar(const std::string& s, size_t offset);
    // The number of characters of s[0..length).
    static size_t CountChars(const char* s, size_t length);
    // Word boundaries: words are runs of letters, digits and any
    // character beyond ASCII; blanks and ASCII punctuation part them.
    static size_t WordStartBefore(const std::string& s, size_t offset);
    static size_t WordEndAfter(const std::string& s, size_t offset);

private:
    std::string& text;
    size_t& caret;
    size_t& anchor;
    bool multiLine;
};
