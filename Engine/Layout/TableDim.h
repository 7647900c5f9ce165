#pragma once

// TableDim: the arithmetic of one table's layout. It records where each
// cell sits in a grid of lines and columns, gathers per column the
// narrowest and the widest width of its content and the width a page asks
// for, shares the width available to the table among the columns in
// fourteen ordered stages, and keeps the height of every line. It knows
// nothing of elements or drawing: the table element feeds it cell by cell,
// asks it for widths and heights, and tells it when a cell's content turned
// out larger than planned.
//
// The grid grows with the table: any number of columns and lines. A slot is
// free unless a spanning cell covers it (the slot where a cell starts stays
// free), and only covered slots take memory, kept as runs of columns per
// line. Widths and heights are summed ahead, so that the extent of a cell
// and the top of a line cost a lookup, not a scan.
//
// Ownership: the table element owns its TableDim. Thread: the window's.

#include <cstdint>
#include <vector>

class TableDocElem;

class TableDim {
public:
    struct Column {
        int min = 0;     // narrowest width of the content, padding included
        int max = 0;     // width of the content without wrapping; never below min
        int req = -1;    // width asked by a cell's WIDTH (pixels); -1 when none
        int eff = 0;     // width given by place
        bool absolute = false;   // req came from pixels (also true without a request)
        bool span = false;       // a cell starting here spans several columns
    };

    explicit TableDim(const TableDocElem* table);
    TableDim(const TableDim&) = delete;
    TableDim& operator=(const TableDim&) = delete;

    // No columns, no lines, no requested width; the grid emptied.
    void reinit();
    // The slot where the cell number index (from 0, in document order) of
    // line starts. Each earlier cell of the line is one step; slots covered
    // by spans from the left or from lines above are skipped.
    void Tags2Coord(int line, int index, int* outLine, int* outCol) const;
    // The column search one cell at a time: the column of the first cell of
    // line, and the column of the cell after the one starting at col.
    // Tags2Coord(line, i) is FirstCol followed by i NextCol steps.
    int FirstCol(int line) const;
    int NextCol(int line, int col) const;
    // Registers one cell (colspan and rowspan at least 1).
    void info_cell(int line, int col, int colspan, int rowspan, int min, int max, int req, bool isPercent);
    // Column col is asked for req pixels (a percentage when isPercent), as
    // by a cell of its own; the larger request wins.
    void RequestWidth(int col, int req, bool isPercent);
    // Appends a line of height 0.
    void add_line();
    // Computes every column's eff; a reqTableWidth of 0 or less keeps the
    // requested width of the table.
    void place(int reqTableWidth);
    int lineHeight(int line) const;
    // Raises the height of line to height when it is smaller; whether it did.
    bool infoLine(int line, int height);
    // Raises the column's min (and max with it) to width; whether it did.
    bool update_col(int col, int width);
    // The trace dump of the table (standard output).
    void print() const;

    // How many columns (lines) the cell starting at line, col covers, from 1:
    // the following slots of its line (column) that carry its start.
    int CoveredCols(int line, int col) const;
    int CoveredLines(int line, int col) const;
    // Sums over the columns before col of eff + gap, and over the lines
    // before line of height + gap.
    int64_t ColumnOffset(int col) const;
    int64_t LineOffset(int line) const;
    // The width of cols columns from col, and the height of lines lines from
    // line, gaps between them included.
    int SpanWidth(int col, int cols) const;
    int SpanHeight(int line, int lines) const;
    // All column widths and gaps; all line heights and gaps.
    int64_t TotalWidth() const;
    int64_t TotalHeight() const;
    // The width the columns shared: the table band's width, or the
    // requested width when smaller, less the border and the spacing at
    // both edges.
    int Available() const;

    int nb_cols = 0;
    int nb_lines = 0;
    std::vector<Column> cols;   // nb_cols records
    int reqWidth = -1;
    // Some column asks for no width: the width a table is given beyond what
    // its columns ask goes to those, the others keep what they asked for.
    bool anyUnrequested = false;
    const TableDocElem* table;   // not owned: gives border, cellspacing and the band

private:
    // Slots from, from + 1, ... to - 1 of a line, covered by the cell that
    // starts at line, col.
    struct Run {
        int from;
        int to;
        int line;
        int col;
    };

    const Run* RunAt(int line, int col) const;
    bool Free(int line, int col) const { return RunAt(line, col) == nullptr; }
    int SkipCovered(int line, int col) const;
    // Gives slots [from, to) of line to the cell starting at startLine,
    // startCol, or frees them when startLine is -1.
    void Assign(int line, int from, int to, int startLine, int startCol);
    void Stage(int stage, int64_t& remaining, int step);
    bool Selects(int stage, const Column& c) const;
    void Widen(int stage, Column& c, int64_t& remaining, int step);
    int Gap() const;
    void UpdateColumnSums() const;
    // Binary indexed sums of the line heights.
    void AddHeight(int line, int64_t delta);
    int64_t HeightsBefore(int line) const;

    std::vector<std::vector<Run>> covered;   // per line; empty for most lines
    std::vector<int> lineHeights;            // nb_lines heights
    int64_t heightSum = 0;                   // of all lines
    std::vector<int64_t> heightTree;         // Fenwick tree over lineHeights (1-based), for spans
    // LineOffset of every line, made on demand: the first validTops entries
    // hold; a line that grows makes those after it stale. Lines grow in
    // the order they are laid out, so each is summed about once.
    mutable std::vector<int64_t> lineTops;
    mutable int validTops = 1;
    // nb_cols + 1 prefix sums of eff + gap, made again when first needed
    // after the columns changed.
    mutable std::vector<int64_t> columnSums;
};
