/*
 * Walks the lines and runs of a page's text and draws the part of each run that a range covers.
 * Offsets are cut to the run, then turned into pixels by measuring the text before and inside the
 * part. A range over several runs is drawn as one box per run.
 */
#include "Engine/Reader/PageHighlights.h"

#include "Engine/Layout/StrDocElem.h"

#include <algorithm>
#include <string>

namespace {

int Width(DrawingSurface* surface, const std::string& text, const Style* style)
{
    if (text.empty())
        return 0;
    int w = 0;
    int h = 0;
    surface->StringDim(text.c_str(), style, &w, &h);
    return w;
}

}   // namespace

void DrawHighlights(DrawingSurface* surface, const PageText& text, const TextRange* ranges, size_t count,
    DrawingSurface::Highlight kind, int top, int bottom)
{
    if (surface == nullptr || count == 0)
        return;
    const std::vector<PageText::Piece>& pieces = text.Pieces();
    const TextRange* end = ranges + count;
    for (const PageText::Line& line : text.Lines()) {
        if (line.bottom <= top || line.top > bottom)
            continue;
        for (uint32_t i = line.first; i < line.end; i++) {
            if (!text.IsRun(i))
                continue;
            const PageText::Piece& piece = pieces[i];
            // The binary search below relies on the ranges being sorted and apart, so that their
            // ends ascend too.
            uint32_t pieceEnd = piece.start + piece.length;
            // The first range ending after the piece's start.
            const TextRange* r = std::upper_bound(ranges, end, piece.start,
                [](uint32_t at, const TextRange& range) { return at < range.to; });
            const auto* run = static_cast<const StrDocElem*>(piece.element.get());
            for (; r != end && r->from < pieceEnd; r++) {
                // For a piece at 10 of length 5, the range 12 to 20 gives from 2 and to 5; as it
                // reaches past 15, its box extends over the run's full width unless the piece is
                // its line's last.
                uint32_t from = std::max(r->from, piece.start) - piece.start;
                uint32_t to = std::min(r->to, pieceEnd) - piece.start;
                if (from >= to)
                    continue;
                std::string before(run->text, from);
                std::string part(run->text + from, to - from);
                int x = run->x + Width(surface, before, run->style);
                int w = Width(surface, part, run->style);
                // On through the blank to the next run of the line.
                if (to == piece.length && r->to > pieceEnd && i + 1 < line.end)
                    w = run->x + run->w - x;
                surface->DrawHighlight(x, run->y, w, run->h, run->y + run->h - 3, part.c_str(), run->style, kind);
            }
        }
    }
}
