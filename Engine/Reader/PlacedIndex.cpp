#include "Engine/Reader/PlacedIndex.h"

#include "Engine/Layout/DocElem.h"

#include <algorithm>
#include <climits>

void PlacedIndex::Clear()
{
    starts.clear();
    blockBottom.clear();
    blockTop.clear();
    blockCandidate.clear();
    count = 0;
    ready = false;
}

bool PlacedIndex::Finish()
{
    size_t blocks = starts.size();
    blockBottom.assign(blocks, INT_MIN);
    blockTop.assign(blocks, INT_MAX);
    blockCandidate.assign(blocks, nullptr);
    int bottom = INT_MIN;
    // The hit test's walk over elements that all lie above the point: every
    // active element becomes the candidate, which its closing tag drops, or
    // at once when it has no content.
    DocElem* candidate = nullptr;
    DocElem* e = blocks > 0 ? starts[0].get() : nullptr;
    for (size_t i = 0; i < count; i++) {
        size_t b = i / kBlock;
        if (i % kBlock == 0) {
            if (e != starts[b])
                return false;
            blockCandidate[b] = candidate;
        }
        bottom = std::max(bottom, e->y + std::max(e->h, 1) - 1);
        blockBottom[b] = bottom;
        blockTop[b] = std::min(blockTop[b], e->y);
        // (Text runs are neither active nor closing tags, and have no
        // children: most elements of a page pass without a call.)
        bool run = e->IsTextRun();
        if (!run && e->IsActive())
            candidate = e;
        else if (candidate != nullptr && !run && e->IsClosingTag() && e->Parent() == candidate)
            candidate = nullptr;
        if (e == candidate && e->firstChild == nullptr)
            candidate = nullptr;
        e = run && e->next != nullptr ? e->next.get() : DocWalker::After(e);
        if (e == nullptr && i + 1 < count)
            return false;
    }
    if (e != nullptr)
        return false;
    for (size_t b = blocks; b-- > 1;)
        blockTop[b - 1] = std::min(blockTop[b - 1], blockTop[b]);
    ready = true;
    return true;
}

size_t PlacedIndex::FirstBlock(int top) const
{
    return static_cast<size_t>(std::lower_bound(blockBottom.begin(), blockBottom.end(), top) - blockBottom.begin());
}
