/*
 * Tests selectors against elements of a StyleTree. Matching starts at the subject and recurses
 * leftwards through the combinators, testing one compound on one node at each step; a failure
 * reports how far it reaches, so that the loops over ancestors and siblings can stop early. Two
 * pieces of state affect the results: anyHover, switched on for the length of one call, and the
 * caches of sibling positions, which last from call to call until they are cleared.
 */
#include "Engine/Style/SelectorMatcher.h"

#include "Engine/Base/Chars.h"

#include <vector>

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c;
}

bool Equal(std::string_view a, std::string_view b, bool ignoreCase)
{
    if (a.size() != b.size())
        return false;
    if (!ignoreCase)
        return a == b;
    for (size_t i = 0; i < a.size(); i++)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// An empty needle is found at 0, so the substring test on attributes rejects an empty value before
// it calls this.
size_t Find(std::string_view hay, std::string_view needle, bool ignoreCase)
{
    if (!ignoreCase)
        return hay.find(needle);
    if (needle.size() > hay.size())
        return std::string_view::npos;
    for (size_t i = 0; i + needle.size() <= hay.size(); i++)
        if (Equal(hay.substr(i, needle.size()), needle, true))
            return i;
    return std::string_view::npos;
}

// Whether index, counted from 1, equals a*n + b for some n >= 0. For 2n+5 and index 3, d is -2: it
// divides evenly, but d / a is -1, so no match. For -n+3 and index 2, d is -1 and d / a is 1, a
// match. A zero a is handled first, as the remainder would divide by zero.
bool NthMatches(int a, int b, int index)
{
    if (a == 0)
        return index == b;
    long d = long(index) - b;
    return d % a == 0 && d / a >= 0;
}

}   // namespace

// Compares whole words with case kept: "nav" is not found in "navbar".
bool SelectorMatcher::ListHas(std::string_view list, std::string_view name)
{
    return AnyAsciiWord(list, [&](std::string_view word) { return word == name; });
}

// The caches hold positions by node, so adding, removing or moving siblings makes them stale.
// Clear them before matching against the changed tree.
void SelectorMatcher::ClearCaches()
{
    for (auto& c : indexCache)
        c.clear();
}

bool SelectorMatcher::Matches(const Selector& selector, StyleNode e)
{
    return e != nullptr && !selector.parts.empty() && MatchFrom(selector, 0, e) == kMatches;
}

// Tests a single compound, such as the one at HoverAnchor::begin, as if its :hover conditions were
// met. Combinators are not followed. The flag is reset so that later matches read the real hover
// bits.
bool SelectorMatcher::MatchesCompoundAnyHover(const Selector& selector, size_t begin, StyleNode e)
{
    anyHover = true;
    size_t end;
    bool matched = begin < selector.parts.size() && MatchCompound(selector, selector.parts.data(), begin, &end, e);
    anyHover = false;
    return matched;
}

// kFailsHere lets the caller try its next candidate, kFailsAllSiblings rules out the other
// siblings, and kFailsCompletely rules out further ancestors too. With one plain failure instead,
// a selector with several descendant combinators would walk the same ancestors again for each
// earlier match, and the work would grow as a power of the depth.
SelectorMatcher::Result SelectorMatcher::MatchFrom(const Selector& s, size_t part, StyleNode e)
{
    size_t last;
    if (!MatchCompound(s, s.parts.data(), part, &last, e))
        return kFailsHere;
    size_t next = last + 1;
    switch (s.parts[last].combinator) {
    case Combinator::None:
        return kMatches;
    case Combinator::Descendant:
        for (StyleNode p = tree.Parent(e); p != nullptr; p = tree.Parent(p)) {
            Result r = MatchFrom(s, next, p);
            if (r == kMatches || r == kFailsCompletely)
                return r;
        }
        // Any ancestor of e has only ancestors already tried here, so an outer walk up the tree
        // cannot do better.
        return kFailsCompletely;
    case Combinator::Child: {
        StyleNode p = tree.Parent(e);
        if (p == nullptr)
            return kFailsCompletely;
        Result r = MatchFrom(s, next, p);
        // The siblings of e share this parent.
        return r == kFailsHere ? kFailsAllSiblings : r;
    }
    case Combinator::NextSibling: {
        StyleNode p = tree.PreviousSibling(e);
        if (p == nullptr)
            return kFailsAllSiblings;
        return MatchFrom(s, next, p);
    }
    case Combinator::SubsequentSibling:
        for (StyleNode p = tree.PreviousSibling(e); p != nullptr; p = tree.PreviousSibling(p)) {
            Result r = MatchFrom(s, next, p);
            if (r == kMatches || r == kFailsAllSiblings || r == kFailsCompletely)
                return r;
        }
        // Siblings before e have only predecessors already tried here. An ancestor of e may still
        // match, so this is not a complete failure.
        return kFailsAllSiblings;
    }
    return kFailsHere;
}

