#include "Engine/Html/TagAttr.h"
#include "Engine/Html/TagInfo.h"
#include "Engine/Layout/Constraint.h"
#include "Engine/Layout/Style.h"
#include "Engine/Layout/TD_DocElem.h"
#include "Engine/Layout/TR_DocElem.h"
#include "Engine/Layout/TableDim.h"
#include "Engine/Layout/TableDocElem.h"
#include "Engine/Reader/TagDocElemFactory.h"
#include "tests/Engine/Layout/LayoutTestSupport.h"

#include <functional>
#include <memory>
#include <random>

namespace {

// The cast yields null when the element found is not of the table class, so a caller can assert on
// the result.
TableDocElem* TableOf(const Page& page, int n = 0) { return dynamic_cast<TableDocElem*>(page.Elem("TABLE", n)); }
TD_DocElem* CellOf(const Page& page, int n) { return dynamic_cast<TD_DocElem*>(page.Elem("TD", n)); }

// Every element's name and box, in document order.
std::string Boxes(const Page& page)
{
    std::string out;
    for (DocElem* e : page.Elements()) {
        out += e->toString();
        // Text runs also show their words, so a mismatch in a long dump can be traced to a place
        // in the page.
        if (auto* s = dynamic_cast<StrDocElem*>(e))
            out += std::string(" '") + s->text + "'";
        out += " " + std::to_string(e->x) + "," + std::to_string(e->y) + " " + std::to_string(e->w) + "x"
            + std::to_string(e->h) + "\n";
    }
    return out + "frame " + std::to_string(page.frame.frameWidth) + "x" + std::to_string(page.frame.frameHeight) + "\n";
}

// Draws the page and returns the calls as text. The log is cleared first, so what is read from the
// frame afterwards comes from this drawing alone.
std::string DrawLog(Page& page)
{
    page.frame.ClearLog();
    page.formatter.Draw(false);
    std::string out;
    for (const std::string& line : page.frame.log)
        out += line + "\n";
    return out;
}

// While it lives, tables reposition everything at every line growth.
struct EagerTables {
    // The switch is static and the destructor sets it to false instead of to its former value, so
    // scopes of this type must not be nested: the end of the inner one would switch off the outer
    // one as well.
    EagerTables() { TableDocElem::repositionEagerly = true; }
    ~EagerTables() { TableDocElem::repositionEagerly = false; }
};

// A document built through the tree builder's operations, as deep as
// wished, attached to a fake frame and formatted.
struct Built {
    void Open(const char* name, const char* attr = nullptr)
    {
        TagAttr* attrs = attr ? new TagAttr(attr, nullptr) : nullptr;
        formatter.Builder().AddTagDocElem(TagDocElemFactory::New(new Tag(name), attrs));
    }
    void Close(const char* name)
    {
        Tag* t = new Tag(name);
        formatter.Builder().AddTagDocElem(new TagDocElem(t, nullptr));
        formatter.Builder().CloseDocElem(t);
    }
    void Text(const char* text) { formatter.Builder().AddDocElem(StrDocElem::Make(text, std::strlen(text), nullptr)); }
    void Format()
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        if (!formatter.RelationsDone())
            formatter.AttachToFrame(&frame);
        formatter.format();
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
    }
    std::string Boxes() const
    {
        std::string out;
        for (const DocElem* e = formatter.LastAdded(); e != nullptr; e = e->sourcePrev)
            out += std::string(e->toString()) + " " + std::to_string(e->x) + "," + std::to_string(e->y) + " "
                + std::to_string(e->w) + "x" + std::to_string(e->h) + "\n";
        return out;
    }

    // Declared before the formatter so that it is destroyed after it: members go in reverse order,
    // and the formatter has been attached to this frame.
    FakeFrame frame{nullptr, 600, 400};
    DocFormater formatter;
};

}   // namespace

