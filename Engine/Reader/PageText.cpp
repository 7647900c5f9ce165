#include "Engine/Reader/PageText.h"

#include "Engine/Html/TagInfo.h"
#include "Engine/Layout/Constraint.h"
#include "Engine/Layout/DocElemStack.h"
#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Layout/LI_DocElem.h"
#include "Engine/Layout/StrDocElem.h"
#include "Engine/Layout/TD_DocElem.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// What a piece needs of its element.
struct Box {
    int x, y, w, h;
    int gap;   // blank pixels at its right end
};

Box BoxOf(const DocElem* e)
{
    // A list item the page's styles lay out is its block: its marker has
    // a box of its own.
    if (e->MarksItem()) {
        const auto* li = static_cast<const LI_DocElem*>(e);
        if (li->computed != nullptr && li->markerW > 0)
            return {li->markerX, li->markerY, li->markerW, li->markerH, 0};
    }
    int gap = e->IsTextRun() ? static_cast<const StrDocElem*>(e)->gap : 0;
    return {e->x, e->y, e->w, e->h, gap};
}

// The cell whose band the element is placed in, or null outside tables.
const TD_DocElem* CellOf(const DocElem* e)
{
    const Constraint* band = e->constraint;
    return band != nullptr ? dynamic_cast<const TD_DocElem*>(band->owner) : nullptr;
}

// The marker text of a list item: its number and a blank, or its bullet.
std::string MarkerText(const LI_DocElem* li)
{
    if (li->Label()[0] != '\0')
        return std::string(li->Label()) + " ";
    switch (li->Shape()) {
    case LI_DocElem::Bullet::kCircle: return "\xE2\x97\xA6 ";   // U+25E6
    case LI_DocElem::Bullet::kSquare: return "\xE2\x96\xAA ";   // U+25AA
    default: return "\xE2\x80\xA2 ";                            // U+2022
    }
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Letters and digits of any script (bytes of non-ASCII characters count as
// letters, but for the non-breaking space), and '_'.
bool IsWordAt(const std::string& s, size_t i)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    // Back to the sequence's first byte.
    while (i > 0 && IsContinuation(static_cast<unsigned char>(s[i])))
        i--;
    return !(s.compare(i, 2, "\xC2\xA0") == 0);
}

size_t NextBoundary(const std::string& s, size_t i)
{
    if (i >= s.size())
        return s.size();
    i++;
    while (i < s.size() && IsContinuation(static_cast<unsigned char>(s[i])))
        i++;
    return i;
}

size_t PreviousBoundary(const std::string& s, size_t i)
{
    if (i == 0)
        return 0;
    i--;
    while (i > 0 && IsContinuation(static_cast<unsigned char>(s[i])))
        i--;
    return i;
}

int PrefixWidth(DrawingSurface* surface, const StrDocElem* run, size_t bytes)
{
    if (bytes == 0 || surface == nullptr)
        return 0;
    std::string prefix(run->text, bytes);
    int w = 0;
    int h = 0;
    surface->StringDim(prefix.c_str(), run->style, &w, &h);
    return w;
}

}   // namespace

void PageText::Clear()
{
    text.clear();
    pieces.clear();
    lines.clear();
}

