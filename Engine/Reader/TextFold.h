#pragma once

// TextFold: text brought to the form a search compares, with the way back
// to the bytes it came from. Every blank (space, tab, line feed,
// non-breaking space) becomes a space, and unless case counts letters are
// compared without their case and their accents, as browsers' find does:
// "É", "é" and "e" are one letter, "ß" is "ss", "ﬁ" is "fi".
//
// Thread: any; the folding tables are the Unicode data Qt carries.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TextFold {
public:
    enum Case { kIgnoreCase, kMatchCase };

    // Folds utf8 (invalid bytes stay as they are).
    void Fold(const std::string& utf8, Case how);
    const std::string& Folded() const { return folded; }
    // The offset in the text folded of the folded offset at. An offset
    // inside what one character folded to maps to that character's start,
    // or its end when it ends a range (end).
    enum Side { kStart, kEnd };
    uint32_t Original(uint32_t at, Side side) const;

    // The folded form of a query, alone.
    static std::string FoldQuery(const std::string& utf8, Case how);

private:
    std::string folded;
    // The characters whose folded bytes differ from their own, in order;
    // between them offsets go one to one.
    struct Change {
        uint32_t folded;          // where its folded bytes start
        uint32_t original;        // where its own start
        uint32_t foldedLength;
        uint32_t originalLength;
    };
    std::vector<Change> changes;
};
