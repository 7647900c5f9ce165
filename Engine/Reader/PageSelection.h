#pragma once

// PageSelection: the part of a page's text (PageText) a person selected.
// A press starts it at a position in a unit (a character boundary for a
// click, the word of a double click, the line of a triple click); dragging
// or a Shift+click moves its other end, in the same unit, either side of
// where it started. Its ends are positions (piece and byte), so it stays
// on the same words when the page is laid out again.
//
// Thread: the window's.

#include "Engine/Reader/PageText.h"

#include <cstdint>
#include <string>

class PageSelection {
public:
    enum Unit { kCharacter, kWord, kLine };

    void Clear();
    // Nothing selected (a click leaves the place it was made, which a
    // Shift+click extends from).
    bool Empty(const PageText& text) const;
    // Starts at p: the selection is the unit around it (nothing for a
    // character).
    void Start(const PageText& text, PageText::Position p, Unit unit);
    // The moving end goes to p; what started it stays selected.
    void Extend(const PageText& text, PageText::Position p);
    void SelectAll(const PageText& text);
    // Whether a press has placed it (Extend needs a start).
    bool Started() const { return started; }

    // The selected text offsets [from, to).
    void Range(const PageText& text, uint32_t* from, uint32_t* to) const;
    // The selected text for the clipboard.
    std::string Text(const PageText& text) const;

private:
    // The unit Start selected, and where the moving end is.
    PageText::Position anchorFrom;
    PageText::Position anchorTo;
    PageText::Position focus;
    Unit unit = kCharacter;
    bool started = false;
};