void PageText::Build(DocElem* root)
{
    Clear();
    if (root == nullptr)
        return;
    static const TagInfo* const kBR = TagInfo::Find("BR");
    // What lies between the last piece and the next: line breaks (BR) and
    // the largest break a tag asks for (-1: none, 0: a new line, above 0:
    // a new line with room above it).
    int breaks = 0;
    int tagBreak = -1;
    bool any = false;
    bool afterMarker = false;
    Box last{};
    const Constraint* lastBand = nullptr;
    const TD_DocElem* lastCell = nullptr;

    auto add = [&](DocElem* e, const char* bytes, size_t length) {
        Box box = BoxOf(e);
        const Constraint* band = e->constraint;
        const TD_DocElem* cell = CellOf(e);
        bool newLine = !any;
        if (any) {
            const char* separator = "";
            int newlines = 0;
            if (cell != lastCell && cell != nullptr && lastCell != nullptr) {
                // Cells of one row stand side by side; another row, or
                // another table, starts a line.
                bool sameRow = cell->table == lastCell->table && cell->line == lastCell->line;
                separator = sameRow ? "\t" : "\n";
                newLine = true;
            } else {
                const Line& line = lines.back();
                bool sameLine = band == lastBand && box.y < line.bottom && box.y + box.h > line.top && box.x > last.x;
                // A marker the page's styles place in the margin stands in
                // another band than its item's first line.
                if (afterMarker && !sameLine)
                    sameLine = box.y < line.bottom && box.y + box.h > line.top && box.x > last.x;
                // An item's content that starts with a block keeps the
                // marker on its first line.
                if (afterMarker && sameLine) {
                    breaks = 0;
                    tagBreak = -1;
                }
                if (!sameLine || tagBreak >= 0)
                    newlines = 1;
                newlines = std::max(newlines, breaks);
                if (tagBreak > 0)
                    newlines = std::max(newlines, 2);
                if (newlines == 0)
                    separator = last.gap > 0 || box.x > last.x + last.w ? " " : "";
                newLine = newlines > 0;
            }
            if (newlines > 0)
                text.append(size_t(newlines), '\n');
            else
                text += separator;
        }
        if (newLine) {
            lines.push_back({box.y, box.y + box.h, box.x, box.x + box.w - box.gap, uint32_t(pieces.size()),
                uint32_t(pieces.size())});
        } else {
            Line& line = lines.back();
            line.top = std::min(line.top, box.y);
            line.bottom = std::max(line.bottom, box.y + box.h);
            line.right = std::max(line.right, box.x + box.w - box.gap);
        }
        pieces.push_back({e, uint32_t(text.size()), uint32_t(length), uint32_t(lines.size() - 1)});
        lines.back().end = uint32_t(pieces.size());
        text.append(bytes, length);
        any = true;
        last = box;
        lastBand = band;
        lastCell = cell;
        breaks = 0;
        tagBreak = -1;
        afterMarker = false;
    };

    static const TagInfo* const kSelect = TagInfo::Find("SELECT");
    static const TagInfo* const kTextArea = TagInfo::Find("TEXTAREA");
    DocWalker walker(root);
    while (DocElem* e = walker.Next()) {
        TagDocElem* t = e->AsTagDocElem();
        // The text of a control is what the control draws, not the page's.
        if (t != nullptr && t->tag != nullptr && !t->tag->closing
            && (t->tag->info == kSelect || t->tag->info == kTextArea) && t->tag->info != nullptr) {
            e->pushNext(&walker);
            continue;
        }
        walker.Feed(e);
        if (e->IsTextRun()) {
            auto* run = static_cast<StrDocElem*>(e);
            // Runs the layout did not place (no height) are not shown.
            if (run->text != nullptr && run->text[0] != '\0' && run->h > 0)
                add(e, run->text, std::strlen(run->text));
            continue;
        }
        if (t == nullptr || t->tag == nullptr)
            continue;
        const TagInfo* info = t->tag->info;
        if (info == kBR && kBR != nullptr) {
            breaks++;
            continue;
        }
        if (e->MarksItem() && e->w > 0 && e->h > 0) {
            // The marker starts its item's line.
            tagBreak = std::max(tagBreak, 0);
            std::string marker = MarkerText(static_cast<LI_DocElem*>(e));
            add(e, marker.data(), marker.size());
            // Its text ends in its own blank.
            last.gap = 0;
            afterMarker = true;
            continue;
        }
        if (info == nullptr)
            continue;
        int b = !t->tag->closing ? info->breakBefore : -1;
        if (t->tag->closing || info->kind == 1)
            b = std::max(b, info->breakAfter);
        tagBreak = std::max(tagBreak, b);
    }
}

bool PageText::IsRun(size_t i) const { return i < pieces.size() && pieces[i].element->IsTextRun(); }

uint32_t PageText::Offset(Position p) const
{
    if (p.piece >= pieces.size())
        return uint32_t(text.size());
    const Piece& piece = pieces[p.piece];
    return piece.start + std::min(p.offset, piece.length);
}

size_t PageText::PieceAt(uint32_t offset) const
{
    // The last piece starting at or before offset...
    auto after = std::upper_bound(pieces.begin(), pieces.end(), offset,
        [](uint32_t o, const Piece& p) { return o < p.start; });
    if (after == pieces.begin())
        return 0;
    size_t i = size_t(after - pieces.begin()) - 1;
    // ... unless offset lies in the separator after it.
    return offset > pieces[i].start + pieces[i].length ? i + 1 : i;
}

PageText::Position PageText::PositionOf(uint32_t offset) const
{
    if (pieces.empty())
        return {};
    size_t i = PieceAt(offset);
    if (i >= pieces.size())
        return {uint32_t(pieces.size() - 1), pieces.back().length};
    const Piece& p = pieces[i];
    uint32_t in = offset > p.start ? std::min(offset - p.start, p.length) : 0;
    return {uint32_t(i), in};
}

int PageText::XOf(DrawingSurface* surface, Position p) const
{
    if (p.piece >= pieces.size())
        return 0;
    const Piece& piece = pieces[p.piece];
    const DocElem* e = piece.element;
    if (!e->IsTextRun())
        return p.offset == 0 ? e->x : e->x + e->w;
    return e->x + PrefixWidth(surface, static_cast<const StrDocElem*>(e), std::min(p.offset, piece.length));
}

