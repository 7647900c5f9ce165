#include "Engine/Layout/TableDocElem.h"

#include "Engine/Base/Trace.h"
#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Html/TagInfo.h"
#include "Engine/Layout/BoxLayout.h"
#include "Engine/Layout/CAPTION_DocElem.h"
#include "Engine/Layout/COL_DocElem.h"
#include "Engine/Layout/Constraint.h"
#include "Engine/Layout/DocElemStack.h"
#include "Engine/Layout/LayoutPass.h"
#include "Engine/Layout/Style.h"
#include "Engine/Layout/TD_DocElem.h"
#include "Engine/Layout/TR_DocElem.h"
#include "Engine/Layout/TableAttrs.h"
#include "Engine/Layout/TableDim.h"
#include "Engine/Layout/TableLimits.h"
#include "Engine/Style/ComputedStyle.h"

#include <algorithm>
#include <climits>
#include <strings.h>

using TableLimits::Coord;

namespace {

// An opening TD or TH.
bool IsCellTag(const TagDocElem* t)
{
    static const TagInfo* const kTD = TagInfo::Find("TD");
    static const TagInfo* const kTH = TagInfo::Find("TH");
    return t->tag != nullptr && !t->tag->closing && (t->tag->info == kTD || t->tag->info == kTH);
}

}   // namespace

// Shared by all tables. Relaxed reads are enough, as the flag stands alone and announces no other
// data.
std::atomic<bool> TableDocElem::repositionEagerly{false};

TableDocElem::TableDocElem(Tag* t, TagAttr* a) : TagDocElem(t, a), band(NewConstraint(0, 0)) { links |= kOwnBand; }

// Deletes whatever band holds at the end, so band must go on holding a constraint that this table
// alone owns.
TableDocElem::~TableDocElem() { delete band.get(); }

// ---------------------------------------------------------------------------
// Registration and attributes

void TableDocElem::RegisterLine(TR_DocElem* row)
{
    // A row is a range in the flat cells vector, which works because RegisterCell extends only the
    // last row. Rows of 2 and then 3 cells are recorded as (0,2) and (2,3).
    rows.push_back({row, static_cast<uint32_t>(cells.size()), 0});
}

void TableDocElem::RegisterCell(TD_DocElem* cell)
{
    // A cell that comes before the first row is not recorded and so gets no place in the grid.
    if (rows.empty())
        return;
    cells.push_back(cell);
    rows.back().cellCount++;
}

bool TableDocElem::RegisterCaption(CAPTION_DocElem* c)
{
    if (caption != nullptr)
        return false;
    caption = c;
    return true;
}

void TableDocElem::geometry(DrawingSurface*)
{
    // The content of the cells is indented from the cells' edges, not by
    // the indentation the table stands in (a list's, a quote's).
    Style* s = CloneChildStyle();
    s->indent = 0;
    int padding = -1;
    for (TagAttr* a = attrs; a != nullptr; a = a->next) {
        int v;
        if (TableAttrs::ReadColour(a, s))
            continue;
        if (TableAttrs::ReadInt(a, "BORDER", 0, TableLimits::kMaxBorder, &v))
            attrBorder = v;
        else if (TableAttrs::ReadInt(a, "CELLPADDING", 0, TableLimits::kMaxSpacing, &v))
            padding = v;
        else if (TableAttrs::ReadInt(a, "CELLSPACING", 0, TableLimits::kMaxSpacing, &v))
            attrSpacing = v;
        else if (TableAttrs::ReadInt(a, "HEIGHT", 0, TableLimits::kMaxLength, &v))
            height = v;
        else if (TableAttrs::ReadAlign(a, &placement))
            placementGiven = true;
        else if (a->name == nullptr && a->value.String() != nullptr && strcasecmp(a->value.String(), "border") == 0) {
            // <TABLE BORDER>
            attrBorder = 1;
            a->DebugRead();
        }
    }
    cellpadding = padding >= 0 ? padding : kDefaultPadding;
    // With the page's styles the spacing is border-spacing (CELLSPACING
    // is its hint), none when borders collapse.
    if (computed != nullptr) {
        styledSpacing = computed->borderCollapse == BorderCollapse::Collapse
            ? 0
            : std::clamp(int(computed->borderSpacingX + 0.5f), 0, int(TableLimits::kMaxSpacing));
    }
    border = attrBorder;
    cellspacing = Spacing();
}

