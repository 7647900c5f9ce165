#pragma once

// PlacedIndex: the elements of a document's last layout in walk order, and
// what drawing part of the page and finding what lies under a point need to
// pass over the rest. It keeps blocks of kBlock elements in a row, each by
// its first element (the others follow from the links, DocWalker::After).
// Rows grow in walk order except inside framing elements (cells), so for
// each block it keeps the largest bottom row reached up to the block's end
// and the smallest top row from the block's start on: the first block that
// may reach an area, and the last that may lie in it. For the hit test it
// keeps the active element the walk holds as its candidate on entering
// each block when everything before lies above the point. A quarter of a
// byte an element. Not owned: the elements.

#include "Engine/Base/DocRef.h"
#include "Engine/Layout/DocElemStack.h"

#include <cstddef>
#include <vector>

class DocElem;

class PlacedIndex {
public:
    static constexpr size_t kBlock = 64;

    void Clear();
    void Reserve(size_t n) { starts.reserve((n + kBlock - 1) / kBlock); }
    // The next element of the layout's walk.
    void Add(DocElem* e)
    {
        if (count++ % kBlock == 0)
            starts.push_back(e);
    }
    // Computes the rows and candidates from the elements' boxes as they
    // are now (after the layout pass); until then Ready is false. False when
    // the links no longer lead through the elements of the walk (the index
    // cannot be used).
    bool Finish();
    bool Ready() const { return ready; }

    // Calls step(e) for the elements that may reach rows top to bottom, in
    // walk order, until step returns true. candidate (when not null)
    // receives the hit test's candidate on entering the first of them.
    template <typename Step> void Scan(int top, int bottom, DocElem** candidate, Step step) const;

private:
    std::vector<DocRef<DocElem>> starts;   // the first element of each block
    std::vector<int> blockBottom;   // the largest bottom row up to the block's end
    std::vector<int> blockTop;      // the smallest top row from the block's start on
    std::vector<DocRef<DocElem>> blockCandidate;
    size_t count = 0;
    bool ready = false;

    size_t FirstBlock(int top) const;
};

template <typename Step> void PlacedIndex::Scan(int top, int bottom, DocElem** candidate, Step step) const
{
    size_t b = FirstBlock(top);
    if (candidate != nullptr && b < starts.size())
        *candidate = blockCandidate[b];
    for (; b < starts.size() && blockTop[b] <= bottom; b++) {
        DocElem* e = starts[b];
        for (size_t k = 0; k < kBlock && e != nullptr; k++, e = DocWalker::After(e))
            if (step(e))
                return;
    }
}
