#pragma once

// TableDocElem: an HTML table. Its rows and cells register with it when the
// document is attached to a frame. At each formatting it measures the
// content of every cell, lets its TableDim choose the column widths, gives
// rows and cells their boxes, and stands on lines of its own in its band,
// at its left edge or, by its ALIGN (else the alignment of the text it
// stands in), centred or at its right; the ordinary flow then fills each
// cell's band. Content taller or wider than planned makes a cell grow its
// line (at once: what follows moves down) or its column (at the next
// redistribution). When the pass is over, the cells move their content to
// where VALIGN puts it.
//
// Without CELLSPACING and CELLPADDING a table has 2 pixels between its cells
// and 1 inside them, as browsers give; the spacing also lies between the
// table's edge (inside its border) and its outer cells. A caption takes
// the table's width above the grid (or below it), and is part of the
// table's box.
//
// Growing a line costs little: the table's size, the box of the cell being
// filled and the heights of the cells and the row of its line follow at
// once, and a row or cell gets its box when the walk reaches it. Only when
// the column widths change are the rows and cells laid out before
// repositioned, once, when the formatting pass ends (LayoutPass). The
// result is the same as repositioning everything at every growth, which is
// what the table does without a pass, when a cell of the table lies inside
// another of its cells, or with repositionEagerly set.
//
// Ownership: the grid and the row and cell records (not the elements, which
// belong to the formatter). Thread: the window's.

#include "Engine/Base/Events.h"
#include "Engine/Layout/LayoutPass.h"
#include "Engine/Layout/Style.h"
#include "Engine/Layout/TagDocElem.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CAPTION_DocElem;
class COL_DocElem;
class DocWalker;
class TableDim;
class TD_DocElem;
class TR_DocElem;

class TableDocElem : public TagDocElem, public EventProcessor, public LayoutPass::Finisher {
public:
    static constexpr int kDefaultSpacing = 2;
    static constexpr int kDefaultPadding = 1;

    static constexpr int kEventDraw = 0x44524157;   // 'DRAW': position rows and cells
    // Every line growth redistributes the widths and repositions every row
    // and cell at once (the reference the cheaper way is checked against).
    static std::atomic<bool> repositionEagerly;

    TableDocElem(Tag* tag, TagAttr* attrs);
    ~TableDocElem() override;

    void geometry(DrawingSurface* surface) override;
    void dynamicGeometry(DrawingSurface* surface) override;
    void initPlacement() override;
    void draw(DrawingSurface* surface, bool refresh) override;
    bool update(int right, int top, int bottom) override;
    void place() override;
    // A cell at line, col needs this width (height) for its content.
    virtual void updateCol(int line, int col, int width);
    virtual void updateLine(int line, int col, int height);
    void Process(int code) override;
    void PassEnded() override;

    void RegisterLine(TR_DocElem* row);
    void RegisterCell(TD_DocElem* cell);
    // The table's columns as its COLs declare them, in document order.
    void RegisterColumn(COL_DocElem* c) { columns.push_back(c); }
    // The table's first caption is its caption: whether c is it.
    bool RegisterCaption(CAPTION_DocElem* c);
    // The caption's content reaches lower: the table makes room for it.
    void CaptionGrew(CAPTION_DocElem* c);
    void PlaceChildren();
    void computeSize();

    // The space between neighbouring columns or lines.
    int Gap() const { return cellspacing + (border > 0 ? 1 : 0); }
    // From the table's edge to its outer cells: its border and a gap.
    int Inset() const { return border + Gap(); }
    // Whether this formatting has placed the table.
    bool PlacedThisPass() const { return placedThisPass; }
    // The walk reached the cell (the row): its box as the table has it now.
    void CellReached(TD_DocElem* cell);
    void RowReached(TR_DocElem* row);

    struct RowRecord {
        TR_DocElem* row;     // not owned
        uint32_t firstCell;  // index into cells
        uint32_t cellCount;
    };

    std::unique_ptr<TableDim> dim;
    std::vector<RowRecord> rows;
    std::vector<TD_DocElem*> cells;   // not owned; by row record, in document order
    int height = -1;
    int border = 0;
    int cellpadding = 0;
    int cellspacing = 0;

private:
    Constraint* OwnBand() const override { return band; }
    DocRef<Constraint> band;   // owned: where the table's rows stand (ChildConstraint)

    // Registers the cells; a WIDTH in percent is of reference.
    void RegisterCells(int reference);
    // The grid's height: lines, gaps, edges, at least HEIGHT.
    int64_t GridHeight() const;
    void Measure(TD_DocElem* cell, DocWalker& walker, int* cellMin, int* cellMax);
    // Redistributes the widths; whether a column's width changed.
    bool Distribute(int reqTableWidth);
    void LineGrew(int line, int col);
    void BoxOfCell(TD_DocElem* cell);
    void BoxOfRow(TR_DocElem* row);
    bool Eager() const;
    // The walk reached line: the lines above it are complete.
    void Reach(int line);
    // Rows and cells laid out before need their boxes again at the end of
    // the pass.
    void MarkStale();
    // From now on every growth repositions everything.
    void BecomeEager();
    void PushToFarthest(TD_DocElem* cell);

    int attrBorder = 0;     // as written; border and cellspacing are these,
    int attrSpacing = -1;   // or 2 with trace bit 0x800000 (-1: not written)
    int styledSpacing = -1;   // border-spacing with the page's styles (-1: none)
    // The spacing between cells when no trace bit forces one.
    int Spacing() const;
    // A cell's width as its styles give it, over what WIDTH said.
    static void StyledWidth(const TD_DocElem* cell, int* req, bool* percent);
    TextAlign placement = kTextLeft;   // ALIGN, when placementGiven
    bool placementGiven = false;
    CAPTION_DocElem* caption = nullptr;   // not owned
    std::vector<COL_DocElem*> columns;    // not owned
    int captionTop = 0;      // from the table's top to its grid
    int captionHeight = 0;   // the caption's part of h
    bool placedThisPass = false;
    bool irregular = false;          // a cell of this table lies inside another
    bool minsChanged = false;        // a column's min grew since the last distribution
    bool repositionQueued = false;   // a 'DRAW' waits for the end of the pass
    bool boxesStale = false;         // MarkStale was called in this pass
    int distributedAvail = 0;        // the width the last distribution shared
    TD_DocElem* latestCell = nullptr;   // the cell the walk reached last
    int frontier = -1;                  // the line the walk reached last
    TR_DocElem* frontierRow = nullptr;
    // Cells reached whose height follows the growth of the frontier line:
    // those of the line, and those spanning down to it or below.
    std::vector<TD_DocElem*> lineCells;
    std::vector<TD_DocElem*> openSpans;
    // Per column, the largest offset it had in this formatting: where the
    // pen of a cell not yet reached stands after all the repositionings.
    std::vector<int64_t> farthestLeft;
};
