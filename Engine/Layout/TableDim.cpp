/*
 * Keeps a table's grid of columns and lines and works out their sizes and positions. Cells enter
 * through info_cell, which opens columns and records the slots that spans cover; add_line and
 * infoLine collect the line heights, and place then shares the available width among the columns.
 * Offsets come from cached sums that even const methods refresh, so a change to a width or height
 * must also mark its sums stale. Call reinit before measuring afresh, because infoLine and
 * update_col only raise what is stored.
 */
#include "Engine/Layout/TableDim.h"

#include "Engine/Base/Assert.h"
#include "Engine/Base/Trace.h"
#include "Engine/Layout/Constraint.h"
#include "Engine/Layout/TableDocElem.h"
#include "Engine/Layout/TableLimits.h"

#include <algorithm>
#include <string>

using TableLimits::Extent;
using TableLimits::kMaxExtent;

namespace {

int Clamp(int64_t v, int64_t low, int64_t high) { return static_cast<int>(std::min(std::max(v, low), high)); }

}   // namespace

TableDim::TableDim(const TableDocElem* t) : table(t) { reinit(); }

int TableDim::Gap() const { return table != nullptr ? table->Gap() : 0; }

void TableDim::reinit()
{
    nb_cols = 0;
    nb_lines = 0;
    reqWidth = -1;
    cols.clear();
    covered.clear();
    lineHeights.clear();
    heightSum = 0;
    heightTree.assign(1, 0);
    lineTops.assign(1, 0);
    validTops = 1;
    columnSums.assign(1, 0);
}

// ---------------------------------------------------------------------------
// The grid

const TableDim::Run* TableDim::RunAt(int line, int col) const
{
    if (line < 0 || line >= static_cast<int>(covered.size()))
        return nullptr;
    const std::vector<Run>& runs = covered[line];
    // The last run starting at or before col.
    auto it = std::upper_bound(runs.begin(), runs.end(), col, [](int c, const Run& r) { return c < r.from; });
    if (it == runs.begin())
        return nullptr;
    --it;
    // The run found may end before col, which leaves col in a free gap between runs.
    return col < it->to ? &*it : nullptr;
}

// Jumps from run to run rather than column by column. It always advances, because a run returned
// by RunAt ends after col. A result of nb_cols means that the line has no free slot left.
int TableDim::SkipCovered(int line, int col) const
{
    while (col < nb_cols) {
        const Run* r = RunAt(line, col);
        if (r == nullptr)
            break;
        col = r->to;
    }
    return col;
}

int TableDim::FirstCol(int line) const { return nb_cols > 0 ? SkipCovered(line, 0) : 0; }

int TableDim::NextCol(int line, int col) const
{
    col++;
    return col < nb_cols ? SkipCovered(line, col) : col;
}

// Turns the index-th cell of a line into its grid column by stepping over covered slots. If column
// 0 is covered by a cell from the line above, index 0 gives column 1 and index 1 gives column 2,
// provided that column is free.
void TableDim::Tags2Coord(int line, int index, int* outLine, int* outCol) const
{
    int col = FirstCol(line);
    for (int i = 0; i < index; i++)
        col = NextCol(line, col);
    *outLine = line;
    *outCol = col;
}

// Makes the slots [from, to) of a line belong to the cell starting at (startLine, startCol), or
// frees them when startLine is negative. The runs of a line stay sorted and disjoint, which the
// binary searches here and in RunAt rely on.
void TableDim::Assign(int line, int from, int to, int startLine, int startCol)
{
    if (from >= to || line < 0)
        return;
    // Freeing slots on a line that has no runs yet needs no storage, so the grid grows only for a
    // real run.
    if (line >= static_cast<int>(covered.size())) {
        if (startLine < 0)
            return;
        covered.resize(static_cast<size_t>(line) + 1);
    }
    std::vector<Run>& runs = covered[line];
    // Cells register from left to right: most runs go at the end.
    if (runs.empty() || runs.back().to <= from) {
        if (startLine >= 0)
            runs.push_back({from, to, startLine, startCol});
        return;
    }
    // The runs overlapping [from, to) give way; their parts outside stay.
    auto first = std::lower_bound(runs.begin(), runs.end(), from, [](const Run& r, int f) { return r.to <= f; });
    auto last = first;
    while (last != runs.end() && last->from < to)
        ++last;
    // At most three runs come back: what sticks out on the left, the new run, and what sticks out
    // on the right. Freeing [3, 4) inside a run [2, 6) leaves [2, 3) and [4, 6), both still naming
    // the same start cell. The pieces are copied before the erase, which would invalidate first
    // and last.
    Run pieces[3];
    int n = 0;
    if (first != last && first->from < from)
        pieces[n++] = {first->from, from, first->line, first->col};
    if (startLine >= 0)
        pieces[n++] = {from, to, startLine, startCol};
    if (first != last && (last - 1)->to > to)
        pieces[n++] = {to, (last - 1)->to, (last - 1)->line, (last - 1)->col};
    auto at = runs.erase(first, last);
    runs.insert(at, pieces, pieces + n);
}

