#include "Engine/Html/PlacedIndex.h"

#include "Engine/Layout/DocElem.h"

#include <algorithm>
#include <climits>

void PlacedIndex::Clear()
{
    order.clear();
    blockBottom.clear();
    blockTop.clear();
    blockCandidate.clear();
    ready = false;
}

void PlacedIndex::Finish()
{
    size_t n = order.size();
    size_t blocks = (n + kBlock - 1) / kBlock;
    blockBottom.assign(blocks, INT_MIN);
    blockTop.assign(blocks, INT_MAX);
    blockCandidate.assign(blocks, nullptr);
    int bottom = INT_MIN;
    // The hit test's walk over elements that all lie above the point: every
    // active element becomes the candidate, which its closing tag drops, or
    // at once when it has no content.
    DocElem* candidate = nullptr;
    for (size_t i = 0; i < n; i++) {
        DocElem* e = order[i];
        if (i % kBlock == 0)
            blockCandidate[i / kBlock] = candidate;
        bottom = std::max(bottom, e->y + std::max(e->h, 1) - 1);
        blockBottom[i / kBlock] = bottom;
        blockTop[i / kBlock] = std::min(blockTop[i / kBlock], e->y);
        if (e->IsActive())
            candidate = e;
        else if (candidate != nullptr && e->IsClosingTag() && e->Parent() == candidate)
            candidate = nullptr;
        if (e == candidate && e->firstChild == nullptr)
            candidate = nullptr;
    }
    for (size_t b = blocks; b-- > 1;)
        blockTop[b - 1] = std::min(blockTop[b - 1], blockTop[b]);
    ready = true;
}

size_t PlacedIndex::Start(int top) const
{
    auto b = std::lower_bound(blockBottom.begin(), blockBottom.end(), top);
    return static_cast<size_t>(b - blockBottom.begin()) * kBlock;
}
