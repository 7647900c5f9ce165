#pragma once

// Selectors: a selector is its compound selectors from right (the subject)
// to left, each a run of simple selectors ending in the combinator that
// leads to the next compound. Parsed from the tokens of a rule's prelude;
// any part the engine does not know (an unknown pseudo-class, a namespace)
// makes the whole selector list invalid, so that the rule is dropped.

#include "Engine/Style/CssTokenizer.h"

#include <cstdint>
#include <string>
#include <vector>

enum class PseudoElement : uint8_t { None, Before, After };

enum class PseudoClass : uint8_t {
    Link, Visited, AnyLink, Hover, Focus, Active, FirstChild, LastChild, OnlyChild, FirstOfType, LastOfType,
    OnlyOfType, NthChild, NthLastChild, NthOfType, NthLastOfType, Root, Empty, Checked, Disabled, Enabled,
    Target, Lang, Not,
};

// How a compound relates to the compound on its left.
enum class Combinator : uint8_t { None, Descendant, Child, NextSibling, SubsequentSibling };

struct SimpleSelector {
    enum Kind : uint8_t {
        kTag, kUniversal, kId, kClass,
        kAttrExists, kAttrEquals, kAttrIncludes, kAttrDash, kAttrPrefix, kAttrSuffix, kAttrSubstring,
        kPseudoClass,
    };
    Kind kind = kUniversal;
    PseudoClass pseudo = PseudoClass::Link;
    bool ignoreCase = false;   // attribute values compared ignoring ASCII case
    bool last = false;         // the last simple selector of its compound
    Combinator combinator = Combinator::None;   // on the last one only
    int a = 0;                 // :nth-*(an+b)
    int b = 0;
    uint32_t notBegin = 0;     // :not(): its compounds in Selector::negated
    uint32_t notEnd = 0;
    std::string name;          // tag (lower case), id, class, attribute (lower case), language
    std::string value;         // attribute value
};

struct Selector {
    // Parts more than this many compounds long are refused: matching
    // recurses once per compound.
    static constexpr int kMaxCompounds = 64;

    std::vector<SimpleSelector> parts;     // compound after compound, subject first
    std::vector<SimpleSelector> negated;   // the compounds inside :not()
    uint32_t specificity = 0;              // ids << 20 | classes << 10 | types, each at most 1023
    PseudoElement pseudoElement = PseudoElement::None;
    bool usesHover = false;
    bool hoverOutsideSubject = false;      // :hover on an ancestor or a sibling, or inside :not()
};

// Whether s is :hover, or a :not() holding it.
bool ReadsHover(const Selector& sel, const SimpleSelector& s);

// Parses tokens[0..n) as a selector list into out (after what it holds);
// false, leaving out as it was, when any selector of the list is invalid.
bool ParseSelectorList(const CssToken* tokens, size_t n, std::vector<Selector>* out);