void TableDim::info_cell(int line, int col, int colspan, int rowspan, int min, int max, int req, bool isPercent)
{
    if (line < 0 || col < 0)
        return;
    colspan = std::max(colspan, 1);
    rowspan = std::max(rowspan, 1);
    // The limits keep later sums of widths in range; every negative request becomes -1, meaning
    // none.
    min = Clamp(min, 0, kMaxExtent);
    max = Clamp(max, 0, kMaxExtent);
    req = req < 0 ? -1 : Clamp(req, 0, kMaxExtent);
    int64_t end = int64_t(col) + colspan;
    if (end > nb_cols) {
        // The cell opens new columns.
        cols.resize(static_cast<size_t>(end));
        for (int64_t c = nb_cols; c < end; c++)
            cols[c] = Column();
        nb_cols = static_cast<int>(end);
        Column& c = cols[col];
        c.span = false;
        c.req = req;
        c.absolute = !isPercent;
        // Only a cell of one column gives that column its min and max here. The widths of a
        // spanning cell are not stored, as they belong to several columns together.
        if (colspan == 1) {
            c.min = min;
            c.max = std::max(max, min);
        }
    } else if (colspan == 1) {
        Column& c = cols[col];
        c.req = std::max(c.req, req);
        c.max = std::max(c.max, max);
        // Raising min may pass max, so max is lifted with it; the width stages count on max never
        // being below min.
        if (min > c.min) {
            c.min = min;
            c.max = std::max(c.max, min);
        }
    }
    // The covered slots carry the start; the start slot itself stays free.
    Assign(line, col, col + 1, -1, -1);
    Assign(line, col + 1, col + colspan, line, col);
    for (int64_t l = int64_t(line) + 1; l < int64_t(line) + rowspan; l++)
        Assign(static_cast<int>(l), col, col + colspan, line, col);
    if (colspan > 1)
        cols[col].span = true;
    // An empty list never has nb_cols + 1 entries, so the next ColumnOffset builds the sums again.
    columnSums.clear();
    VN_ASSERT("Engine/Table", cols[col].max >= cols[col].min);
}

void TableDim::RequestWidth(int col, int req, bool isPercent)
{
    if (col < 0 || col >= nb_cols || req < 0)
        return;
    Column& c = cols[col];
    req = Clamp(req, 0, kMaxExtent);
    // The larger request wins and brings its unit along; an equal or smaller one changes nothing.
    if (req > c.req) {
        c.req = req;
        c.absolute = !isPercent;
    }
}

// Counts the columns the cell still holds in the grid, not the colspan it asked for, since a later
// cell may have taken some of its slots. The count starts at 1 because the start slot has no run.
int TableDim::CoveredCols(int line, int col) const
{
    int c = col + 1;
    while (c < nb_cols) {
        const Run* r = RunAt(line, c);
        if (r == nullptr || r->line != line || r->col != col)
            break;
        c = std::min(r->to, nb_cols);
    }
    return c - col;
}

int TableDim::CoveredLines(int line, int col) const
{
    int l = line + 1;
    while (l < nb_lines) {
        const Run* r = RunAt(l, col);
        if (r == nullptr || r->line != line || r->col != col)
            break;
        l++;
    }
    return l - line;
}

// ---------------------------------------------------------------------------
// Lines

void TableDim::add_line()
{
    // A new line starts at height 0, and infoLine raises it later.
    lineHeights.push_back(0);
    nb_lines++;
    // The new entry of the tree sums the heights of its range, all of
    // them before it but its own 0.
    int i = nb_lines;
    int low = i - (i & -i);
    heightTree.push_back(HeightsBefore(i - 1) - HeightsBefore(low));
}

