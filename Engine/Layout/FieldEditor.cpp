/*
 * Edits a text owned by the caller through byte offsets that step over whole UTF-8 characters.
 * Edits and single steps find their boundaries with PreviousChar and NextChar, and each operation
 * updates the shared text and caret directly and reports whether it changed anything.
 */
#include "Engine/Layout/FieldEditor.h"

namespace {

// In UTF-8 the bytes after a character's first are 10xxxxxx: 0xA9 passes, while the leading byte
// 0xC3 gives 0xC0 and does not.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}   // namespace

FieldEditor::FieldEditor(std::string* t, size_t* c) : text(*t), caret(*c)
{
    // An offset past the end would make text.insert throw.
    if (caret > text.size())
        caret = text.size();
}

size_t FieldEditor::PreviousChar(const std::string& s, size_t offset)
{
    if (offset > s.size())
        offset = s.size();
    if (offset == 0)
        return 0;
    size_t i = offset - 1;
    // In a text of one ASCII letter and a two-byte character, offset 3 goes to 2, a continuation
    // byte, and then to 1.
    while (i > 0 && IsContinuation(static_cast<unsigned char>(s[i])))
        i--;
    return i;
}

size_t FieldEditor::NextChar(const std::string& s, size_t offset)
{
    if (offset >= s.size())
        return s.size();
    size_t i = offset + 1;
    while (i < s.size() && IsContinuation(static_cast<unsigned char>(s[i])))
        i++;
    return i;
}

size_t FieldEditor::CountChars(const char* s, size_t length)
{
    size_t n = 0;
    for (size_t i = 0; i < length; i++)
        n += !IsContinuation(static_cast<unsigned char>(s[i]));
    return n;
}

bool FieldEditor::Insert(const char* typed, size_t length, long maxChars)
{
    if (typed == nullptr || length == 0)
        return false;
    std::string kept;
    kept.reserve(length);
    for (size_t i = 0; i < length; i++) {
        // As a signed char, the bytes of multi-byte characters would be negative and fall under
        // the 0x20 test.
        unsigned char c = static_cast<unsigned char>(typed[i]);
        if (c < 0x20 || c == 0x7F)
            continue;
        kept.push_back(static_cast<char>(c));
    }
    if (maxChars >= 0) {
        size_t have = CountChars(text.data(), text.size());
        // A text already over the limit gives 0 rather than a wrapped difference. With a limit of
        // 5 and 4 characters present, room is 1, and a typed two-byte character still goes in
        // whole.
        size_t room = have < size_t(maxChars) ? size_t(maxChars) - have : 0;
        // Cut at a character boundary after room characters.
        size_t end = 0;
        for (size_t n = 0; n < room && end < kept.size(); n++)
            end = NextChar(kept, end);
        kept.resize(end);
    }
    if (kept.empty())
        return false;
    text.insert(caret, kept);
    caret += kept.size();
    return true;
}

bool FieldEditor::Backspace()
{
    if (caret == 0)
        return false;
    size_t from = PreviousChar(text, caret);
    text.erase(from, caret - from);
    caret = from;
    return true;
}

bool FieldEditor::Delete()
{
    if (caret >= text.size())
        return false;
    // The caret keeps its offset, as the text behind it moves up.
    text.erase(caret, NextChar(text, caret) - caret);
    return true;
}

bool FieldEditor::Left()
{
    if (caret == 0)
        return false;
    caret = PreviousChar(text, caret);
    return true;
}

bool FieldEditor::Right()
{
    if (caret >= text.size())
        return false;
    caret = NextChar(text, caret);
    return true;
}

bool FieldEditor::Home()
{
    bool moved = caret != 0;
    caret = 0;
    return moved;
}

bool FieldEditor::End()
{
    bool moved = caret != text.size();
    caret = text.size();
    return moved;
}