int TableDocElem::Spacing() const
{
    if (styledSpacing >= 0)
        return styledSpacing;
    return attrSpacing >= 0 ? attrSpacing : kDefaultSpacing;
}

// ---------------------------------------------------------------------------
// Formatting

void TableDocElem::initPlacement()
{
    TagDocElem::initPlacement();
    // The Debug menu's forced borders take effect at the next formatting.
    bool forced = TraceOn(kTraceTableBorders);
    border = forced ? 2 : attrBorder;
    cellspacing = forced ? 2 : Spacing();
    if (dim)
        dim->reinit();
    placedThisPass = false;
    irregular = false;
    minsChanged = false;
    latestCell = nullptr;
    captionTop = 0;
    captionHeight = 0;
}

void TableDocElem::dynamicGeometry(DrawingSurface*)
{
    int64_t need = 2 * int64_t(border);
    if (!rows.empty())
        need = 2 * int64_t(Inset());
    int gap = Gap();
    for (const RowRecord& r : rows) {
        if (r.row == nullptr)
            continue;
        int64_t sum = 0;
        for (uint32_t k = 0; k < r.cellCount; k++) {
            const TD_DocElem* cell = cells[r.firstCell + k];
            if (k > 0)
                sum += gap;
            if (cell->ChildConstraint() != nullptr)
                sum += cell->ChildConstraint()->minWidth;
        }
        need = std::max(need, sum);
    }
    if (constraint != nullptr)
        constraint->minWidth = std::max(constraint->minWidth, Coord(need));
}

// Being lazy needs a current layout pass, because MarkStale defers its repositioning to it.
// irregular holds until initPlacement clears it.
bool TableDocElem::Eager() const
{
    return repositionEagerly.load(std::memory_order_relaxed) || irregular || LayoutPass::Current() == nullptr;
}

void TableDocElem::Measure(TD_DocElem* cell, DocWalker& walker, int* cellMin, int* cellMax)
{
    // The narrowest width is the widest element; the preferred width the
    // longest line, lines ending around tags that break lines. Both count
    // the indentation an element starts its lines at (a list's in the
    // cell).
    int widest = 0;
    int64_t longest = 0;
    int64_t running = 0;
    bool trace = TraceOn(kTraceTable);
    walker.push(cell->firstChild);
    while (DocElem* e = walker.Next()) {
        int indent = e->minWidth > 0 && e->style != nullptr ? std::max<int>(e->style->Indent(), 0) : 0;
        widest = std::max(widest, Coord(int64_t(e->minWidth) + indent));
        TagDocElem* t = e->AsTagDocElem();
        const TagInfo* info = t != nullptr && t->tag != nullptr ? t->tag->info : nullptr;
        if (trace && t != nullptr)
            DiagErr("<TABLE %d/TD %d> content <%s> width %d => cellWidth %d\n", id, cell->id, e->toString(),
                e->minWidth, Coord(running));
        if (info != nullptr && info->breakBefore >= 0) {
            longest = std::max(longest, running);
            running = 0;
        }
        if (running == 0)
            running = indent;
        running += e->minWidth;
        if (info != nullptr && info->breakAfter >= 0) {
            longest = std::max(longest, running);
            running = 0;
        }
        if (t != nullptr && IsCellTag(t)) {
            const auto* inner = dynamic_cast<const TD_DocElem*>(t);
            if (inner != nullptr && inner->table == this)
                irregular = true;   // a cell of this table inside one of its cells
        }
        walker.Feed(e);
    }
    longest = std::max(longest, running);
    *cellMin = widest;
    *cellMax = static_cast<int>(std::min<int64_t>(longest, TableLimits::kMaxExtent));
}