// The width distribution on registered columns, in a table standing in a
// band of the given width.
TEST(TableDimTest, SharesTheWidthInStages)
{
    struct Cell {
        int line, col, colspan, min, max, req;
        bool percent;
    };
    const struct {
        const char* what;
        int band;
        int tableWidth;
        std::vector<Cell> cells;
        std::vector<int> eff;
    } kCases[] = {
        // 2 pixels of spacing at each edge and between the two: remaining
        // 94, step 10: stage 3 gives the second column its 10, stage 4
        // widens the first by 10 per pass and then by the last 4.
        {"two columns", 200, -1, {{0, 0, 1, 50, 200, -1, false}, {0, 1, 1, 50, 60, -1, false}}, {134, 60}},
        {"content fits", 150, -1, {{0, 0, 1, 80, 150, -1, false}, {0, 1, 1, 80, 90, -1, false}}, {80, 80}},
        // A percentage asks 150 of a 500-pixel band, and gets it whatever
        // the content.
        {"percentage below max", 500, -1, {{0, 0, 1, 50, 100, 150, true}}, {150}},
        {"percentage then unfixed", 500, -1, {{0, 0, 1, 50, 400, 150, true}}, {400}},
        {"pixels beyond max", 500, -1, {{0, 0, 1, 50, 100, 150, false}}, {150}},
        // Pixels below the content's width are kept to: the content wraps.
        {"pixels below max", 500, -1, {{0, 0, 1, 50, 60, 55, false}}, {55}},
        // A spanning cell contributes nothing to the columns it spans.
        {"span", 600, -1, {{0, 0, 1, 30, 30, -1, false}, {0, 1, 1, 40, 40, -1, false}, {1, 0, 2, 500, 900, -1, false}},
            {30, 40}},
        // With a table width the later stages hand out the rest (300 less
        // three gaps of 2)...
        {"table width", 600, 300, {{0, 0, 1, 10, 10, -1, false}, {0, 1, 1, 10, 10, -1, false}}, {150, 144}},
        // ... to the columns that asked for no width, when there are any;
        // a percentage of a table with a width is kept to as well.
        {"asked and free", 600, 300, {{0, 0, 1, 10, 10, 50, false}, {0, 1, 1, 10, 10, -1, false}}, {50, 244}},
        {"percent and free", 600, 300, {{0, 0, 1, 10, 200, 30, true}, {0, 1, 1, 10, 10, -1, false}}, {30, 264}},
        {"all asked", 600, 300, {{0, 0, 1, 10, 10, 50, false}, {0, 1, 1, 10, 10, 60, false}}, {144, 150}},
        {"no room", 50, -1, {{0, 0, 1, 40, 80, -1, false}, {0, 1, 1, 40, 80, -1, false}}, {40, 40}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Page page("<table cellspacing=2></table>", c.band);
        TableDocElem* table = TableOf(page);
        ASSERT_NE(table, nullptr);
        ASSERT_NE(table->dim, nullptr);
        TableDim& dim = *table->dim;
        dim.reinit();
        int lines = 0;
        for (const Cell& cell : c.cells)
            lines = std::max(lines, cell.line + 1);
        for (int l = 0; l < lines; l++) {
            for (const Cell& cell : c.cells)
                if (cell.line == l)
                    dim.info_cell(cell.line, cell.col, cell.colspan, 1, cell.min, cell.max, cell.req, cell.percent);
            dim.add_line();
        }
        dim.place(c.tableWidth);
        ASSERT_EQ(dim.nb_cols, static_cast<int>(c.eff.size()));
        for (size_t i = 0; i < c.eff.size(); i++)
            EXPECT_EQ(dim.cols[i].eff, c.eff[i]) << "column " << i;
    }
}

// Tags2Coord turns the index of a cell within its line into a grid column by stepping over slots
// that other cells cover.
TEST(TableDimTest, CellsFindTheirColumns)
{
    Page page("<table></table>");
    TableDim& dim = *TableOf(page)->dim;
    // Line 0: a cell spanning three columns, then two cells.
    dim.reinit();
    dim.info_cell(0, 0, 3, 1, 10, 10, -1, false);
    int line;
    int col;
    // The cell at index 1 steps from column 0 to 1, finds 1 and 2 covered by the colspan of 3, and
    // lands on 3.
    dim.Tags2Coord(0, 1, &line, &col);
    EXPECT_EQ(col, 3);
    dim.info_cell(0, 3, 1, 1, 10, 10, -1, false);
    dim.Tags2Coord(0, 2, &line, &col);
    EXPECT_EQ(col, 4);
    dim.add_line();
    // A rowspan of 2 at line 0, column 0 moves line 1's first cell right.
    dim.reinit();
    dim.info_cell(0, 0, 1, 2, 10, 10, -1, false);
    dim.info_cell(0, 1, 1, 1, 10, 10, -1, false);
    dim.add_line();
    dim.Tags2Coord(1, 0, &line, &col);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(col, 1);
    dim.info_cell(1, 1, 2, 1, 10, 10, -1, false);
    dim.add_line();
    EXPECT_EQ(dim.CoveredLines(0, 0), 2);
    EXPECT_EQ(dim.CoveredCols(0, 0), 1);
    EXPECT_EQ(dim.CoveredCols(1, 1), 2);
    // A later cell spanning over a covered slot takes it: the rowspan of
    // column 1 then ends above.
    dim.reinit();
    dim.info_cell(0, 0, 1, 1, 10, 10, -1, false);
    dim.info_cell(0, 1, 1, 2, 10, 10, -1, false);
    dim.add_line();
    dim.info_cell(1, 0, 2, 1, 10, 10, -1, false);
    dim.add_line();
    EXPECT_EQ(dim.CoveredLines(0, 1), 1);
    EXPECT_EQ(dim.CoveredCols(1, 0), 2);
}

// The grid kept as runs of covered slots finds the same columns and spans
// as a plain grid of every slot, following the rules literally, for random
// cells spanning and overlapping each other.
TEST(TableDimTest, GridMatchesAPlainGrid)
{
    // The reference grid: it stores an owner for each slot, so its answers come from simple scans
    // that can be checked by eye.
    struct Plain {
        int cols = 0;
        std::vector<std::vector<std::pair<int, int>>> slots;   // (line, col) of the cell covering it, or -1
        // Grows the grid on demand, also when only reading, and new slots are free. The reference
        // is good only until a later call resizes a vector.
        std::pair<int, int>& At(int l, int c)
        {
            if (l >= static_cast<int>(slots.size()))
                slots.resize(l + 1);
            if (c >= static_cast<int>(slots[l].size()))
                slots[l].resize(c + 1, {-1, -1});
            return slots[l][c];
        }
        bool Free(int l, int c) { return At(l, c).first == -1; }
        // Column of the cell with this index in line l. Only covered slots are skipped; the start
        // slot of a cell counts as free, so each step of the index moves past one cell or one
        // empty place. The search stops at cols, since nothing beyond the grid is covered.
        int Coord(int l, int index)
        {
            int c = 0;
            if (cols > 0)
                while (c < cols && !Free(l, c))
                    c++;
            for (int i = 0; i < index; i++) {
                c++;
                while (c < cols && !Free(l, c))
                    c++;
            }
            return c;
        }
        // Marks the whole rectangle with the start of the cell, overwriting earlier owners: where
        // spans overlap, the later cell wins.
        void Cell(int l, int c, int colspan, int rowspan)
        {
            cols = std::max(cols, c + colspan);
            for (int y = l; y < l + rowspan; y++)
                for (int x = c; x < c + colspan; x++)
                    At(y, x) = {l, c};
            // The start slot goes back to free so that Coord can stop on it when it counts the
            // cells of the line. The two span counts begin one slot further on and do not read it.
            At(l, c) = {-1, -1};
        }
        // Counts to the right until another owner, a free slot or the edge of the grid, so the
        // result is at least 1 and may be less than the colspan asked for.
        int CoveredCols(int l, int c)
        {
            int x = c + 1;
            while (x < cols && At(l, x) == std::make_pair(l, c))
                x++;
            return x - c;
        }
        // Follows only the first column of the cell downwards; a later cell that took that slot
        // ends the span there.
        int CoveredLines(int l, int c, int lines)
        {
            int y = l + 1;
            while (y < lines && At(y, c) == std::make_pair(l, c))
                y++;
            return y - l;
        }
    };
    // A fixed seed, and the standard defines this generator's numbers, so a failing round can be
    // reproduced.
    std::mt19937 rng(11);
    Page page("<table></table>");
    // The same grid serves all 300 rounds, which also checks that reinit leaves nothing behind
    // from a larger earlier round.
    TableDim& dim = *TableOf(page)->dim;
    for (int round = 0; round < 300; round++) {
        SCOPED_TRACE(round);
        dim.reinit();
        Plain plain;
        std::vector<std::pair<int, int>> starts;
        int lines = 1 + static_cast<int>(rng() % 8);
        for (int l = 0; l < lines; l++) {
            // May be zero: a line without cells must still be counted by add_line.
            int cells = static_cast<int>(rng() % 6);
            int col = 0;
            for (int i = 0; i < cells; i++) {
                // The grid moves on from the previous column, while the reference counts again
                // from the start of the line; both must reach the same slot.
                col = i == 0 ? dim.FirstCol(l) : dim.NextCol(l, col);
                ASSERT_EQ(col, plain.Coord(l, i)) << "line " << l << " cell " << i;
                // Nothing is registered in either grid, but col keeps its value, so the next cell
                // starts further right than this one.
                if (rng() % 5 == 0)
                    continue;   // an empty cell
                int colspan = 1 + static_cast<int>(rng() % 4);
                // Cut to the lines left, so no cell reaches below the last line: on the last line
                // of the round the rowspan is 1.
                int rowspan = std::min(1 + static_cast<int>(rng() % 4), lines - l);
                dim.info_cell(l, col, colspan, rowspan, 10, 10, -1, false);
                plain.Cell(l, col, colspan, rowspan);
                starts.push_back({l, col});
            }
            dim.add_line();
        }
        ASSERT_EQ(dim.nb_cols, plain.cols);
        // Compared only after the last line, because a cell on a later line can shorten a rowspan
        // that began above it.
        for (auto [l, c] : starts) {
            EXPECT_EQ(dim.CoveredCols(l, c), plain.CoveredCols(l, c)) << l << "," << c;
            EXPECT_EQ(dim.CoveredLines(l, c), plain.CoveredLines(l, c, lines)) << l << "," << c;
        }
    }
}

TEST(TableTest, CellsSideBySideAndBelow)
{
    // Runs are 7 pixels a byte (no blank follows them here): aa 14, bbb 21.
    Page page("<table cellspacing=0 cellpadding=0><tr><td>aa<td>bbb<tr><td>c<td>d</table>after");
    TableDocElem* table = TableOf(page);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->x, 0);
    EXPECT_EQ(table->y, 0);
    EXPECT_EQ(table->w, 35);
    EXPECT_EQ(table->h, 32);
    EXPECT_EQ(CellOf(page, 1)->x, 14);
    EXPECT_EQ(CellOf(page, 1)->w, 21);
    EXPECT_EQ(CellOf(page, 2)->y, 16);
    EXPECT_EQ(page.Run("d")->x, 14);
    EXPECT_EQ(page.Run("d")->y, 16);
    EXPECT_EQ(page.Run("after")->y, 32);
    // Spacing and padding: the spacing also lies between the table's edge
    // and its outer cells.
    Page spaced("<table cellspacing=3 cellpadding=2><tr><td>aa<td>bbb<tr><td>c<td>d</table>");
    EXPECT_EQ(CellOf(spaced, 1)->x, 24);   // 3 + 14 + 2 * 2 + 3
    EXPECT_EQ(spaced.Run("bbb")->x, 26);
    EXPECT_EQ(spaced.Run("bbb")->y, 5);
    EXPECT_EQ(CellOf(spaced, 2)->y, 26);   // 3 + 16 + 2 * 2 + 3
    EXPECT_EQ(TableOf(spaced)->h, 49);
    // Without either, 2 pixels of spacing and 1 of padding: the words of
    // neighbouring cells never touch.
    Page plain("<table><tr><td>aa<td>bbb</table>");
    EXPECT_EQ(TableOf(plain)->cellspacing, 2);
    EXPECT_EQ(TableOf(plain)->cellpadding, 1);
    EXPECT_EQ(plain.Run("aa")->x, 3);
    EXPECT_EQ(plain.Run("bbb")->x, 3 + 14 + 1 + 2 + 1);
}

