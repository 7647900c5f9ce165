#pragma once

// PageText: the text of a laid-out page as a reader sees it, and where
// each piece of it is drawn. Pieces are the text runs in reading order
// (the walk: a table's cells row by row) and the markers of list items
// ("1. ", "• "); between two pieces stands what the layout puts between
// them: nothing where runs touch, a blank where the line goes on, a line
// feed where a line ends, an empty line between blocks a tag sets apart
// (a paragraph, a heading, a table), as many line feeds as line breaks
// (BR, the lines of PRE), and a tab between the cells of a table row.
// The runs of a laid-out line (in one band) make a Line.
//
// Offsets are in bytes of Text() (UTF-8). A piece's bytes are its
// element's text as it is (a run's text, non-breaking spaces included);
// Export gives the text for the clipboard and files, with those spaces
// plain. Built from the elements' boxes of the last layout: a layout that
// moves them asks for a new build; the pieces of one element list are the
// same in every build (so positions kept as piece and byte survive it).
//
// Not owned: the elements, which must outlive the PageText. Thread: the
// window's.

#include "Engine/Base/DocRef.h"
#include "Engine/Forward.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A part of a page's text: offsets, to one past its end.
struct TextRange {
    uint32_t from;
    uint32_t to;
};

class PageText {
public:
    struct Piece {
        DocRef<DocElem> element;   // a text run, or the list item of a marker
        uint32_t start;            // in Text()
        uint32_t length;
        uint32_t line;             // index into Lines()
    };
    struct Line {
        int top;        // the least y and the largest y + h of its runs
        int bottom;     // one past the last row
        int left;       // the first run's x and the last run's right edge
        int right;      // (its text, without the blank after it)
        uint32_t first; // its first and one past its last piece
        uint32_t end;
    };
    // A place in the text as its piece and a byte offset in the piece
    // (0 to length): what stays valid across builds of one element list.
    struct Position {
        uint32_t piece = 0;
        uint32_t offset = 0;
        friend bool operator==(Position a, Position b) { return a.piece == b.piece && a.offset == b.offset; }
        friend bool operator!=(Position a, Position b) { return !(a == b); }
        friend bool operator<(Position a, Position b)
        {
            return a.piece != b.piece ? a.piece < b.piece : a.offset < b.offset;
        }
    };

    // The text of the document whose first element is root, as its last
    // layout placed it (nothing for a null root).
    void Build(DocElem* root);
    void Clear();

    const std::string& Text() const { return text; }
    const std::vector<Piece>& Pieces() const { return pieces; }
    const std::vector<Line>& Lines() const { return lines; }
    bool Empty() const { return pieces.empty(); }

    // Text offsets of positions and back. A position past its piece's
    // length counts as its end; an offset between two pieces is the start
    // of the later one.
    uint32_t Offset(Position p) const;
    Position PositionOf(uint32_t offset) const;
    // The piece whose bytes hold offset (or the piece after the separator
    // holding it); Pieces().size() past the end.
    size_t PieceAt(uint32_t offset) const;
    // Whether piece i is a text run (drawn as its text, selectable).
    bool IsRun(size_t i) const;

    // The text position nearest to the document point x, y: on the line
    // holding y (the nearest line when none does), at the character
    // boundary nearest to x. Measures the run with surface. False when the
    // page has no text.
    bool PositionAt(DrawingSurface* surface, int x, int y, Position* out) const;
    // The x of a position's boundary in its run, in document pixels.
    int XOf(DrawingSurface* surface, Position p) const;

    // The word around offset (letters and digits, or one other character),
    // and the line (the laid-out line) around it, as text offsets.
    void WordAround(uint32_t offset, uint32_t* from, uint32_t* to) const;
    void LineAround(uint32_t offset, uint32_t* from, uint32_t* to) const;

    // text[from, to) for the clipboard or a file: non-breaking spaces as
    // blanks.
    std::string Export(uint32_t from, uint32_t to) const;

private:
    std::string text;
    std::vector<Piece> pieces;
    std::vector<Line> lines;
};