void TableDocElem::StyledWidth(const TD_DocElem* cell, int* req, bool* percent)
{
    // A width of the page's styles, as WIDTH would give it (its hint).
    const ComputedStyle* cs = cell->computed;
    if (cs == nullptr || !cs->width.IsFixed())
        return;
    if (cs->width.percent != 0 && cs->width.px == 0) {
        *req = std::clamp(int(cs->width.percent + 0.5f), 0, 100);
        *percent = true;
        return;
    }
    if (cs->width.percent != 0)
        return;
    int px = int(cs->width.px + 0.5f);
    if (cs->boxSizing == BoxSizing::ContentBox)
        px += cell->Inset(kSideLeft) + cell->Inset(kSideRight);
    *req = std::clamp(px, 0, int(TableLimits::kMaxLength));
    *percent = false;
}

void TableDocElem::RegisterCells(int reference)
{
    bool trace = TraceOn(kTraceTable);
    int lines = static_cast<int>(rows.size());
    int line = 0;
    DocWalker walker(nullptr);   // one stack for every cell's content
    for (const RowRecord& r : rows) {
        r.row->line = line;
        int col = 0;
        for (uint32_t k = 0; k < r.cellCount; k++) {
            TD_DocElem* cell = cells[r.firstCell + k];
            // Each cell of the line is one step of the column search.
            col = k == 0 ? dim->FirstCol(line) : dim->NextCol(line, col);
            cell->line = line;
            cell->col = col;
            cell->registered = false;
            cell->coverCols = 1;
            cell->coverLines = 1;
            if (cell->firstChild == nullptr)
                continue;   // an empty cell takes its place but widens nothing
            int cellMin;
            int cellMax;
            Measure(cell, walker, &cellMin, &cellMax);
            int req;
            bool percent;
            if (TableAttrs::ReadWidth(cell->attrs, reference, &req, &percent) && trace)
                DiagOut("Found WIDTH=%d in row %d\n", req, line);
            StyledWidth(cell, &req, &percent);
            int registered = cell->ChildConstraint() != nullptr ? cell->ChildConstraint()->minWidth : 0;
            if (cellMin < registered)
                cellMin = registered;
            else if (cellMin > registered)
                DiagErr("<TABLE> computed cell min = %d, registered %d\n", cellMin, registered);
            if (cellMax < cellMin) {
                DiagErr("<TABLE> computed min(%d) > max(%d)\n", cellMin, cellMax);
                cellMax = cellMin;
            }
            int rowspan = std::min(cell->rowspan, lines - line);
            int sides = cell->Inset(kSideLeft) + cell->Inset(kSideRight);
            dim->info_cell(line, col, cell->colspan, rowspan, cellMin + sides, cellMax + sides, req, percent);
            cell->registered = true;
        }
        dim->add_line();
        line++;
    }
    // Widths the table's COLs ask for their columns.
    int64_t first = 0;
    for (COL_DocElem* column : columns) {
        int req;
        bool percent;
        if (TableAttrs::ReadWidth(column->attrs, reference, &req, &percent))
            for (int64_t c = first; c < first + column->span && c < dim->nb_cols; c++)
                dim->RequestWidth(static_cast<int>(c), req, percent);
        first += column->span;
    }
    // The grid is complete: the slots each cell covers.
    for (TD_DocElem* cell : cells) {
        if (!cell->registered)
            continue;
        cell->coverCols = static_cast<int16_t>(dim->CoveredCols(cell->line, cell->col));
        cell->coverLines = dim->CoveredLines(cell->line, cell->col);
    }
}