TEST(TableTest, Layouts)
{
    const struct {
        const char* what;
        const char* html;
        const char* word;
        int x;
        int y;
    } kCases[] = {
        // An empty cell takes its place in the line without widening it.
        {"empty cell", "<table cellspacing=3 cellpadding=0><tr><td></td><td>b</td></table>", "b", 6, 3},
        {"empty cell and below", "<table cellspacing=3 cellpadding=0><tr><td></td><td>b<tr><td>aa<td>c</table>", "b",
            20, 3},
        {"below an empty cell", "<table cellspacing=3 cellpadding=0><tr><td></td><td>b<tr><td>aa<td>c</table>", "c",
            20, 22},
        // A cell three lines tall grows its line; the next line and the
        // text after the table move down.
        {"tall cell", "<table cellspacing=0 cellpadding=0><tr><td>a<br>b<br>c<td>x<tr><td>y</table>after", "y", 0, 48},
        {"after tall", "<table cellspacing=0 cellpadding=0><tr><td>a<br>b<br>c<td>x<tr><td>y</table>after", "after",
            0, 64},
        // A rowspan: the cell of line 1 starts in column 1.
        {"rowspan", "<table cellspacing=0 cellpadding=0><tr><td rowspan=2>aaaa<td>b<tr><td>c</table>", "c", 28, 16},
        // A colspan over two columns; its content wider than both widens
        // the first column at the next growth of its line.
        {"colspan", "<table cellspacing=0 cellpadding=0><tr><td colspan=2>wide text<tr><td>a<td>b</table>", "b", 28,
            32},
        {"colspan wraps", "<table cellspacing=0 cellpadding=0><tr><td colspan=2>wide text<tr><td>a<td>b</table>",
            "text", 0, 16},
        // TH is a cell like TD (its content bold and centred).
        {"th", "<table cellspacing=0 cellpadding=0><tr><th>aa<th>bbb</table>", "bbb", 14, 0},
        // A cell's percentage is of the band the table stands in, and is
        // given whatever the content.
        {"percent", "<table cellspacing=0 cellpadding=0><tr><td width=50%>a<td>bb</table>", "bb", 300, 0},
        // ... or of the table's width when it has one.
        {"percent of the table", "<table cellspacing=0 cellpadding=0 width=200><tr><td width=50%>a<td>bb</table>",
            "bb", 100, 0},
        // COL asks its columns for a width as their cells would; SPAN
        // gives several columns the same.
        {"col", "<table cellspacing=0 cellpadding=0 width=400><col width=150><col><tr><td>a<td>b</table>", "b", 150,
            0},
        {"col span", "<table cellspacing=0 cellpadding=0><colgroup><col span=2 width=50></colgroup><tr><td>a<td>b<td>c"
                     "</table>",
            "c", 100, 0},
        // A table in a list: its cells' lines start at the cells' edge, not
        // at the list's indentation; a list in a cell: the cell is as wide
        // as the list's indentation and its text.
        {"table in a list", "<ul><li><table cellspacing=0 cellpadding=0><tr><td width=30>aa bb</table></ul>", "bb", 32,
            32},
        {"list in a cell", "<table cellspacing=0 cellpadding=0><tr><td><ul><li>in cell</ul><td>x</table>", "cell", 53,
            0},
        // Two tables in a row: each starts a line at the left edge.
        {"two tables", "x<table cellspacing=0><tr><td>aa</table><table cellspacing=0><tr><td>bb</table>", "bb", 1,
            35},
        // Text inside a table but in no cell stays in the table's band and
        // takes no room: a table without rows occupies an empty line.
        {"no rows", "a <table>T</table>z", "z", 0, 16},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Page page(c.html);
        StrDocElem* run = page.Run(c.word);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->x, c.x);
        EXPECT_EQ(run->y, c.y);
    }
    Page empty("<table border=2></table>");
    EXPECT_EQ(TableOf(empty)->w, 4);
    EXPECT_EQ(TableOf(empty)->h, 4);
}

