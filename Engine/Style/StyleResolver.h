#pragma once

// StyleResolver: the cascade of one document. It matches an element
// against the rules of the document's sheets, orders what matched by
// origin, importance, specificity and order, adds the element's STYLE
// attribute and presentational hints, resolves var(), inherits from the
// parent's style and computes the values. Elements that match the same
// rules with the same parent style (and the same STYLE text and hints)
// get the same ComputedStyle object.
//
// The resolver owns every style it hands out, the rule set and its caches;
// sheets and the tree are the caller's and must outlive it. Styling in
// document order is fastest (the ancestor filter follows the walk); any
// order is correct. After the tree changes, call TreeChanged(). One thread.

#include "Engine/Style/ComputedStyle.h"
#include "Engine/Style/RuleSet.h"
#include "Engine/Style/SelectorMatcher.h"
#include "Engine/Style/StyleTree.h"

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct StyleSettings {
    Viewport viewport;
    float mediumFontSize = 16;   // pixels of "medium", the preference's size
};

// What a change of the element under the pointer has to restyle.
enum class HoverRestyle : uint8_t {
    kNone,                   // no rule reads :hover
    kChangedElements,        // the elements whose hover state changed (and, where their style changes, their descendants)
    kChangedElementsAround,  // and the descendants and later siblings of those elements
};

class StyleResolver {
public:
    StyleResolver(const StyleTree& tree, const StyleSettings& settings);
    ~StyleResolver();
    StyleResolver(const StyleResolver&) = delete;
    StyleResolver& operator=(const StyleResolver&) = delete;

    // Adds a sheet after those added before (cascade order within its
    // origin); media, when given, is the MEDIA attribute of its element.
    // Not owned. Sheets added after the first StyleFor are taken in too.
    void AddSheet(const StyleSheet* sheet, const MediaQueryList* media = nullptr);

    // The style of element e whose parent element has style parent (null
    // for the root, which inherits from the initial values).
    const ComputedStyle* StyleFor(StyleNode e, const ComputedStyle* parent);
    // The style of e's ::before or ::after, or null when it generates no
    // box (no rule gives it content).
    const ComputedStyle* PseudoStyleFor(StyleNode e, PseudoElement pseudo, const ComputedStyle* elementStyle);

    const ComputedStyle& InitialStyle() const { return initial; }
    HoverRestyle HoverRestyleNeeded();
    // With kChangedElementsAround: where a change of e's hover state can
    // restyle elements other than e: RuleSet::HoverReach bits (its
    // descendants, its later siblings and theirs), 0 for nowhere.
    uint32_t HoverReachOf(StyleNode e);
    // Whether a document styled for the current viewport would style
    // differently for next (a media query's answer changes, or vw/vh are
    // used): then make a new resolver for next.
    bool ViewportChangeMatters(const Viewport& next);
    // Forgets what depended on the tree's shape (positions among siblings,
    // the ancestor filter).
    void TreeChanged();

    // How many distinct styles were made, and how many requests found one
    // already made.
    size_t StylesMade() const { return styles.size(); }
    size_t StylesShared() const { return shared; }
    // Turns the ancestor filter off (for measuring what it saves).
    void SetAncestorFilter(bool on) { useFilter = on; }

    // A page whose rules cost more than this to match (over the
    // resolver's life: a rule looked at counts 1, a rule that matched 16)
    // keeps only the user agent's sheet from then on: huge sheets whose
    // rules all apply to common elements would otherwise take minutes.
    // Generous for any real page.
    static constexpr uint64_t kMatchBudget = 200000000;
    // An element keeps at most this many of the rules it matched, the
    // latest: what a hostile sheet can make one style cost.
    static constexpr size_t kMaxMatchedRules = 1024;
    void SetMatchBudget(uint64_t visits) { matchBudget = visits; }
    bool OverBudget() const { return overBudget; }

private:
    struct Key {
        const ComputedStyle* parent;
        const DeclarationBlock* styleAttribute;
        const DeclarationBlock* hints;
        uint8_t pseudo;
        bool root;
        std::vector<const RuleData*> rules;
        bool operator==(const Key& o) const
        {
            return parent == o.parent && styleAttribute == o.styleAttribute && hints == o.hints &&
                pseudo == o.pseudo && root == o.root && rules == o.rules;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct SheetEntry {
        const StyleSheet* sheet;
        const MediaQueryList* media;
    };

    void BuildRules();
    void Collect(StyleNode e, PseudoElement pseudo);
    const ComputedStyle* Resolve(StyleNode e, const ComputedStyle* parent, PseudoElement pseudo);
    void UpdateFilter(StyleNode e);
    void FilterPush(StyleNode e, int delta);
    bool FilterMayHold(const RuleData& r) const;
    const DeclarationBlock* StyleAttributeBlock(StyleNode e);
    std::unique_ptr<ComputedStyle> Compute(const Key& key, const ComputedStyle* parent);
    const std::string* Intern(std::string_view text);
    // A pending value (var()) of block substituted with customs and parsed
    // as the property it was written for; null when that is invalid.
    const DeclarationBlock* PendingValue(const DeclarationBlock& block, const CssValue& v,
        const CustomProperties* customs);

    friend class StyleComputer;

    const StyleTree& tree;
    StyleSettings settings;
    ComputedStyle initial;
    std::vector<SheetEntry> sheets;
    std::unique_ptr<RuleSet> rules;
    SelectorMatcher matcher;
    std::vector<std::unique_ptr<ComputedStyle>> styles;
    std::unordered_map<Key, const ComputedStyle*, KeyHash> cache;
    std::unordered_map<std::string, std::unique_ptr<DeclarationBlock>> styleAttributes;
    std::unordered_set<std::string> strings;
    std::deque<CustomProperties> customs;
    struct PendingKey {
        const char* text;   // the written value, in its block
        const CustomProperties* customs;
        bool operator==(const PendingKey& o) const { return text == o.text && customs == o.customs; }
    };
    struct PendingHash {
        size_t operator()(const PendingKey& k) const
        {
            return std::hash<const void*>()(k.text) * 31 + std::hash<const void*>()(k.customs);
        }
    };
    std::unordered_map<PendingKey, std::unique_ptr<DeclarationBlock>, PendingHash> pending;
    float rootFontSize;
    size_t shared = 0;
    uint64_t matchBudget = kMatchBudget;
    uint64_t visits = 0;
    bool overBudget = false;

    // The ancestor filter: counters of hashes of the names of the elements
    // on filterStack (the ancestors of the element being styled).
    static constexpr size_t kFilterBits = 4096;
    bool useFilter = true;
    std::vector<StyleNode> filterStack;
    std::vector<uint8_t> filter;
    Key lookup;   // reused for every request
};