bool TableDocElem::Distribute(int reqTableWidth)
{
    std::vector<int> before;
    before.reserve(dim->cols.size());
    for (const TableDim::Column& c : dim->cols)
        before.push_back(c.eff);
    dim->place(reqTableWidth);
    // Kept with minsChanged so that LineGrew can tell whether another distribution could give
    // anything new.
    distributedAvail = dim->Available();
    minsChanged = false;
    bool changed = false;
    for (size_t c = 0; c < before.size(); c++)
        changed |= before[c] != dim->cols[c].eff;
    // Each entry is the farthest right a column's left edge has stood since place cleared the
    // vector: an edge at 100 that moves back to 80 keeps 100. The size test fills it the first
    // time even if no width changed, so it has at least one entry.
    if (changed || farthestLeft.size() != before.size() + 1) {
        farthestLeft.resize(before.size() + 1, INT64_MIN);
        for (int c = 0; c <= dim->nb_cols; c++)
            farthestLeft[c] = std::max(farthestLeft[c], dim->ColumnOffset(c));
    }
    return changed;
}

int64_t TableDocElem::GridHeight() const
{
    int64_t tall = 2 * int64_t(border);
    if (dim && dim->nb_lines > 0)
        tall += dim->TotalHeight() + 2 * int64_t(Gap());
    return std::max<int64_t>(tall, height);
}

void TableDocElem::computeSize()
{
    // The spacing lies around the cells: a table without any is its border.
    int64_t width = 2 * int64_t(border);
    if (dim && dim->nb_cols > 0)
        width += dim->TotalWidth() + 2 * int64_t(Gap());
    w = Coord(width);
    h = Coord(GridHeight() + captionHeight);
}

void TableDocElem::place()
{
    if (!dim)
        dim = std::make_unique<TableDim>(this);
    placedThisPass = true;
    Constraint* c = constraint;
    int indent = style != nullptr ? style->Indent() : 0;
    // A table stands on lines of its own; the line before it ends (and is
    // lined up) here. With the page's styles it stands between margins as
    // blocks do.
    bool styled = c != nullptr && c->flow != nullptr && computed != nullptr;
    if (styled) {
        BoxLayout::BeginTable(this);
    } else if (c != nullptr) {
        c->BreakLine(c->left + indent, 0);
        x = c->x;
        y = c->y;
    }
    int req;
    bool percent;
    int bandWidth = c != nullptr ? c->right - c->left : 0;
    bool sized = TableAttrs::ReadWidth(attrs, bandWidth, &req, &percent);
    if (sized && TraceOn(kTraceTable))
        DiagOut("Found WIDTH=%d for table id=%d\n", req, id);
    // A cell's percentage is of the table's width where the table has one.
    RegisterCells(sized && req > 0 ? std::min(req, bandWidth) : bandWidth);
    farthestLeft.clear();
    Distribute(req);
    computeSize();
    // Placed at the left edge of its band, or centred, or at the right.
    TextAlign align = placementGiven ? placement : style != nullptr ? style->align : kTextLeft;
    if (styled)
        BoxLayout::AlignTable(this, &align);
    if (c != nullptr && align != kTextLeft) {
        int64_t free = int64_t(c->right) + 1 - x - w;
        if (free > 0)
            x = Coord(x + (align == kTextCenter ? free / 2 : free));
    }
    if (LayoutPass* pass = LayoutPass::Current())
        pass->AtEnd(this);
    if (band != nullptr) {
        band->left = x;
        band->right = Coord(int64_t(x) + w);
        if (band->flow != nullptr) {
            band->flow->boxLeft = band->left;
            band->flow->boxRight = band->right;
        }
        band->x = x;
        band->y = y;
        band->lineHeight = h;
    }
    boxesStale = false;
    frontier = -1;
    frontierRow = nullptr;
    lineCells.clear();
    openSpans.clear();
    // Done lazily, rows and cells get their boxes when the walk reaches them.
    if (Eager()) {
        Queue(kEventDraw);
        Drain();
    }
    if (styled) {
        c->x = c->left;
        c->y = std::max(c->y, Coord(int64_t(y) + h));
        c->lineHeight = 0;
        c->flow->ContentPlaced();
        BandLayout::FitLine(c);
    } else if (c != nullptr) {
        c->lineHeight = std::max(c->lineHeight, h);
        c->x = c->left + indent;
        c->y = Coord(int64_t(c->y) + c->lineHeight);
        c->lineHeight = 0;
    }
    printPosition("table_place");
}