// The loop has no bound of its own: it relies on every compound ending in a part with last set.
// *end is written only on a match.
bool SelectorMatcher::MatchCompound(const Selector& s, const SimpleSelector* parts, size_t begin, size_t* end,
    StyleNode e)
{
    for (size_t i = begin;; i++) {
        if (!MatchSimple(s, parts[i], e))
            return false;
        if (parts[i].last) {
            *end = i;
            return true;
        }
    }
}

bool SelectorMatcher::MatchSimple(const Selector& s, const SimpleSelector& simple, StyleNode e)
{
    switch (simple.kind) {
    case SimpleSelector::kUniversal:
        return true;
    case SimpleSelector::kTag:
        return tree.LocalName(e) == simple.name;
    case SimpleSelector::kId:
        return tree.Id(e) == simple.name;
    case SimpleSelector::kClass:
        return ListHas(tree.ClassNames(e), simple.name);
    case SimpleSelector::kPseudoClass:
        break;
    default:
        return MatchAttribute(simple, e);
    }
    switch (simple.pseudo) {
    case PseudoClass::Link:
        return (tree.States(e) & kStateLink) != 0;
    case PseudoClass::Visited:
        return (tree.States(e) & kStateVisited) != 0;
    case PseudoClass::AnyLink:
        return (tree.States(e) & (kStateLink | kStateVisited)) != 0;
    case PseudoClass::Hover:
        return anyHover || (tree.States(e) & kStateHover) != 0;
    case PseudoClass::Focus:
        return (tree.States(e) & kStateFocus) != 0;
    case PseudoClass::Active:
        return (tree.States(e) & kStateActive) != 0;
    case PseudoClass::Checked:
        return (tree.States(e) & kStateChecked) != 0;
    case PseudoClass::Disabled:
        return (tree.States(e) & kStateDisabled) != 0;
    case PseudoClass::Enabled:
        return (tree.States(e) & kStateEnabled) != 0;
    case PseudoClass::Root:
        return (tree.States(e) & kStateRoot) != 0;
    case PseudoClass::Empty:
        return (tree.States(e) & kStateEmpty) != 0;
    case PseudoClass::Target:
        return (tree.States(e) & kStateTarget) != 0;
    case PseudoClass::FirstChild:
        return tree.PreviousSibling(e) == nullptr;
    case PseudoClass::LastChild:
        return tree.NextSibling(e) == nullptr;
    case PseudoClass::OnlyChild:
        return tree.PreviousSibling(e) == nullptr && tree.NextSibling(e) == nullptr;
    case PseudoClass::FirstOfType:
        return SiblingIndex(e, false, true) == 1;
    case PseudoClass::LastOfType:
        return SiblingIndex(e, true, true) == 1;
    case PseudoClass::OnlyOfType:
        return SiblingIndex(e, false, true) == 1 && SiblingIndex(e, true, true) == 1;
    case PseudoClass::NthChild:
        return NthMatches(simple.a, simple.b, SiblingIndex(e, false, false));
    case PseudoClass::NthLastChild:
        return NthMatches(simple.a, simple.b, SiblingIndex(e, true, false));
    case PseudoClass::NthOfType:
        return NthMatches(simple.a, simple.b, SiblingIndex(e, false, true));
    case PseudoClass::NthLastOfType:
        return NthMatches(simple.a, simple.b, SiblingIndex(e, true, true));
    case PseudoClass::Lang:
        for (StyleNode n = e; n != nullptr; n = tree.Parent(n)) {
            std::string_view lang;
            if (tree.Attribute(n, "lang", &lang)) {
                // The nearest lang attribute decides, even when it does not match. For "en", the
                // value "en-US" matches because a dash follows the prefix; "eng" does not.
                return Equal(lang, simple.name, true) ||
                    (lang.size() > simple.name.size() && lang[simple.name.size()] == '-' &&
                        Equal(lang.substr(0, simple.name.size()), simple.name, true));
            }
        }
        return false;
    case PseudoClass::Not:
        // With anyHover on, a :not() that holds :hover passes whatever the rest of it says, since
        // a change of hover in either direction may make it true.
        return (anyHover && ReadsHover(s, simple)) || MatchNot(s, simple, e);
    }
    return false;
}

