#pragma once

// RuleSet: the style rules of a document's sheets that apply to one
// viewport, bucketed by what the subject of each selector needs (an ID, a
// class, a tag name, or nothing), so an element is matched against the few
// rules that can apply to it. Each rule also carries hashes of the names
// its selector needs on ancestors, for the resolver's ancestor filter.
// Built once per viewport; holds pointers into the sheets, which must
// outlive it. One thread.

#include "Engine/Base/Chars.h"
#include "Engine/Style/StyleSheet.h"
#include "Engine/Style/StyleTree.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

struct RuleData {
    const Selector* selector;        // not owned
    const DeclarationBlock* block;   // not owned
    uint32_t position;               // order in the cascade over all sheets
    uint32_t specificity;
    StyleOrigin origin;
    // NodeState bits the subject must have (from its plain pseudo-classes:
    // :link, :hover, :checked...), checked before any matching.
    uint32_t subjectStates;
    // Hashes of ancestor names the selector needs (0 ends the list).
    static constexpr int kAncestorHashes = 4;
    uint32_t ancestorHashes[kAncestorHashes];
};

class RuleSet {
public:
    RuleSet() = default;
    RuleSet(const RuleSet&) = delete;
    RuleSet& operator=(const RuleSet&) = delete;

    // Adds the rules of sheet (after its imports, which come first) whose
    // media, and media (a MEDIA attribute; null: all), match v.
    void AddSheet(const StyleSheet& sheet, const MediaQueryList* media, const Viewport& v);

    // Calls f(const RuleData&) for every rule whose subject could match e
    // (some more than once).
    template <typename F>
    void ForEachCandidate(const StyleTree& tree, StyleNode e, F&& f) const;

    // The hash the ancestor filter keeps for a name of each kind.
    enum NameKind : uint32_t { kTagName = 0x1000193, kIdName = 0x5bd1e995, kClassName = 0x27d4eb2f };
    static uint32_t NameHash(std::string_view name, NameKind kind);

    // A compound of a selector that reads :hover away from its subject:
    // when an element matching it changes hover state, what reach says
    // around it may restyle.
    struct HoverAnchor {
        const Selector* selector;   // not owned
        uint32_t begin;             // the compound's first part
        uint32_t reach;             // HoverReach bits
    };
    enum HoverReach : uint32_t { kReachDescendants = 1, kReachLaterSiblings = 2 };
    const std::vector<HoverAnchor>& HoverAnchors() const { return hoverAnchors; }

    size_t RuleCount() const { return count; }
    bool UsesHover() const { return usesHover; }
    // :hover on something other than the element styled (an ancestor, a
    // sibling, inside :not()): a pointer move can restyle more than the
    // elements under the pointer.
    bool HoverReachesOthers() const { return hoverOutsideSubject; }
    bool UsesViewportUnits() const { return usesViewportUnits; }
    bool HasPseudoElementRules() const { return pseudoElementRules; }

private:
    using Bucket = std::vector<RuleData>;
    struct Buckets {
        std::unordered_map<uint64_t, Bucket> byId;
        std::unordered_map<uint64_t, Bucket> byClass;
        std::unordered_map<uint64_t, Bucket> byTag;
        Bucket universal;
        template <typename F>
        void Visit(const StyleTree& tree, StyleNode e, F&& f) const;
    };
    void AddRule(const StyleRule& rule, StyleOrigin origin);
    void AddHoverAnchors(const Selector& sel);
    void AddSheetRules(const StyleSheet& sheet, const Viewport& v, int depth);

    Buckets plain;
    // Rules whose subject is :hover, seen only for elements under the
    // pointer.
    Buckets hovered;
    std::vector<HoverAnchor> hoverAnchors;
    uint32_t count = 0;
    bool usesHover = false;
    bool hoverOutsideSubject = false;
    bool usesViewportUnits = false;
    bool pseudoElementRules = false;
};

uint64_t BucketKey(std::string_view name);

template <typename F>
void RuleSet::ForEachCandidate(const StyleTree& tree, StyleNode e, F&& f) const
{
    plain.Visit(tree, e, f);
    if ((tree.States(e) & kStateHover) != 0)
        hovered.Visit(tree, e, f);
}

template <typename F>
void RuleSet::Buckets::Visit(const StyleTree& tree, StyleNode e, F&& f) const
{
    auto visit = [&](const std::unordered_map<uint64_t, Bucket>& map, std::string_view name) {
        if (map.empty() || name.empty())
            return;
        auto it = map.find(BucketKey(name));
        if (it != map.end())
            for (const RuleData& r : it->second)
                f(r);
    };
    visit(byId, tree.Id(e));
    if (!byClass.empty()) {
        // A class written twice visits its bucket twice; the resolver
        // drops the repeats when it sorts.
        AnyAsciiWord(tree.ClassNames(e), [&](std::string_view name) {
            visit(byClass, name);
            return false;
        });
    }
    visit(byTag, tree.LocalName(e));
    for (const RuleData& r : universal)
        f(r);
}