bool PageText::PositionAt(DrawingSurface* surface, int x, int y, Position* out) const
{
    // The line holding y nearest to x, else the line nearest to y.
    const Line* best = nullptr;
    long bestDy = LONG_MAX;
    long bestDx = LONG_MAX;
    for (const Line& line : lines) {
        bool hasRun = false;
        for (uint32_t i = line.first; i < line.end && !hasRun; i++)
            hasRun = IsRun(i);
        if (!hasRun)
            continue;
        long dy = y < line.top ? long(line.top) - y : y >= line.bottom ? long(y) - line.bottom + 1 : 0;
        long dx = x < line.left ? long(line.left) - x : x > line.right ? long(x) - line.right : 0;
        if (dy < bestDy || (dy == bestDy && dx < bestDx)) {
            best = &line;
            bestDy = dy;
            bestDx = dx;
        }
    }
    if (best == nullptr)
        return false;
    // Above the line's first run: its start; past its last: its end.
    uint32_t first = best->first;
    while (!IsRun(first))
        first++;
    uint32_t lastRun = best->end - 1;
    while (!IsRun(lastRun))
        lastRun--;
    const DocElem* firstElem = pieces[first].element;
    if (x <= firstElem->x) {
        *out = {first, 0};
        return true;
    }
    for (uint32_t i = first; i <= lastRun; i++) {
        if (!IsRun(i))
            continue;
        const auto* run = static_cast<const StrDocElem*>(pieces[i].element.get());
        int textRight = run->x + run->w - run->gap;
        bool lastOne = i == lastRun;
        if (x >= run->x + run->w && !lastOne)
            continue;
        if (x >= textRight) {
            // In the blank after the run: the nearer side of it.
            bool nextSide = !lastOne && x >= textRight + run->gap / 2;
            *out = nextSide ? Position{i + 1, 0} : Position{i, pieces[i].length};
            while (out->piece < lastRun && !IsRun(out->piece))
                out->piece++;
            return true;
        }
        // The boundary nearest to x: widths grow with the prefix, so the
        // first boundary at or right of x is found by halving.
        const std::string word(run->text, pieces[i].length);
        std::vector<uint32_t> bounds;
        for (size_t b = 0; b <= word.size(); b = NextBoundary(word, b)) {
            bounds.push_back(uint32_t(b));
            if (b == word.size())
                break;
        }
        int target = x - run->x;
        size_t lo = 0;
        size_t hi = bounds.size() - 1;
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (PrefixWidth(surface, run, bounds[mid]) < target)
                lo = mid + 1;
            else
                hi = mid;
        }
        uint32_t chosen = bounds[lo];
        if (lo > 0) {
            int right = PrefixWidth(surface, run, bounds[lo]);
            int left = PrefixWidth(surface, run, bounds[lo - 1]);
            if (target - left < right - target)
                chosen = bounds[lo - 1];
        }
        *out = {i, chosen};
        return true;
    }
    *out = {lastRun, pieces[lastRun].length};
    return true;
}

void PageText::WordAround(uint32_t offset, uint32_t* from, uint32_t* to) const
{
    size_t at = std::min<size_t>(offset, text.size());
    if (at == text.size()) {
        *from = *to = uint32_t(at);
        if (at > 0)
            *from = uint32_t(PreviousBoundary(text, at));
        return;
    }
    while (at > 0 && IsContinuation(static_cast<unsigned char>(text[at])))
        at--;
    if (!IsWordAt(text, at)) {
        *from = uint32_t(at);
        *to = uint32_t(NextBoundary(text, at));
        return;
    }
    size_t start = at;
    while (start > 0) {
        size_t before = PreviousBoundary(text, start);
        if (!IsWordAt(text, before))
            break;
        start = before;
    }
    size_t end = at;
    while (end < text.size() && IsWordAt(text, end))
        end = NextBoundary(text, end);
    *from = uint32_t(start);
    *to = uint32_t(end);
}

void PageText::LineAround(uint32_t offset, uint32_t* from, uint32_t* to) const
{
    if (pieces.empty()) {
        *from = *to = 0;
        return;
    }
    size_t i = std::min(PieceAt(offset), pieces.size() - 1);
    const Line& line = lines[pieces[i].line];
    *from = pieces[line.first].start;
    *to = pieces[line.end - 1].start + pieces[line.end - 1].length;
}

std::string PageText::Export(uint32_t from, uint32_t to) const
{
    from = std::min<uint32_t>(from, uint32_t(text.size()));
    to = std::min<uint32_t>(std::max(from, to), uint32_t(text.size()));
    std::string out;
    out.reserve(to - from);
    for (size_t i = from; i < to; i++) {
        if (text[i] == '\xC2' && i + 1 < to && text[i + 1] == '\xA0') {
            out += ' ';
            i++;
        } else {
            out += text[i];
        }
    }
    return out;
}
