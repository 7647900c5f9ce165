#pragma once

// BandFlow: what a band keeps when the page's style sheets lay it out
// (Constraint::flow; null for the built-in layout): the edges its lines
// have before floats shorten them, the vertical margins that end at its pen
// and still collapse with the next block's, the box whose top moves with
// the first margin of its content, a list item's marker waiting for the
// first line, and the block formatting context whose floats its lines go
// around.
//
// FloatContext: the floats of one block formatting context (the page, a
// float, a cell, a box that holds its floats), in document pixels.
//
// Ownership: a flow belongs to the record of the element whose band it
// serves (or the page's styles, for the document's band); it owns the
// floats of a context it roots. Thread: the window's.

#include "Engine/Style/CssValues.h"

#include <cstdint>
#include <memory>
#include <vector>

class DocElem;
struct Constraint;

// The margin box of a float: columns left..right, rows top..bottom - 1.
struct FloatArea {
    int left;
    int top;
    int right;
    int bottom;
    bool onRight;
};

class FloatContext {
public:
    // A context never holds more floats beside one another than this;
    // more of them start below the lowest (hostile pages stay linear).
    static constexpr size_t kMaxFloats = 256;

    void Reset();
    bool Empty() const { return areas.empty(); }
    void Add(const FloatArea& a);
    // The edges of a line at row y in a band from left to right, the
    // floats beside it taken away.
    void Edges(int y, int* left, int* right) const;
    // The first row at or below y clear of the floats on side.
    int ClearedY(::Clear side, int y) const;
    // The first row below y where a float beside row y ends; y itself when
    // none does.
    int NextBottom(int y) const;
    // The lowest row the floats reach (INT_MIN without floats).
    int Bottom() const { return bottom; }

private:
    std::vector<FloatArea> areas;
    int bottom = -0x7fffffff;
};

struct BandFlow {
    int boxLeft = 0;    // the band's edges before floats shorten a line
    int boxRight = 0;
    // The margins ending at the pen's line (positive and negative parts):
    // they collapse with the next block's while nothing is placed between.
    int marginPos = 0;
    int marginNeg = 0;
    bool atMargin = true;
    // The box whose top edge moves with the first margin of the band's
    // content (a box without top border and padding), until content comes.
    DocElem* collapseThrough = nullptr;   // not owned
    // The top of a list item's marker, kept level with the first line.
    int* markerY = nullptr;               // not owned
    // The flow whose floats this band's lines go around: its own when the
    // band roots a block formatting context.
    BandFlow* bfc = nullptr;              // not owned
    std::unique_ptr<FloatContext> floats; // of a context this band roots
    // The rightmost column and lowest row content of this context reached
    // (the document's flow: what the page's size must hold).
    int extentRight = -0x7fffffff;
    int extentBottom = -0x7fffffff;

    // A new pass: the band spans left..right; it roots a context when
    // root, else takes the one of parent (may be null).
    void Reset(int left, int right);
    void Begin(BandFlow* parent, bool root);
    FloatContext* Floats() const { return bfc != nullptr ? bfc->floats.get() : nullptr; }
    FloatContext& OwnFloats();
    // Content with a size was placed: margins no longer collapse across it.
    void ContentPlaced()
    {
        atMargin = false;
        collapseThrough = nullptr;
        markerY = nullptr;
    }
};

// Band operations of the styled layout, on bands whose flow is set.
namespace BandLayout {

// The current line ends if it holds anything; the pen goes to the band's
// left edge.
void EndLine(Constraint* c);
// Adds a vertical margin (pos >= 0, neg <= 0) at the pen, collapsing with
// the margins ending there; boxes whose tops collapse with it move along.
void AddMargin(Constraint* c, int pos, int neg);
inline void AddMargin(Constraint* c, int m) { AddMargin(c, m > 0 ? m : 0, m < 0 ? m : 0); }
// The line at the pen takes the edges the floats leave it; the pen moves
// with the left edge when the line is empty.
void FitLine(Constraint* c);
// Moves the pen down until a line of at least width pixels fits beside the
// floats (or none is left beside it); true when it moved.
bool DropBelowFloats(Constraint* c, int width);
// The pen moves below the floats on side.
void Clear(Constraint* c, ::Clear side);

}   // namespace BandLayout