bool SelectorMatcher::MatchNot(const Selector& s, const SimpleSelector& simple, StyleNode e)
{
    for (size_t i = simple.notBegin; i < simple.notEnd;) {
        size_t last;
        bool matched = MatchCompound(s, s.negated.data(), i, &last, e);
        if (matched)
            return false;
        // Skip to the next compound of the list.
        size_t j = i;
        // A failed MatchCompound leaves last unset, so the end of the compound is searched for
        // here.
        while (!s.negated[j].last)
            j++;
        i = j + 1;
    }
    return true;
}

bool SelectorMatcher::MatchAttribute(const SimpleSelector& simple, StyleNode e)
{
    std::string_view value;
    if (!tree.Attribute(e, simple.name, &value))
        return false;
    std::string_view want = simple.value;
    bool ic = simple.ignoreCase;
    switch (simple.kind) {
    case SimpleSelector::kAttrExists:
        return true;
    case SimpleSelector::kAttrEquals:
        return Equal(value, want, ic);
    case SimpleSelector::kAttrIncludes: {
        // A word of the list is neither empty nor holds whitespace, so such a value could not
        // equal one.
        if (want.empty())
            return false;
        for (char c : want)
            if (IsAsciiWhitespace(c))
                return false;
        return AnyAsciiWord(value, [&](std::string_view word) { return Equal(word, want, ic); });
    }
    case SimpleSelector::kAttrDash:
        return Equal(value, want, ic) ||
            (value.size() > want.size() && value[want.size()] == '-' && Equal(value.substr(0, want.size()), want, ic));
    case SimpleSelector::kAttrPrefix:
        return !want.empty() && value.size() >= want.size() && Equal(value.substr(0, want.size()), want, ic);
    // The size test has to come before the subtraction, which would wrap around for a value
    // shorter than want.
    case SimpleSelector::kAttrSuffix:
        return !want.empty() && value.size() >= want.size() &&
            Equal(value.substr(value.size() - want.size()), want, ic);
    case SimpleSelector::kAttrSubstring:
        return !want.empty() && Find(value, want, ic) != std::string_view::npos;
    default:
        return false;
    }
}

// Gives the position of e counted from 1, from either end, among all siblings or those with its
// local name. If e is the fourth child and the second is cached as 2, path holds e and the third
// child and base is 2, so e gets 2 + 2 - 0 = 4 and the third 2 + 2 - 1 = 3. Storing the nodes
// passed saves later calls from walking the whole way again.
int SelectorMatcher::SiblingIndex(StyleNode e, bool fromEnd, bool ofType)
{
    // A node has a separate position for each direction and each ofType: caches 0 and 1 count all
    // siblings, 2 and 3 those of one name.
    auto& cache = indexCache[(fromEnd ? 1 : 0) + (ofType ? 2 : 0)];
    auto found = cache.find(e);
    if (found != cache.end())
        return found->second;
    // Walk towards the first (or last) sibling until one whose position is
    // known, then give every sibling passed its position.
    std::string_view name = ofType ? tree.LocalName(e) : std::string_view();
    std::vector<StyleNode> path;
    int base = 0;
    for (StyleNode n = e; n != nullptr; n = fromEnd ? tree.NextSibling(n) : tree.PreviousSibling(n)) {
        if (ofType && n != e && tree.LocalName(n) != name)
            continue;
        if (n != e) {
            auto known = cache.find(n);
            if (known != cache.end()) {
                base = known->second;
                break;
            }
        }
        path.push_back(n);
    }
    int count = int(path.size());
    for (int k = 0; k < count; k++)
        cache[path[size_t(k)]] = base + count - k;
    return base + count;
}
