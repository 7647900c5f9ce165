/*
 * Flattens style sheets into buckets of rules for one viewport. Once a sheet passes its media
 * test, its matching imports go in, then each selector of its matching rules becomes one RuleData,
 * filed under a single name from its subject. The same pass gathers the flags and hover anchors
 * that tell what a pointer move or a new viewport may affect. Buckets are keyed by hash alone, so
 * two names could share one, and a candidate still has to be matched.
 */
#include "Engine/Style/RuleSet.h"

#include "Engine/Base/WordHash.h"

uint64_t BucketKey(std::string_view name)
{
    return WordHash(name.data(), name.size());
}

// The kind is mixed in so that an id and a class of the same name normally hash apart. A result of
// 0 becomes 1, because 0 ends the list in RuleData.
uint32_t RuleSet::NameHash(std::string_view name, NameKind kind)
{
    uint64_t h = WordHash(name.data(), name.size()) ^ kind;
    h *= 0x9E3779B97F4A7C15ull;
    uint32_t v = uint32_t(h >> 32);
    return v == 0 ? 1 : v;
}

void RuleSet::AddSheet(const StyleSheet& sheet, const MediaQueryList* media, const Viewport& v)
{
    if (media != nullptr && !media->Matches(v))
        return;
    AddSheetRules(sheet, v, 0);
}

void RuleSet::AddSheetRules(const StyleSheet& sheet, const Viewport& v, int depth)
{
    // Imports are bounded by StyleSheet::kMaxImportDepth.
    for (size_t i = 0; i < sheet.ImportCount(); i++) {
        const StyleSheet* imported = sheet.Imported(i);
        // An import that is absent or whose media fail takes its own imports with it. Those added
        // get lower positions than the importing sheet's rules.
        if (imported != nullptr && sheet.ImportMedia(i).Matches(v) && depth < StyleSheet::kMaxImportDepth)
            AddSheetRules(*imported, v, depth + 1);
    }
    for (const StyleRule& rule : sheet.rules)
        if (sheet.RuleMediaMatches(rule, v))
            AddRule(rule, sheet.Origin());
}

// For ".a:hover + .b > .c" the walk starts at .c. The child combinator sets kReachDescendants and
// the next-sibling one adds kReachLaterSiblings, so the anchor for .a:hover has begin 2 and reach
// 3.
void RuleSet::AddHoverAnchors(const Selector& sel)
{
    // Walking from the subject leftwards, the combinators passed tell
    // where the elements an anchor affects lie.
    uint32_t reach = 0;
    size_t begin = 0;
    bool hover = false;
    bool subject = true;
    for (size_t i = 0; i < sel.parts.size(); i++) {
        const SimpleSelector& s = sel.parts[i];
        hover = hover || ReadsHover(sel, s);
        if (!s.last)
            continue;
        if (hover && !subject)
            hoverAnchors.push_back(HoverAnchor{&sel, uint32_t(begin), reach});
        // Taken in after the anchor is stored: this combinator counts for the compounds further
        // left, not for the one just ended.
        Combinator c = s.combinator;
        if (c == Combinator::Descendant || c == Combinator::Child)
            reach |= kReachDescendants;
        else if (c == Combinator::NextSibling || c == Combinator::SubsequentSibling)
            reach |= kReachLaterSiblings;
        subject = false;
        hover = false;
        begin = i + 1;
    }
}

void RuleSet::AddRule(const StyleRule& rule, StyleOrigin origin)
{
    if (rule.block.usesViewport)
        usesViewportUnits = true;
    for (const Selector& sel : rule.selectors) {
        RuleData data;
        data.selector = &sel;
        data.block = &rule.block;
        data.position = count++;
        data.specificity = sel.specificity;
        data.origin = origin;
        int hashes = 0;
        // The subject's most telling name picks the bucket; compounds left
        // of a descendant or child combinator name ancestors.
        const SimpleSelector* id = nullptr;
        const SimpleSelector* cls = nullptr;
        const SimpleSelector* tag = nullptr;
        bool subject = true;
        bool ancestor = false;
        bool subjectHover = false;
        data.subjectStates = 0;
        for (const SimpleSelector& s : sel.parts) {
            if (subject && s.kind == SimpleSelector::kPseudoClass) {
                // Only pseudo-classes that need one given bit fit here. :any-link accepts either
                // of two bits, so it is left to the matcher.
                static const struct {
                    PseudoClass pseudo;
                    uint32_t state;
                } kStates[] = {{PseudoClass::Link, kStateLink}, {PseudoClass::Visited, kStateVisited},
                    {PseudoClass::Hover, kStateHover}, {PseudoClass::Focus, kStateFocus},
                    {PseudoClass::Active, kStateActive}, {PseudoClass::Checked, kStateChecked},
                    {PseudoClass::Disabled, kStateDisabled}, {PseudoClass::Enabled, kStateEnabled},
                    {PseudoClass::Root, kStateRoot}, {PseudoClass::Empty, kStateEmpty},
                    {PseudoClass::Target, kStateTarget}};
                for (const auto& k : kStates)
                    if (s.pseudo == k.pseudo)
                        data.subjectStates |= k.state;
                if (s.pseudo == PseudoClass::Hover)
                    subjectHover = true;
            }
            if (subject) {
                if (s.kind == SimpleSelector::kId && id == nullptr)
                    id = &s;
                else if (s.kind == SimpleSelector::kClass && cls == nullptr)
                    cls = &s;
                else if (s.kind == SimpleSelector::kTag && tag == nullptr)
                    tag = &s;
            } else if (ancestor && hashes < RuleData::kAncestorHashes) {
                // Names beyond the fourth are dropped, which makes the filter weaker but not
                // wrong.
                if (s.kind == SimpleSelector::kId)
                    data.ancestorHashes[hashes++] = NameHash(s.name, kIdName);
                else if (s.kind == SimpleSelector::kClass)
                    data.ancestorHashes[hashes++] = NameHash(s.name, kClassName);
                else if (s.kind == SimpleSelector::kTag)
                    data.ancestorHashes[hashes++] = NameHash(s.name, kTagName);
            }
            if (s.last) {
                subject = false;
                // In ".x .a + .b", .a is a sibling of the subject and is not hashed, while .x is
                // an ancestor of both and is.
                ancestor = s.combinator == Combinator::Descendant || s.combinator == Combinator::Child;
            }
        }
        for (int i = hashes; i < RuleData::kAncestorHashes; i++)
            data.ancestorHashes[i] = 0;
        if (sel.usesHover)
            usesHover = true;
        if (sel.hoverOutsideSubject) {
            hoverOutsideSubject = true;
            AddHoverAnchors(sel);
        }
        if (sel.pseudoElement != PseudoElement::None)
            pseudoElementRules = true;
        // A subject with :not(:hover) stays in plain, since it must be offered for elements that
        // are not under the pointer.
        Buckets& b = subjectHover ? hovered : plain;
        if (id != nullptr)
            b.byId[BucketKey(id->name)].push_back(data);
        else if (cls != nullptr)
            b.byClass[BucketKey(cls->name)].push_back(data);
        else if (tag != nullptr)
            b.byTag[BucketKey(tag->name)].push_back(data);
        else
            b.universal.push_back(data);
    }
}