int TableDim::lineHeight(int line) const
{
    VN_ASSERT("Engine/Table", line >= 0 && line < nb_lines);
    return lineHeights[line];
}

// Raises a line to at least height and returns whether it grew. A smaller height is ignored, so
// the tallest cell decides whatever the order of calls.
bool TableDim::infoLine(int line, int height)
{
    VN_ASSERT("Engine/Table", line >= 0 && line < nb_lines);
    height = Clamp(height, 0, kMaxExtent);
    if (lineHeights[line] >= height)
        return false;
    // Both sums need the difference from the old height, so they are updated before it is
    // overwritten.
    AddHeight(line, int64_t(height) - lineHeights[line]);
    heightSum += int64_t(height) - lineHeights[line];
    lineHeights[line] = height;
    // The line's own top does not depend on its height; only the tops after it must be worked out
    // again.
    validTops = std::min(validTops, line + 1);
    return true;
}

void TableDim::AddHeight(int line, int64_t delta)
{
    for (int i = line + 1; i < static_cast<int>(heightTree.size()); i += i & -i)
        heightTree[i] += delta;
}

// Sums the heights of the lines above line, without gaps, from a few tree entries: for 6 it adds
// entries 6 and 4.
int64_t TableDim::HeightsBefore(int line) const
{
    int64_t sum = 0;
    for (int i = std::min(line, nb_lines); i > 0; i -= i & -i)
        sum += heightTree[i];
    return sum;
}

int64_t TableDim::LineOffset(int line) const
{
    line = std::max(0, std::min(line, nb_lines));
    if (lineTops.size() < static_cast<size_t>(nb_lines) + 1)
        lineTops.resize(static_cast<size_t>(nb_lines) + 1);
    int gap = Gap();
    // Tops are filled in only as far as asked and kept for later calls. Each includes the gap
    // after the line above it, so the entry for nb_lines lies one gap below the last line.
    for (; validTops <= line; validTops++)
        lineTops[validTops] = lineTops[validTops - 1] + lineHeights[validTops - 1] + gap;
    return lineTops[line];
}

int TableDim::SpanHeight(int line, int lines) const
{
    if (line < 0 || line >= nb_lines)
        return 0;
    if (lines <= 1)
        return lineHeights[line];
    // The span is cut at the last line, and only gaps between its lines count: heights 10, 20 and
    // 30 with a gap of 2 give 60 + 4 = 64. The tree answers this without refreshing the tops,
    // which matters while heights are still changing.
    int end = static_cast<int>(std::min<int64_t>(int64_t(line) + std::max(lines, 1), nb_lines));
    return Extent(HeightsBefore(end) - HeightsBefore(line) + int64_t(end - line - 1) * Gap());
}

int64_t TableDim::TotalHeight() const { return heightSum + (nb_lines >= 2 ? int64_t(nb_lines - 1) * Gap() : 0); }

// ---------------------------------------------------------------------------
// Columns

void TableDim::UpdateColumnSums() const
{
    // Each sum includes the gap after its column, so a span's width is a difference of two sums
    // less one gap. Widths 30 and 50 with a gap of 2 give 0, 32 and 84, and both columns together
    // take 84 - 2 = 82.
    columnSums.resize(static_cast<size_t>(nb_cols) + 1);
    columnSums[0] = 0;
    int gap = Gap();
    for (int c = 0; c < nb_cols; c++)
        columnSums[c + 1] = columnSums[c] + cols[c].eff + gap;
}

int64_t TableDim::ColumnOffset(int col) const
{
    // Only the size shows that the sums are stale, so code that changes widths without changing
    // the number of columns must clear or rebuild them itself.
    if (columnSums.size() != static_cast<size_t>(nb_cols) + 1)
        UpdateColumnSums();
    col = std::max(0, std::min(col, nb_cols));
    return columnSums[col];
}

int TableDim::SpanWidth(int col, int count) const
{
    if (col < 0 || col >= nb_cols)
        return 0;
    int end = static_cast<int>(std::min<int64_t>(int64_t(col) + std::max(count, 1), nb_cols));
    return Extent(ColumnOffset(end) - ColumnOffset(col) - Gap());
}

int64_t TableDim::TotalWidth() const { return nb_cols > 0 ? ColumnOffset(nb_cols) - Gap() : 0; }

