#pragma once

// SelectorMatcher: whether an element matches a selector, read right to
// left over a StyleTree. A failed match tells how far the failure reaches
// (this element, all its siblings, all its ancestors), so that descendant
// and sibling combinators never retry what cannot match: matching stays
// linear in the depth of the tree for each compound. Positions among
// siblings (:nth-child() and the like) are remembered per element, so a
// long list of siblings is walked once; ClearCaches() forgets them when
// the tree changes. One thread.

#include "Engine/Style/Selector.h"
#include "Engine/Style/StyleTree.h"

#include <unordered_map>

class SelectorMatcher {
public:
    explicit SelectorMatcher(const StyleTree& tree) : tree(tree) {}

    bool Matches(const Selector& selector, StyleNode e);
    // Whether e matches the compound starting at selector.parts[begin],
    // taking every :hover in it (or in a :not() of it) as true.
    bool MatchesCompoundAnyHover(const Selector& selector, size_t begin, StyleNode e);
    void ClearCaches();

    // Whether the whitespace-separated list holds name.
    static bool ListHas(std::string_view list, std::string_view name);

private:
    enum Result { kMatches, kFailsHere, kFailsAllSiblings, kFailsCompletely };

    Result MatchFrom(const Selector& s, size_t part, StyleNode e);
    // Matches the compound starting at parts[begin]; *end is the index of
    // its last simple selector.
    bool MatchCompound(const Selector& s, const SimpleSelector* parts, size_t begin, size_t* end, StyleNode e);
    bool MatchSimple(const Selector& s, const SimpleSelector& simple, StyleNode e);
    bool MatchAttribute(const SimpleSelector& simple, StyleNode e);
    bool MatchNot(const Selector& s, const SimpleSelector& simple, StyleNode e);
    // The 1-based position of e among its element siblings (from the end,
    // among those of its name only).
    int SiblingIndex(StyleNode e, bool fromEnd, bool ofType);

    const StyleTree& tree;
    bool anyHover = false;
    std::unordered_map<StyleNode, int> indexCache[4];
};
