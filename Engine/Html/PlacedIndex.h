#pragma once

// PlacedIndex: the elements of a document's last layout in walk order, and
// what drawing part of the page and finding what lies under a point need to
// pass over the rest. Rows grow in walk order except inside framing
// elements (cells), so for blocks of kBlock elements in a row it keeps the
// largest bottom row reached up to the block's end and the smallest top row
// from the block's start on: the first may reach an area, the last that may
// lie in it. For the hit test it keeps the active element the walk holds as
// its candidate on entering each block when everything before lies above
// the point. About 4.5 bytes an element. Not owned: the elements.

#include "Engine/Layout/DocRef.h"

#include <cstddef>
#include <vector>

class DocElem;

class PlacedIndex {
public:
    static constexpr size_t kBlock = 16;

    void Clear();
    void Reserve(size_t n) { order.reserve(n); }
    // The next element of the walk.
    void Add(DocElem* e) { order.push_back(e); }
    // Computes the rows and candidates from the elements' boxes as they
    // are now (after the layout pass); until then Ready is false.
    void Finish();
    bool Ready() const { return ready; }

    size_t Size() const { return order.size(); }
    DocElem* At(size_t i) const { return order[i]; }
    // A block start: the elements before it all end above row top.
    size_t Start(int top) const;
    // At a block start i: the elements from i on all begin below row bottom.
    bool Below(size_t i, int bottom) const { return i % kBlock == 0 && blockTop[i / kBlock] > bottom; }
    // The hit test's candidate on entering the block starting at i (a
    // position Start gave, below Size).
    DocElem* CandidateAt(size_t i) const { return blockCandidate[i / kBlock]; }

private:
    std::vector<DocRef<DocElem>> order;
    std::vector<int> blockBottom;   // the largest bottom row up to the block's end
    std::vector<int> blockTop;      // the smallest top row from the block's start on
    std::vector<DocRef<DocElem>> blockCandidate;
    bool ready = false;
};