// Raises a column's minimum and returns whether it grew. The effective width stays as it is until
// place runs again.
bool TableDim::update_col(int col, int width)
{
    if (col < 0 || col >= nb_cols)
        return false;
    width = Clamp(width, 0, kMaxExtent);
    Column& c = cols[col];
    if (c.min >= width)
        return false;
    c.min = width;
    c.max = std::max(c.max, width);
    return true;
}

// ---------------------------------------------------------------------------
// The width distribution

int TableDim::Available() const
{
    // A requested width is the whole table's, its border and spacing
    // around the cells included, and never more than its band.
    int64_t band = 0;
    if (table != nullptr && table->constraint != nullptr)
        band = int64_t(table->constraint->right) - table->constraint->left;
    // A requested width can narrow the band but not widen it. In a band of 600, a request for 400
    // with an inset of 3 leaves 394 for the columns and the gaps between them, and a request for
    // 800 is held to 600.
    if (reqWidth > 0 && reqWidth < band)
        band = reqWidth;
    return Extent(band - 2 * int64_t(table != nullptr ? table->Inset() : 0));
}

bool TableDim::Selects(int stage, const Column& c) const
{
    // A width in pixels is kept to, and so is a percentage of a table that
    // has a width: such a column grows beyond it only when nothing else can.
    bool fixed = c.req >= 0 && (c.absolute || reqWidth > 0);
    // Beyond the content's widths (stages 6 on, with a table width), what
    // is left goes to columns that asked for nothing, when there are any.
    bool requested = reqWidth > 0 && (c.req < 0 || !anyUnrequested);
    // Requests are met first, up to the content's maximum and then beyond it. Stages 3 to 5 bring
    // free columns to their maximum, beginning with those at most 20 from their minimum, then
    // those with a wide range. Stages 6 to 12 need a table width; without one the space left stays
    // unused. Stage 12 drops no column it has selected, so with a table width it uses up the
    // remainder.
    switch (stage) {
    case 0: return c.eff < c.req && c.eff < c.max;
    case 1: return c.eff < c.req;
    case 3: return !fixed && c.eff < c.max && c.max <= c.min + 20;
    case 4: return !fixed && c.eff < c.max && c.max > 3 * int64_t(c.min);
    case 5: return !fixed && c.eff < c.max;
    case 6: return !fixed && requested && c.max > 2 * int64_t(c.min);
    case 7: return !fixed && requested && (c.max > c.min || c.span);
    case 8: return requested && c.eff < c.max;
    case 9: return requested && (c.eff > c.max || (c.req > 0 && c.eff > c.req));
    case 10: return !fixed && requested && !(c.eff == c.min && c.eff == c.max);
    case 11: return requested && !(c.eff == c.min && c.eff == c.max);
    case 12: return requested;
    default: return false;   // stages 2 and 13
    }
}

// Gives a column one step, cut short so that it lands exactly on its max or its request and the
// stage can test it again there. At 95 with a max of 98, a step of 10 adds 3. Callers pass a
// positive remaining and step, so each call uses up at least one pixel and the passes come to an
// end.
void TableDim::Widen(int stage, Column& c, int64_t& remaining, int step)
{
    int64_t inc = std::min<int64_t>(remaining, step);
    if (c.max > c.eff)
        inc = std::min<int64_t>(inc, int64_t(c.max) - c.eff);
    if (c.req > c.eff)
        inc = std::min<int64_t>(inc, int64_t(c.req) - c.eff);
    if (TraceOn(kTraceTable) && ((c.req >= 0 && c.eff > c.req) || c.max == 1))
        DiagOut("INCREASE : stage %d min=%d, max=%d, eff=%d, req=%d, (+%d)\n", stage, c.min, c.max, c.eff, c.req,
            static_cast<int>(inc));
    c.eff = Extent(int64_t(c.eff) + inc);
    remaining -= inc;
}

