/*
 * Edits a UTF-8 string together with its caret and anchor, all held by reference, so each change
 * lands directly in the field that owns them. The constructor first brings both offsets to valid
 * character boundaries, and the static scanning functions find the neighbouring boundaries for
 * deletions and moves. Caret moves go through MoveTo, while Insert, Backspace and Delete share
 * DeleteSelection. After a change of the text, caret and anchor are equal, so no selection is left
 * over.
 */
#include "Engine/Layout/FieldEditor.h"

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx; a byte of another form starts a character.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Taking every byte from 0x80 up as part of a word keeps multi-byte characters whole in the word
// scans.
bool IsWordByte(unsigned char c)
{
    return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

}   // namespace

FieldEditor::FieldEditor(std::string* t, size_t* c, size_t* a, bool lines)
    : text(*t), caret(*c), anchor(*a), multiLine(lines)
{
    // The caret is clamped first because an anchor out of range falls back to it, which drops the
    // selection. An offset inside a character then moves to its start: in the two bytes C3 A9, 1
    // becomes 0.
    if (caret > text.size())
        caret = text.size();
    if (anchor > text.size())
        anchor = caret;
    // Offsets land on character boundaries.
    while (caret > 0 && caret < text.size() && IsContinuation(static_cast<unsigned char>(text[caret])))
        caret--;
    while (anchor > 0 && anchor < text.size() && IsContinuation(static_cast<unsigned char>(text[anchor])))
        anchor--;
}

// In the bytes 61 C3 A9, offset 3 steps to 2, a continuation byte, and on to 1, the start of the
// character.
size_t FieldEditor::PreviousChar(const std::string& s, size_t offset)
{
    if (offset > s.size())
        offset = s.size();
    if (offset == 0)
        return 0;
    size_t i = offset - 1;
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

// Skips the separators before offset, then the word before them. In "one, two", offset 8 gives 5
// and offset 5 gives 0.
size_t FieldEditor::WordStartBefore(const std::string& s, size_t offset)
{
    if (offset > s.size())
        offset = s.size();
    size_t i = offset;
    while (i > 0 && !IsWordByte(static_cast<unsigned char>(s[i - 1])))
        i--;
    while (i > 0 && IsWordByte(static_cast<unsigned char>(s[i - 1])))
        i--;
    return i;
}

// The mirror of WordStartBefore: in "one, two", offset 3 passes the comma and the blank and gives
// 8.
size_t FieldEditor::WordEndAfter(const std::string& s, size_t offset)
{
    size_t i = offset;
    while (i < s.size() && !IsWordByte(static_cast<unsigned char>(s[i])))
        i++;
    while (i < s.size() && IsWordByte(static_cast<unsigned char>(s[i])))
        i++;
    return i;
}

bool FieldEditor::DeleteSelection()
{
    if (!HasSelection())
        return false;
    size_t from = SelectionStart();
    text.erase(from, SelectionEnd() - from);
    caret = anchor = from;
    return true;
}

// Filters the input first and applies the limit afterwards, so dropped control characters use up
// no room. The selection is deleted only once it is certain that something goes in.
bool FieldEditor::Insert(const char* typed, size_t length, long maxChars)
{
    if (typed == nullptr || length == 0)
        return false;
    std::string kept;
    kept.reserve(length);
    for (size_t i = 0; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(typed[i]);
        if (multiLine && c == '\r') {
            kept.push_back('\n');
            // The LF of a CR LF pair is skipped here; otherwise one line break would become two.
            if (i + 1 < length && typed[i + 1] == '\n')
                i++;
            continue;
        }
        if (multiLine && (c == '\n' || c == '\t')) {
            kept.push_back(static_cast<char>(c));
            continue;
        }
        if (c < 0x20 || c == 0x7F)
            continue;
        kept.push_back(static_cast<char>(c));
    }
    size_t selected = HasSelection() ? CountChars(text.data() + SelectionStart(), SelectionEnd() - SelectionStart()) : 0;
    if (maxChars >= 0) {
        // The selection is about to be replaced, so its characters do not count. With a limit of 5
        // and "ell" selected in "hello", have is 2 and room is 3. A text already over the limit
        // gives room 0 instead of an unsigned wrap.
        size_t have = CountChars(text.data(), text.size()) - selected;
        size_t room = have < size_t(maxChars) ? size_t(maxChars) - have : 0;
        // Cut at a character boundary after room characters.
        size_t end = 0;
        for (size_t n = 0; n < room && end < kept.size(); n++)
            end = NextChar(kept, end);
        kept.resize(end);
    }
    if (kept.empty())
        return false;   // nothing typable, or no room: the selection stays too
    // This also moves the caret to the selection's start, where the new text belongs.
    DeleteSelection();
    text.insert(caret, kept);
    caret += kept.size();
    anchor = caret;
    return true;
}

bool FieldEditor::Backspace(bool byWord)
{
    if (DeleteSelection())
        return true;
    if (caret == 0)
        return false;
    size_t from = byWord ? WordStartBefore(text, caret) : PreviousChar(text, caret);
    text.erase(from, caret - from);
    caret = anchor = from;
    return true;
}

bool FieldEditor::Delete(bool byWord)
{
    if (DeleteSelection())
        return true;
    if (caret >= text.size())
        return false;
    size_t to = byWord ? WordEndAfter(text, caret) : NextChar(text, caret);
    text.erase(caret, to - caret);
    anchor = caret;
    return true;
}

// An offset past the end is clamped, but one inside a character is not corrected, so callers must
// pass a boundary.
bool FieldEditor::MoveTo(size_t offset, bool extend)
{
    if (offset > text.size())
        offset = text.size();
    size_t oldCaret = caret;
    size_t oldAnchor = anchor;
    caret = offset;
    if (!extend)
        anchor = caret;
    // The anchor is compared too, since dropping a selection can leave the caret where it was and
    // still needs a redraw.
    return caret != oldCaret || anchor != oldAnchor;
}

bool FieldEditor::Left(bool extend)
{
    // With bytes 2 to 5 selected, a plain Left lands on 2, whichever end the caret is at.
    if (!extend && HasSelection())
        return MoveTo(SelectionStart(), false);
    return MoveTo(PreviousChar(text, caret), extend);
}

bool FieldEditor::Right(bool extend)
{
    if (!extend && HasSelection())
        return MoveTo(SelectionEnd(), false);
    return MoveTo(NextChar(text, caret), extend);
}

// Word moves start from the caret even when there is a selection, unlike Left and Right.
bool FieldEditor::WordLeft(bool extend) { return MoveTo(WordStartBefore(text, caret), extend); }

bool FieldEditor::WordRight(bool extend) { return MoveTo(WordEndAfter(text, caret), extend); }

bool FieldEditor::Home(bool extend) { return MoveTo(0, extend); }

bool FieldEditor::End(bool extend) { return MoveTo(text.size(), extend); }

// The caret goes to the end, so a following move with extend changes the selection from there. In
// an empty text nothing changes and the result is false.
bool FieldEditor::SelectAll()
{
    bool changed = anchor != 0 || caret != text.size();
    anchor = 0;
    caret = text.size();
    return changed;
}