void TableDocElem::Process(int code)
{
    if (code != kEventDraw)
        return;
    // Cleared before the work, so that a MarkStale during PlaceChildren can queue another
    // repositioning.
    repositionQueued = false;
    PlaceChildren();
}

void TableDocElem::BoxOfCell(TD_DocElem* cell)
{
    cell->x = Coord(int64_t(x) + Inset() + dim->ColumnOffset(cell->col));
    cell->y = Coord(int64_t(y) + captionTop + Inset() + dim->LineOffset(cell->line));
    cell->w = dim->SpanWidth(cell->col, cell->coverCols);
    cell->h = dim->SpanHeight(cell->line, cell->coverLines);
}

void TableDocElem::BoxOfRow(TR_DocElem* row)
{
    row->x = x + Inset();
    row->y = Coord(int64_t(y) + captionTop + Inset() + dim->LineOffset(row->line));
    row->w = w - 2 * Inset();
    row->h = row->line >= 0 && row->line < dim->nb_lines ? dim->lineHeight(row->line) : 0;
}

void TableDocElem::PlaceChildren()
{
    if (!dim)
        return;
    // The size first, so that rows are as wide as the table they are in.
    computeSize();
    for (const RowRecord& r : rows) {
        BoxOfRow(r.row);
        for (uint32_t k = 0; k < r.cellCount; k++) {
            TD_DocElem* cell = cells[r.firstCell + k];
            BoxOfCell(cell);
            cell->PlaceInBand();
        }
    }
}

void TableDocElem::Reach(int line)
{
    if (line <= frontier)
        return;
    frontier = line;
    frontierRow = line < static_cast<int>(rows.size()) ? rows[line].row : nullptr;
    lineCells.clear();
    size_t kept = 0;
    for (TD_DocElem* cell : openSpans)
        if (cell->line + cell->coverLines > line)
            openSpans[kept++] = cell;
    openSpans.resize(kept);
}

// Call only when not eager, since Current() must not be null here. Further calls before Process
// runs add no second event.
void TableDocElem::MarkStale()
{
    boxesStale = true;
    if (repositionQueued)
        return;
    repositionQueued = true;
    Queue(kEventDraw);
    LayoutPass::Current()->Defer(this);
}

void TableDocElem::PushToFarthest(TD_DocElem* cell)
{
    // The skipped repositionings would each have pushed the cell's pen to
    // its place of the time: to the farthest its column stood. (Lines only
    // move down, so the present top is the lowest, and the cell's own
    // place pushes the pen there.)
    Constraint* b = cell->ChildConstraint();
    if (b == nullptr)
        return;
    int col = std::max(cell->col, 0);
    int64_t offset = col < static_cast<int>(farthestLeft.size())
        ? farthestLeft[col]
        : farthestLeft.back() + int64_t(col - dim->nb_cols) * Gap();
    b->x = std::max(b->x, Coord(int64_t(x) + Inset() + offset + cell->Inset(kSideLeft)));
}

void TableDocElem::BecomeEager()
{
    // The repositionings skipped so far pushed the pens of the cells not
    // reached yet; what they reach now starts from there.
    for (TD_DocElem* cell : cells) {
        // Cells already reached had their pens pushed in CellReached.
        if (cell->reached)
            continue;
        PushToFarthest(cell);
    }
    irregular = true;
}