// Goes over the columns from left to right in small steps, so that those selected grow side by
// side instead of the first taking everything.
void TableDim::Stage(int stage, int64_t& remaining, int step)
{
    // Widening only moves a column out of its stage's selection (or keeps
    // it in), never into it: the columns a stage can widen are found once,
    // and each pass visits only those still selected.
    bool traceAll = TraceOn(kTraceTable) && stage > 8;
    std::vector<int> candidates;
    if (!traceAll) {
        for (int i = 0; i < nb_cols; i++)
            if (Selects(stage, cols[i]))
                candidates.push_back(i);
        if (candidates.empty())
            return;
    }
    bool widened = true;
    while (widened && remaining > 0) {
        widened = false;
        if (traceAll) {
            for (int i = 0; i < nb_cols; i++) {
                Column& c = cols[i];
                if (remaining > 0 && Selects(stage, c)) {
                    Widen(stage, c, remaining, step);
                    widened = true;
                } else {
                    DiagOut("NO INCREASE : stage %d min=%d, max=%d, eff=%d, req=%d\n", stage, c.min, c.max, c.eff,
                        c.req);
                }
            }
            continue;
        }
        // The list is compacted in place; kept never passes k, so no entry is overwritten before
        // it is read.
        size_t kept = 0;
        for (size_t k = 0; k < candidates.size() && remaining > 0; k++) {
            Column& c = cols[candidates[k]];
            if (!Selects(stage, c))
                continue;
            Widen(stage, c, remaining, step);
            widened = true;
            if (Selects(stage, c))
                candidates[kept++] = candidates[k];
        }
        // A pass cut short by lack of space has not looked at the whole list, but then the outer
        // loop ends as well.
        if (remaining > 0)
            candidates.resize(kept);
    }
}

// Shares the width out anew. A width of 0 or less keeps the one given earlier, which lasts until
// reinit.
void TableDim::place(int reqTableWidth)
{
    if (reqTableWidth > 0)
        reqWidth = reqTableWidth;
    if (TraceOn(kTraceTable))
        DiagOut("Table req width = %d\n", reqWidth);
    int64_t used = 0;
    anyUnrequested = false;
    // Starting again from the minimums makes repeated calls independent of the last result. If the
    // minimums and gaps already fill the space, no stage runs and the columns stay at their
    // minimums, even when that is wider than the band.
    for (Column& c : cols) {
        c.eff = c.min;
        used += c.eff;
        anyUnrequested |= c.req < 0;
    }
    if (nb_cols >= 2)
        used += int64_t(nb_cols - 1) * Gap();
    int64_t remaining = int64_t(Available()) - used;
    int step = 1;
    // An even share rounded up, from 1 to 10 pixels: 25 pixels over 4 columns give a step of 7,
    // and 100 over 4 are held to 10.
    if (nb_cols > 0 && remaining > 0)
        step = static_cast<int>(std::min<int64_t>(10, (remaining + nb_cols - 1) / nb_cols));
    for (int stage = 0; stage <= 13 && remaining > 0; stage++)
        Stage(stage, remaining, step);
    // Needed here because the effective widths changed while the number of columns did not, which
    // the size test in ColumnOffset cannot notice.
    UpdateColumnSums();
    if (TraceOn(kTraceTable))
        print();
}

// ---------------------------------------------------------------------------
// Tracing

void TableDim::print() const
{
    std::string text;
    char buffer[96];
    auto add = [&](const char* format, auto... values) {
        // Each piece is cut to the buffer's size; the growing text has no such limit and goes out
        // in one call at the end.
        std::snprintf(buffer, sizeof buffer, format, values...);
        text += buffer;
    };
    add("TABLE id=%d col %d * line %d\n", table != nullptr ? table->id : 0, nb_cols, nb_lines);
    for (const Column& c : cols)
        add("\t%d<<%d", c.min, c.max);
    text += "\n";
    // The listing of heights ends at the first line still at height 0.
    for (int l = 0; l < nb_lines && lineHeights[l] != 0; l++) {
        for (int c = 0; c < nb_cols; c++) {
            add("\tH%d * L%dR%d", lineHeights[l], cols[c].eff, cols[c].req);
            if (cols[c].span)
                add("\t_%d_", c);
        }
        text += "\n";
    }
    for (int l = 0; l < nb_lines; l++) {
        for (int c = 0; c < nb_cols; c++) {
            const Run* r = RunAt(l, c);
            // A slot without a run prints as (-1,-1), and that includes the start slot of every
            // cell.
            add("\t(%d,%d)", r != nullptr ? r->line : -1, r != nullptr ? r->col : -1);
        }
        text += "\n";
    }
    const Constraint* band = table != nullptr ? table->constraint : nullptr;
    add("\tConstraint Width = %d\n", band != nullptr ? band->right - band->left : 0);
    add("\tcellPadding = %d\n", table != nullptr ? table->cellpadding : 0);
    add("\tcellSpacing = %d\n", table != nullptr ? table->cellspacing : 0);
    DiagOut("%s", text.c_str());
}