// ALIGN of cells and rows lines the content up in the cell; a TH is bold
// and centred unless its row or itself says otherwise; VALIGN (the cell's,
// else its row's) puts the content at the top, the middle (by default) or
// the bottom of a taller cell; a table's ALIGN (else the alignment it
// stands in) places it in its band; a caption is centred above the grid,
// or below it. Runs are 7 pixels a byte, a line 16 high.
TEST(TableTest, AlignmentsPlaceContentAndTables)
{
    const std::string kTable = "<table cellspacing=0 cellpadding=0";
    const struct {
        const char* what;
        std::string html;
        const char* word;
        int x;
        int y;
    } kCases[] = {
        {"cell centre", kTable + "><tr><td width=100 align=center>ab<td width=100>x</table>", "ab", 43, 0},
        {"cell right", kTable + "><tr><td width=100>x<td width=100 align=RIGHT>ab</table>", "ab", 186, 0},
        {"row right", kTable + "><tr align=right><td width=100>ab</table>", "ab", 86, 0},
        {"cell over row", kTable + "><tr align=right><td width=100 align=left>ab</table>", "ab", 0, 0},
        {"header", kTable + "><tr><th width=100>ab</table>", "ab", 43, 0},
        {"header in a left row", kTable + "><tr align=left><th width=100>ab</table>", "ab", 0, 0},
        {"header right", kTable + "><tr><th width=100 align=right>ab</table>", "ab", 86, 0},
        {"middle", kTable + "><tr><td>a<br>b<br>c<td>m<td valign=top>t<td valign=bottom>u</table>", "m", 7, 16},
        {"top", kTable + "><tr><td>a<br>b<br>c<td>m<td valign=top>t<td valign=bottom>u</table>", "t", 14, 0},
        {"bottom", kTable + "><tr><td>a<br>b<br>c<td>m<td valign=top>t<td valign=bottom>u</table>", "u", 21, 32},
        {"row bottom", kTable + "><tr valign=bottom><td>a<br>b<br>c<td>m<td valign=top>t</table>", "m", 7, 32},
        {"row bottom, cell top", kTable + "><tr valign=bottom><td>a<br>b<br>c<td>m<td valign=top>t</table>", "t", 14,
            0},
        {"padded middle", "<table cellspacing=0 cellpadding=3><tr><td>a<br>b<td>m</table>", "m", 16, 11},
        {"table centre", kTable + " align=center><tr><td>ab</table>", "ab", 293, 0},
        {"table right", kTable + " align=right><tr><td>ab</table>", "ab", 587, 0},
        {"table in centre", "<center>" + kTable + "><tr><td>ab</table></center>", "ab", 293, 0},
        {"table left in centre", "<center>" + kTable + " align=left><tr><td>ab</table></center>", "ab", 0, 0},
        {"caption", kTable + "><caption>cap</caption><tr><td width=100>x</table>after", "cap", 39, 0},
        {"under a caption", kTable + "><caption>cap</caption><tr><td width=100>x</table>after", "x", 0, 16},
        {"after a caption", kTable + "><caption>cap</caption><tr><td width=100>x</table>after", "after", 0, 32},
        {"caption below", kTable + "><caption align=bottom>cap</caption><tr><td width=100>x</table>after", "cap", 39,
            16},
        {"above a caption", kTable + "><caption align=bottom>cap</caption><tr><td width=100>x</table>after", "x", 0,
            0},
        {"after a caption below", kTable + "><caption align=bottom>cap</caption><tr><td width=100>x</table>after",
            "after", 0, 32},
        {"caption after rows", kTable + "><tr><td width=100>x</td></tr><caption>cap</caption></table>", "cap", 39, 16},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Page page(c.html);
        StrDocElem* run = page.Run(c.word);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->x, c.x);
        EXPECT_EQ(run->y, c.y);
    }
    Page header(kTable + "><tr><th>ab<td>cd</table>");
    EXPECT_EQ(header.Run("ab")->style->face & kFaceBold, kFaceBold);
    EXPECT_EQ(header.Run("cd")->style->face & kFaceBold, 0);
    // The table's fill covers its grid, not its caption.
    Page captioned(kTable + " border=1><caption>cap</caption><tr><td width=100>x</table>");
    TableDocElem* table = TableOf(captioned);
    EXPECT_EQ(table->h, 16 + 16 + 2 * 2);
    DrawLog(captioned);
    EXPECT_EQ(captioned.frame.Calls("DrawBorder3D"), std::vector<std::string>{"DrawBorder3D 0 16 104 20 1 0"});
}