void TableDocElem::CellReached(TD_DocElem* cell)
{
    if (!placedThisPass || !dim)
        return;
    // Set before the eager return, because updateCol, updateLine and LineGrew use latestCell in
    // both modes.
    latestCell = cell;
    cell->reached = true;
    if (Eager())
        return;   // every repositioning reached the cell already
    // Must come before the cell joins a list, as Reach empties lineCells when a new line begins.
    Reach(cell->line);
    BoxOfCell(cell);
    PushToFarthest(cell);
    // Its height follows the lines it covers while they grow.
    constexpr size_t kFollowed = 256;
    std::vector<TD_DocElem*>& followers = cell->coverLines > 1 ? openSpans : lineCells;
    // Following is limited to 256 cells per list, which bounds the work of each growth; the height
    // of a cell beyond that is left to the deferred repositioning.
    if (followers.size() < kFollowed)
        followers.push_back(cell);
    else
        MarkStale();
}

void TableDocElem::RowReached(TR_DocElem* row)
{
    if (!placedThisPass || !dim || Eager() || row->line < 0)
        return;
    Reach(row->line);
    BoxOfRow(row);
}

// Raises the minimum of the start column only. Columns of 40 and 50 with a gap of 2 span 92; for a
// width of 120 the first gets 120 - (92 - 40) = 68, and 68 + 2 + 50 = 120. The widths themselves
// change at the next Distribute.
void TableDocElem::updateCol(int line, int col, int width)
{
    if (!placedThisPass || !dim || line < 0 || line >= dim->nb_lines || col < 0 || col >= dim->nb_cols)
        return;
    // The cell being laid out already knows its span, which spares a search of the grid.
    bool known = latestCell != nullptr && latestCell->line == line && latestCell->col == col;
    int covered = known ? latestCell->coverCols : dim->CoveredCols(line, col);
    int old = dim->SpanWidth(col, covered);
    if (old >= width)
        return;
    if (TraceOn(kTraceLayout))
        DiagOut("Update for col %d,%d w=%d old=%d\n", line, col, width, old);
    // The start column grows so that the whole span would reach width.
    if (dim->update_col(col, width - (old - dim->cols[col].eff)))
        minsChanged = true;
}

void TableDocElem::updateLine(int line, int col, int needed)
{
    if (placedThisPass && dim && line >= 0 && line < dim->nb_lines && col >= 0) {
        bool known = latestCell != nullptr && latestCell->line == line && latestCell->col == col;
        int covered = known ? latestCell->coverLines : dim->CoveredLines(line, col);
        int span = dim->SpanHeight(line, covered);
        int old = dim->lineHeight(line);
        // The start line takes the whole shortfall: lines of 20 and 30 with a gap of 2 span 52, so
        // a need of 70 raises the first to 38. A need below the span gives less than old, and
        // infoLine refuses it.
        int raised = Coord(int64_t(old) + needed - span);
        if (TraceOn(kTraceTable))
            DiagOut("TableDim::infoLine : line %d - prev H : %d / new H %d\n", line, old, raised);
        if (dim->infoLine(line, raised))
            LineGrew(line, col);
    }
    // What follows the table starts below it.
    if (constraint != nullptr)
        constraint->y = std::max(constraint->y, Coord(int64_t(y) + h));
}

