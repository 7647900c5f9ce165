#pragma once

// Editing of a form field's text with its caret: insertion of typed UTF-8
// text at the caret, deletion and caret moves by whole characters (code
// points), never splitting a multi-byte character. The caret is a byte
// offset into the text. The editor works on the field's own text and caret.

#include <cstddef>
#include <string>

class FieldEditor {
public:
    // Neither is owned; both outlive the editor.
    FieldEditor(std::string* text, size_t* caret);
    // Inserts the typed bytes at the caret, dropping control characters
    // (line breaks included: a field holds one line). With a limit of
    // maxChars characters (negative: none) only what fits goes in. True
    // when the text changed.
    bool Insert(const char* typed, size_t length, long maxChars);
    bool Backspace();
    bool Delete();
    bool Left();
    bool Right();
    bool Home();
    bool End();

    // The start of the character before offset (0 at the start), and the
    // offset after the character at offset (the end at the end).
    static size_t PreviousChar(const std::string& s, size_t offset);
    static size_t NextChar(const std::string& s, size_t offset);
    // The number of characters of s[0..length).
    static size_t CountChars(const char* s, size_t length);

private:
    std::string& text;
    size_t& caret;
};