TEST(TableTest, BordersAndOutlines)
{
    const struct {
        const char* html;
        int border;
        int gap;
        int padding;
    } kCases[] = {
        {"<table border><tr><td>a<td>b</table>", 1, 3, 1},
        {"<table BORDER><tr><td>a<td>b</table>", 1, 3, 1},
        {"<table border=\"\"><tr><td>a<td>b</table>", 1, 3, 1},
        {"<table border=3 cellspacing=2><tr><td>a<td>b</table>", 3, 3, 1},
        {"<table border=0><tr><td>a<td>b</table>", 0, 2, 1},
        {"<table border=1 cellspacing=0 cellpadding=0><tr><td>a<td>b</table>", 1, 1, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        Page page(c.html);
        TableDocElem* table = TableOf(page);
        EXPECT_EQ(table->border, c.border);
        EXPECT_EQ(table->Gap(), c.gap);
        TD_DocElem* a = CellOf(page, 0);
        TD_DocElem* b = CellOf(page, 1);
        // The gap also lies between the border and the outer cells.
        int cell = 7 + 2 * c.padding;
        EXPECT_EQ(a->x, c.border + c.gap);
        EXPECT_EQ(b->x, c.border + c.gap + cell + c.gap);
        EXPECT_EQ(table->w, 2 * (c.border + c.gap) + 2 * cell + c.gap);
        std::vector<std::string> bevels = page.frame.Calls("DrawBorder3D");
        EXPECT_TRUE(bevels.empty());
        DrawLog(page);
        std::vector<std::string> expected;
        if (c.border > 0)
            expected.push_back("DrawBorder3D 0 0 " + std::to_string(table->w) + " " + std::to_string(table->h) + " "
                + std::to_string(c.border) + " 0");
        EXPECT_EQ(page.frame.Calls("DrawBorder3D"), expected);
        std::vector<std::string> outlines;
        if (c.border > 0) {
            for (TD_DocElem* cell : {a, b})
                outlines.push_back("DrawRect " + std::to_string(cell->x - 1) + " " + std::to_string(cell->y - 1) + " "
                    + std::to_string(cell->w + 2) + " " + std::to_string(cell->h + 2) + " 1");
        }
        EXPECT_EQ(page.frame.Calls("DrawRect"), outlines);
        EXPECT_EQ(page.frame.Calls("FillRect").size(), 3u);   // the table and its two cells
    }
}

TEST(TableTest, ForcedBordersTakeEffectAtTheNextFormatting)
{
    Page page("<table><tr><td>a<td>b</table>");
    EXPECT_EQ(CellOf(page, 1)->x, 2 + 9 + 2);
    {
        TraceScope forced(enableTrace.load() | kTraceTableBorders);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        page.formatter.format();
        DrawLog(page);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
    }
    TableDocElem* table = TableOf(page);
    EXPECT_EQ(table->border, 2);
    EXPECT_EQ(table->cellspacing, 2);
    EXPECT_EQ(CellOf(page, 1)->x, 5 + 9 + 3);
    // The bevel and each cell's outline are drawn twice.
    EXPECT_EQ(page.frame.Calls("DrawBorder3D").size(), 2u);
    EXPECT_EQ(page.frame.Calls("DrawRect").size(), 4u);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    page.formatter.format();
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(table->border, 0);
    EXPECT_EQ(CellOf(page, 1)->x, 2 + 9 + 2);
}

TEST(TableTest, ColoursOfTablesRowsAndCells)
{
    Page page("<table bgcolor=red color=blue><tr bgcolor=#00ff00><td>a<td bgcolor=yellow>b</table>");
    EXPECT_TRUE(TableOf(page)->childStyle->bgColor == kRed);
    // This cell has no colour of its own and takes the row's green instead of the table's red.
    EXPECT_TRUE(CellOf(page, 0)->ChildrenStyle()->bgColor == (rgb_color{0, 255, 0, 0}));
    EXPECT_TRUE(CellOf(page, 1)->ChildrenStyle()->bgColor == kYellow);
    // The text colour is set on the table alone and has to come down through row and cell to the
    // run.
    EXPECT_TRUE(page.Run("b")->style->color == kBlue);
}

TEST(TableTest, PageValuesAreKeptSane)
{
    const struct {
        const char* html;
        int colspan;
        int coverLines;
        int border;
        int padding;
        int spacing;
        int height;   // the table's
    } kCases[] = {
        {"<table><tr><td colspan=0>a</table>", 1, 1, 0, 1, 2, -1},
        {"<table><tr><td colspan=-3>a</table>", 1, 1, 0, 1, 2, -1},
        {"<table><tr><td colspan=NaN>a</table>", 1, 1, 0, 1, 2, -1},
        {"<table><tr><td colspan=99999999999>a</table>", 1000, 1, 0, 1, 2, -1},
        {"<table><tr><td rowspan=99999>a<tr><td>b</table>", 1, 2, 0, 1, 2, -1},
        {"<table><tr><td rowspan=0>a<tr><td>b</table>", 1, 1, 0, 1, 2, -1},
        {"<table border=99999999999 cellpadding=-5 cellspacing=99999999999><tr><td>a</table>", 1, 1, 100, 0, 1000,
            -1},
        {"<table border=-5 height=99999999999><tr><td>a</table>", 1, 1, 0, 1, 2, 100000},
        {"<table height=-5 width=1e10%><tr><td width=99999999999% height=99999999999>a</table>", 1, 1, 0, 1, 2, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        Page page(c.html);
        TableDocElem* table = TableOf(page);
        TD_DocElem* cell = CellOf(page, 0);
        EXPECT_EQ(cell->colspan, c.colspan);
        EXPECT_EQ(cell->coverLines, c.coverLines);
        EXPECT_EQ(table->border, c.border);
        EXPECT_EQ(table->cellpadding, c.padding);
        EXPECT_EQ(table->cellspacing, c.spacing);
        EXPECT_EQ(table->height, c.height);
        EXPECT_GE(table->w, 0);
        EXPECT_GE(table->h, 0);
        EXPECT_GT(page.frame.frameHeight, 0);
    }
}

TEST(TableTest, WidthDistributionTraces)
{
    TraceScope trace(kTraceTable);
    // The first column is fixed at 20 pixels: it reaches them in stage 1,
    // and the table's width then goes to the second, which asked for none,
    // in stage 12.
    Page page("<table width=300 cellspacing=0 cellpadding=0><tr><td width=20>a</td><td>b</td></tr></table>");
    int table = TableOf(page)->id;
    int cell = CellOf(page, 0)->id;
    const std::string kOut[] = {
        "Found WIDTH=20 in row 0\n",
        "Found WIDTH=300 for table id=" + std::to_string(table) + "\n",
        "Table req width = 300\n",
        "TABLE id=" + std::to_string(table) + " col 2 * line 1\n\t7<<7\t7<<7\n",
        "\t(-1,-1)\t(-1,-1)\n\tConstraint Width = 600\n\tcellPadding = 0\n\tcellSpacing = 0\n",
        "NO INCREASE : stage 9 min=7, max=7, eff=7, req=-1\n",
        "NO INCREASE : stage 9 min=7, max=7, eff=20, req=20\n",
        "Update for TD " + std::to_string(cell) + " H 16 was 0\n",
        "TableDim::infoLine : line 0 - prev H : 0 / new H 16\n",
        "\tH16 * L20R20\tH16 * L280R-1\n",
    };
    for (const std::string& line : kOut)
        EXPECT_NE(page.out.find(line), std::string::npos) << line;
    // When every column asked for a width, the table's width comes to them
    // from stage 9 on, past what they asked.
    Page asked("<table width=300 cellspacing=0 cellpadding=0><tr><td width=20>a</td><td width=30>b</td></tr></table>");
    EXPECT_NE(asked.out.find("INCREASE : stage 9 min=7, max=7, eff=30, req=20, (+10)\n"), std::string::npos);
    EXPECT_NE(page.err.find("<TABLE " + std::to_string(table) + "/TD " + std::to_string(cell)
                  + "> content </TD> width 0 => cellWidth 7\n"),
        std::string::npos)
        << page.err;
}

// Repositioning after the lines have grown gives what repositioning at
// every growth gives: boxes, pens and drawing, for generated tables with
// spans, paddings, nested tables and content wider than planned, laid out
// twice (the second time narrower).
TEST(TableTest, DeferredRepositioningMatchesRepositioningAtOnce)
{
    std::mt19937 rng(7);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::function<std::string(int)> table = [&](int depth) {
        std::string html = "<table";
        if (pick(2))
            html += " border=" + std::to_string(pick(3));
        if (pick(2))
            html += " cellpadding=" + std::to_string(pick(4));
        if (pick(2))
            html += " cellspacing=" + std::to_string(pick(4));
        if (pick(3) == 0)
            html += " width=" + std::to_string(100 + pick(400)) + (pick(2) ? "%" : "");
        static const char* const kAligns[] = {" align=left", " align=center", " align=right"};
        static const char* const kVAligns[] = {" valign=top", " valign=middle", " valign=bottom"};
        if (pick(4) == 0)
            html += kAligns[pick(3)];
        html += ">";
        if (pick(4) == 0)
            html += std::string("<caption") + (pick(2) ? " align=bottom" : "") + ">a caption of words</caption>";
        int rows = 1 + pick(6);
        for (int r = 0; r < rows; r++) {
            html += "<tr";
            if (pick(4) == 0)
                html += kVAligns[pick(3)];
            html += ">";
            int cells = 1 + pick(4);
            for (int k = 0; k < cells; k++) {
                const char* cell = pick(5) == 0 ? "th" : "td";
                html += std::string("<") + cell;
                if (pick(4) == 0)
                    html += kAligns[pick(3)];
                if (pick(4) == 0)
                    html += kVAligns[pick(3)];
                if (pick(4) == 0)
                    html += " colspan=" + std::to_string(1 + pick(3));
                if (pick(4) == 0)
                    html += " rowspan=" + std::to_string(1 + pick(3));
                if (pick(5) == 0)
                    html += " width=" + std::to_string(pick(120)) + (pick(2) ? "%" : "");
                if (pick(6) == 0)
                    html += " height=" + std::to_string(pick(60));
                html += ">";
                int words = pick(6);
                for (int w = 0; w < words; w++) {
                    html += std::string(1 + pick(12), static_cast<char>('a' + pick(26))) + " ";
                    if (pick(5) == 0)
                        html += "<br>";
                }
                if (depth < 2 && pick(4) == 0)
                    html += table(depth + 1);
                if (pick(6) == 0)
                    html += "<hr>";
                html += std::string("</") + cell + ">";
            }
            html += "</tr>";
        }
        return html + "</table>";
    };
    for (int round = 0; round < 150; round++) {
        std::string html = "x " + table(0) + " y " + table(0) + " z";
        int width = 150 + pick(500);
        SCOPED_TRACE(html + " width " + std::to_string(width));
        Page deferred(html, width);
        std::string expected;
        std::string expectedDraw;
        std::string expectedAgain;
        {
            EagerTables eager;
            Page atOnce(html, width);
            expected = Boxes(atOnce);
            expectedDraw = DrawLog(atOnce);
            atOnce.frame.width = width - 100;
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            atOnce.formatter.format();
            testing::internal::GetCapturedStdout();
            testing::internal::GetCapturedStderr();
            expectedAgain = Boxes(atOnce);
        }
        ASSERT_EQ(Boxes(deferred), expected);
        ASSERT_EQ(DrawLog(deferred), expectedDraw);
        deferred.frame.width = width - 100;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        deferred.formatter.format();
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(Boxes(deferred), expectedAgain);
    }
}

TEST(TableTest, GridBeyondFortyColumnsAndSevenHundredLines)
{
    std::string wide = "<table cellspacing=0 cellpadding=0><tr>";
    for (int c = 0; c < 50; c++)
        wide += "<td>x";
    wide += "</table>";
    Page columns(wide, 800);
    EXPECT_EQ(TableOf(columns)->dim->nb_cols, 50);
    EXPECT_EQ(CellOf(columns, 49)->x, 49 * 7);
    EXPECT_EQ(columns.Run("x", 49)->x, 49 * 7);

    std::string tall = "<table cellspacing=0 cellpadding=0>";
    for (int l = 0; l < 800; l++)
        tall += "<tr><td>y";
    tall += "</table>end";
    Page lines(tall);
    EXPECT_EQ(TableOf(lines)->dim->nb_lines, 800);
    EXPECT_EQ(CellOf(lines, 799)->y, 799 * 16);
    EXPECT_EQ(lines.Run("y", 799)->y, 799 * 16);
    EXPECT_EQ(lines.Run("end")->y, 800 * 16);
}

// Tables in cells of tables, far deeper than the parser's stack allows,
// built through the tree builder's operations.
TEST(TableTest, TablesNestedHundredsDeep)
{
    constexpr int kDepth = 400;
    Built doc;
    for (int d = 0; d < kDepth; d++) {
        doc.Open("TABLE", "cellspacing=0");
        doc.Open("TR");
        doc.Open("TD");
    }
    doc.Text("core");
    for (int d = 0; d < kDepth; d++) {
        doc.Close("/TD");
        doc.Close("/TR");
        doc.Close("/TABLE");
    }
    doc.Format();
    DocElem* core = nullptr;
    DocElem* outer = nullptr;
    for (DocElem* e = doc.formatter.LastAdded(); e != nullptr; e = e->sourcePrev) {
        if (dynamic_cast<StrDocElem*>(e) != nullptr)
            core = e;
        outer = e;
    }
    ASSERT_NE(core, nullptr);
    // Each level pads by one pixel on every side (the padding a table gets
    // without CELLPADDING).
    EXPECT_EQ(core->x, kDepth);
    EXPECT_EQ(core->y, kDepth);
    ASSERT_NE(dynamic_cast<TableDocElem*>(outer), nullptr);
    EXPECT_EQ(outer->w, 28 + 2 * kDepth);
    EXPECT_EQ(outer->h, 16 + 2 * kDepth);
}

// A cell inside a cell of the same table (the parser never makes one; the
// tree builder's operations can): the table repositions at every growth.
TEST(TableTest, CellInsideACellOfItsTable)
{
    // Fills both documents with the same calls, so a difference in boxes can come only from the
    // way of repositioning.
    auto build = [](Built& doc) {
        doc.Open("TABLE", "cellpadding=2");
        doc.Open("TR");
        doc.Open("TD");
        doc.Text("a");
        // The first cell is still open here, which is what puts this one inside it.
        doc.Open("TD");
        doc.Text("bbbbbbbbbbbbbbbbbbbb");
        doc.Open("BR");
        doc.Text("b");
        doc.Close("/TD");
        // 29 letters are 203 pixels, wider than the frame of 200 set below, and they arrive after
        // the inner cell has closed.
        doc.Text("ccccccccccccccccccccccccccccc");
        doc.Open("BR");
        doc.Text("c");
        doc.Close("/TD");
        doc.Close("/TR");
        // A second row and the text after the table show whether what lies below moves along with
        // the growth above.
        doc.Open("TR");
        doc.Open("TD");
        doc.Text("d");
        doc.Close("/TD");
        doc.Open("TD");
        doc.Text("e");
        doc.Close("/TD");
        doc.Close("/TR");
        doc.Close("/TABLE");
        doc.Text("after");
    };
    Built deferred;
    build(deferred);
    // Set before Format, which lays the document out in the width it finds.
    deferred.frame.width = 200;
    deferred.Format();
    Built atOnce;
    build(atOnce);
    atOnce.frame.width = 200;
    {
        EagerTables eager;
        atOnce.Format();
    }
    // Only agreement between the two ways is checked here; no absolute positions are expected.
    EXPECT_EQ(deferred.Boxes(), atOnce.Boxes());
}