void TableDocElem::LineGrew(int line, int col)
{
    // Only the cell the walk is in grows a line, and only its own line,
    // unless cells lie in cells of the same table: then every growth
    // repositions everything, as laid down.
    bool eager = Eager();
    TD_DocElem* grower = latestCell != nullptr && latestCell->line == line && latestCell->col == col ? latestCell
                                                                                                     : nullptr;
    // Following heights works only for the latest cell growing the line at the frontier; other
    // growth switches the table to eager for the rest of the pass.
    if (!eager && (grower == nullptr || line != frontier)) {
        BecomeEager();
        eager = true;
    }
    if (eager || minsChanged || TraceOn(kTraceTable) || dim->Available() != distributedAvail) {
        // -1 keeps the requested width of the table. If a column changed, boxes given out earlier
        // no longer fit and wait for the deferred repositioning.
        if (Distribute(-1) && !eager)
            MarkStale();
    }
    if (eager) {
        Queue(kEventDraw);
        Drain();
        return;
    }
    // Without eager repositioning, only what this growth touches is corrected: the table's size,
    // the growing cell, the followed cells and the row at the frontier. Later lines read their
    // tops when they are reached.
    computeSize();
    BoxOfCell(grower);
    grower->PlaceInBand();
    int lineHeight = dim->lineHeight(line);
    for (TD_DocElem* cell : lineCells)
        cell->h = lineHeight;
    for (TD_DocElem* cell : openSpans)
        if (cell->line <= line && line < cell->line + cell->coverLines)
            cell->h = dim->SpanHeight(cell->line, cell->coverLines);
    if (frontierRow != nullptr)
        frontierRow->h = lineHeight;
}

bool TableDocElem::update(int right, int top, int bottom)
{
    if (top < y)
        DiagErr("WARNING : Update for TD elem is above cell : %d<%d\n", top, y);
    int64_t neededWidth = int64_t(Inset()) + right - x + 1;
    int64_t neededHeight = int64_t(Inset()) + bottom - y + 1;
    if (neededWidth <= w && neededHeight <= h)
        return false;
    if (TraceOn(kTraceLayout))
        DiagOut("Update for TABLE %d H%d>%d W%d>%d\n", id, Coord(neededHeight), h, Coord(neededWidth), w);
    return true;
}

// ---------------------------------------------------------------------------
// Drawing

void TableDocElem::draw(DrawingSurface* surface, bool refresh)
{
    if (!refresh && surface != nullptr) {
        // The grid's box, without the caption's part.
        const Style* s = childStyle != nullptr ? childStyle : style;
        int gridY = y + captionTop;
        int gridH = h - captionHeight;
        surface->FillRect(x, gridY, w, gridH, s);
        if (border > 0)
            surface->DrawBorder3D(x, gridY, w, gridH, s, border, DrawingSurface::kRaised);
        if (TraceOn(kTraceTableBorders))
            surface->DrawBorder3D(x, gridY, w, gridH, s, border, DrawingSurface::kRaised);
        if (computed != nullptr)
            BoxLayout::DrawEdges(surface, *computed, x, gridY, w, gridH);
    }
    TagDocElem::draw(surface, refresh);
}

// ---------------------------------------------------------------------------
// Captions and the end of the pass

void TableDocElem::CaptionGrew(CAPTION_DocElem* c)
{
    if (c != caption || !placedThisPass || !dim)
        return;
    // A caption read after rows the walk has reached goes below them.
    bool above = !c->Below() && frontier < 0 && latestCell == nullptr;
    captionHeight = c->Extent();
    captionTop = above ? captionHeight : 0;
    computeSize();
    if (above && Eager()) {
        Queue(kEventDraw);
        Drain();
    }
    // What follows the table starts below it.
    if (constraint != nullptr)
        constraint->y = std::max(constraint->y, Coord(int64_t(y) + h));
}

namespace {

void Lower(DocElem* first, int dy)
{
    DocWalker walker(first);
    while (DocElem* e = walker.Next()) {
        e->y = Coord(int64_t(e->y) + dy);
        walker.Feed(e);
    }
}

}   // namespace

void TableDocElem::PassEnded()
{
    for (TD_DocElem* cell : cells)
        cell->AlignContent();
    if (caption != nullptr && captionHeight > 0 && captionTop == 0) {
        // Below the grid, now that its height is known.
        int dy = Coord(int64_t(y) + GridHeight() - caption->y);
        if (caption->firstChild != nullptr)
            Lower(caption->firstChild, dy);
        caption->y = Coord(int64_t(caption->y) + dy);
    }
    if (caption != nullptr)
        caption->ChildConstraint()->FinishLine();
}
