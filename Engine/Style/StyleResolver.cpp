/*
 * Computes the style of an element, or of its ::before or ::after, from the matching rules,
 * presentation hints, the style attribute and the parent's style. Resolve is the main path: it
 * builds the rule set if there is none, brings the ancestor filter to the element, collects the
 * matching rules and looks the combination up in a cache. On a miss, Compute sorts the
 * declarations into cascade order and StyleComputer applies the winners. A parent has to be
 * resolved before its children, and the root before anything that uses rem. Styles point into
 * strings and custom property maps held by the resolver, so they must not outlive it.
 */
#include "Engine/Style/StyleResolver.h"

#include "Engine/Base/Trace.h"
#include "Engine/Style/CssTokenizer.h"

#include <algorithm>
#include <cmath>

namespace {

using P = PropertyId;

// The cascade's levels, lowest first.
enum Level : uint32_t {
    kUserAgentNormal,
    kUserNormal,
    // Below the author's level, so an author rule of whatever specificity beats a presentation
    // hint.
    kHints,
    kAuthorNormal,
    kStyleAttributeNormal,
    // Important declarations rank the origins the other way round: the user's beat the author's,
    // and the user agent's beat both.
    kAuthorImportant,
    kStyleAttributeImportant,
    kUserImportant,
    kUserAgentImportant,
};

// A block with normal and important declarations appears as two entries, and the important flag
// tells which of them an entry stands for.
struct CascadeEntry {
    uint32_t level;
    uint32_t specificity;
    uint32_t position;
    const DeclarationBlock* block;
    bool important;
    // Ascending, so an entry applied later overrides an earlier one. On one level, specificity
    // 1048576 at position 2 comes after specificity 1024 at position 9; position decides only
    // between equals.
    bool operator<(const CascadeEntry& o) const
    {
        if (level != o.level)
            return level < o.level;
        if (specificity != o.specificity)
            return specificity < o.specificity;
        return position < o.position;
    }
};

// For rules of sheets only; Compute gives hints and the style attribute their levels directly.
uint32_t LevelOf(StyleOrigin origin, bool important)
{
    switch (origin) {
    case StyleOrigin::UserAgent:
        return important ? kUserAgentImportant : kUserAgentNormal;
    case StyleOrigin::User:
        return important ? kUserImportant : kUserNormal;
    case StyleOrigin::Author:
        break;
    }
    return important ? kAuthorImportant : kAuthorNormal;
}

// var() substitution results longer than this are invalid, so values that
// grow with each reference cannot grow without bound.
constexpr size_t kMaxSubstitution = 64 * 1024;
// Fallbacks inside fallbacks, and custom properties referring to others,
// deeper than this are invalid.
constexpr int kMaxVarDepth = 32;

bool IsBlankToken(const CssToken& t)
{
    return t.type == CssTokenType::Whitespace;
}

// Replaces every var() in text. lookup(name, depth) gives a custom
// property's value or null when it has none (or it is invalid).
template <typename Lookup>
bool Substitute(std::string_view text, Lookup&& lookup, std::string& out, int depth)
{
    // Nested fallbacks and chains of properties both arrive with a greater depth, so this one test
    // bounds the recursion. On false, out may hold part of a result and has to be dropped.
    if (depth > kMaxVarDepth)
        return false;
    CssTokenizer tok(text);
    // Token offsets are used against the tokenizer's own source, so the pieces are cut from src
    // and not from text.
    std::string_view src = tok.Source();
    // Everything before this offset has been dealt with. For "1px var(--a) red" the text "1px " is
    // copied on reaching var, the offset moves past the ")", and " red" is copied at the end.
    size_t copied = 0;
    for (;;) {
        CssToken t = tok.Next();
        if (t.type == CssTokenType::EndOfFile)
            break;
        // Other tokens are passed over here and copied in bulk later. The token stream is flat, so
        // a var() inside another function is met as well.
        if (t.type != CssTokenType::Function || !CssEqualsIgnoringCase(t.value, "var"))
            continue;
        out.append(src.substr(copied, t.start - copied));
        CssToken name = tok.Next();
        while (IsBlankToken(name))
            name = tok.Next();
        if (name.type != CssTokenType::Ident || name.value.size() < 2 || name.value.substr(0, 2) != "--")
            return false;
        std::string varName(name.value);
        CssToken next = tok.Next();
        while (IsBlankToken(next))
            next = tok.Next();
        size_t fallbackBegin = 0, fallbackEnd = 0;
        bool hasFallback = false;
        // The fallback is all that follows the first comma, further commas included: "var(--a, b,
        // c)" has " b, c". It may be empty, so "var(--a,)" is valid and yields nothing.
        if (next.type == CssTokenType::Comma) {
            hasFallback = true;
            fallbackBegin = next.end;
            // Counts the parenthesis of the var() itself, so the loop ends at its own ")" and not
            // at one inside the fallback.
            int open = 1;
            for (;;) {
                next = tok.Next();
                if (next.type == CssTokenType::EndOfFile)
                    break;
                CssTokenType ty = next.type;
                if (ty == CssTokenType::Function || ty == CssTokenType::LeftParen ||
                    ty == CssTokenType::LeftBracket || ty == CssTokenType::LeftBrace)
                    open++;
                else if (ty == CssTokenType::RightParen || ty == CssTokenType::RightBracket ||
                    ty == CssTokenType::RightBrace)
                    if (--open == 0)
                        break;
            }
            // The end of the text closes whatever is still open, so an unclosed var() is accepted.
            fallbackEnd = next.type == CssTokenType::EndOfFile ? src.size() : next.start;
        } else if (next.type != CssTokenType::RightParen && next.type != CssTokenType::EndOfFile) {
            return false;
        }
        copied = next.type == CssTokenType::EndOfFile ? src.size() : next.end;
        // Comments keep the substituted tokens apart from their neighbours.
        const std::string* value = lookup(std::string_view(varName), depth + 1);
        out += "/**/";
        // The fallback is substituted only when the property has no value; an invalid reference in
        // an unused fallback does no harm.
        if (value != nullptr)
            out += *value;
        else if (!hasFallback ||
            !Substitute(src.substr(fallbackBegin, fallbackEnd - fallbackBegin), lookup, out, depth + 1))
            return false;
        out += "/**/";
        // Tested after each reference, not only at the end: with properties that each name the
        // previous one ten times, the text would otherwise grow tenfold at every step.
        if (out.size() > kMaxSubstitution)
            return false;
    }
    out.append(src.substr(copied));
    return out.size() <= kMaxSubstitution;
}

// A quick test ahead of tokenizing. It may say yes for "var(" inside a string or a longer name,
// which costs only time, since Substitute then finds no such function and copies the text.
bool HoldsVar(std::string_view text)
{
    for (size_t i = 0; i + 4 <= text.size(); i++)
        if ((text[i] | 0x20) == 'v' && (text[i + 1] | 0x20) == 'a' && (text[i + 2] | 0x20) == 'r' &&
            text[i + 3] == '(')
            return true;
    return false;
}

// The negated comparison is on purpose: NaN fails v >= lo and becomes lo, where v < lo would let
// it through.
float Clamp(float v, float lo, float hi)
{
    return !(v >= lo) ? lo : v > hi ? hi : v;
}

// The bound for computed lengths in either direction, so 1e30px becomes 1e6. Font sizes have a
// lower limit of their own.
constexpr float kMaxPixels = 1e6f;

}   // namespace

// Computes one style from the winning declarations.
class StyleComputer {
public:
    // The style must come filled with initial and inherited values, as Compute does, because only
    // declared properties are written. For an element without a parent, parent is the initial
    // style.
    StyleComputer(StyleResolver& r, ComputedStyle& s, const ComputedStyle& parent, bool isRoot)
        : r(r), s(s), parent(parent), isRoot(isRoot)
    {
    }

    // Entries come in ascending cascade order, so storing each declaration over the one before
    // leaves the winner, and a property is computed once however many rules set it. The block is
    // kept beside it because a value's strings are indices into its block.
    void Run(const std::vector<CascadeEntry>& entries)
    {
        const Declaration* winner[kLonghandCount] = {};
        const DeclarationBlock* winnerBlock[kLonghandCount] = {};
        std::vector<std::pair<const Declaration*, const DeclarationBlock*>> customDecls;
        for (const CascadeEntry& e : entries) {
            for (const Declaration& d : e.block->decls) {
                // The block is visited again through its other entry, at the other level, so each
                // pass takes only its own kind.
                if (d.important != e.important)
                    continue;
                if (d.id == P::Custom) {
                    customDecls.emplace_back(&d, e.block);
                } else if (IsLonghand(d.id)) {
                    winner[int(d.id)] = &d;
                    winnerBlock[int(d.id)] = e.block;
                }
            }
        }
        // Has to come before the first Apply: values that hold var() are looked up in s.customs,
        // which is set here.
        ComputeCustoms(customDecls);
        // The font size first (ems of other properties read it), then the
        // colour (currentColor reads it).
        static const P kFirst[] = {P::FontSize, P::Color};
        for (P id : kFirst)
            if (winner[int(id)] != nullptr)
                Apply(id, winner[int(id)]->value, *winnerBlock[int(id)]);
        for (int i = 0; i < kLonghandCount; i++) {
            P id = P(i);
            if (id == P::FontSize || id == P::Color)
                continue;
            // An undeclared border colour follows the element's own colour, which is final by now,
            // and not the one the style started with.
            if (winner[i] != nullptr)
                Apply(id, winner[i]->value, *winnerBlock[i]);
            else if (id >= P::BorderTopColor && id <= P::BorderLeftColor)
                s.borderColor[i - int(P::BorderTopColor)] = s.color;   // initially currentColor
        }
        // Comes last because it reads the final position, float, display and border styles
        // together.
        FixUp();
    }

private:
    void ComputeCustoms(const std::vector<std::pair<const Declaration*, const DeclarationBlock*>>& decls)
    {
        // An element that declares none shares the parent's map by pointer, and so also the values
        // that PendingValue has stored for that map.
        s.customs = parent.customs;
        if (decls.empty())
            return;
        // The last declaration of each name wins.
        for (const auto& d : decls) {
            // A custom declaration stores its name and its value as two neighbouring strings of
            // the block.
            std::string_view name = d.second->String(d.first->value.index);
            std::string_view value = d.second->String(d.first->value.index + 1);
            // A repeated name only replaces the raw text, so own holds each name once, with the
            // value that won the cascade.
            bool found = false;
            for (auto& o : own) {
                if (o.name == name) {
                    o.raw = value;
                    found = true;
                }
            }
            if (!found)
                own.push_back(Own{name, value, Own::kRaw, {}});
        }
        CustomProperties map;
        if (parent.customs != nullptr)
            map = *parent.customs;
        // From here on own must not grow, since Resolve works on references into it and returns
        // pointers to its values. The order of the names does not matter, as Resolve follows
        // references itself.
        for (Own& o : own)
            Resolve(o, 0);
        for (const Own& o : own) {
            // The map is kept sorted by name. The position found serves the erase as well as the
            // insert, so the order holds without sorting again.
            auto it = std::lower_bound(map.values.begin(), map.values.end(), o.name,
                [](const std::pair<std::string, std::string>& p, std::string_view n) { return p.first < n; });
            bool present = it != map.values.end() && it->first == o.name;
            // An invalid property also removes the inherited one. With "--a: initial" under a
            // parent that has --a, the element ends up with no --a, and a var(--a) takes its
            // fallback.
            if (o.state == Own::kInvalid) {
                if (present)
                    map.values.erase(it);
            } else if (present) {
                it->second = o.value;
            } else {
                map.values.insert(it, {std::string(o.name), o.value});
            }
        }
        // Styles and the PendingValue keys hold this address, so r.customs has to be a container
        // that does not move its elements when it grows.
        r.customs.push_back(std::move(map));
        s.customs = &r.customs.back();
    }

    // One custom property declared on the element. The views point into the declaration block, and
    // value is filled only on reaching kDone. The state goes from kRaw to kDone or kInvalid,
    // passing kResolving while references are followed.
    struct Own {
        std::string_view name;
        std::string_view raw;
        enum State { kRaw, kResolving, kDone, kInvalid } state;
        std::string value;
    };
    std::vector<Own> own;

    // Resolves one of the element's own custom properties; a reference
    // cycle makes every property in it invalid.
    const std::string* Resolve(Own& o, int depth)
    {
        if (o.state == Own::kDone)
            return &o.value;
        // With "--a: var(--b)" and "--b: var(--a)", resolving --a leads to --b and back here with
        // both still marked kResolving, and both become invalid.
        if (o.state == Own::kResolving) {
            // A cycle: every property on it is invalid, fallbacks or not.
            for (Own& x : own)
                if (x.state == Own::kResolving)
                    x.state = Own::kInvalid;
            return nullptr;
        }
        if (o.state == Own::kInvalid || depth > kMaxVarDepth) {
            o.state = Own::kInvalid;
            return nullptr;
        }
        std::string_view raw = o.raw;
        // Trimmed only for the keyword tests; the value is stored as it was written.
        std::string_view trimmed = raw;
        while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\n' || trimmed.front() == '\t'))
            trimmed.remove_prefix(1);
        // The initial value of a custom property is to have none, the same as being invalid.
        if (CssEqualsIgnoringCase(trimmed, "initial")) {
            o.state = Own::kInvalid;
            return nullptr;
        }
        // Custom properties inherit, so unset means the same as inherit. The parent's value is
        // already free of references and can be copied.
        if (CssEqualsIgnoringCase(trimmed, "inherit") || CssEqualsIgnoringCase(trimmed, "unset")) {
            const std::string* inherited = parent.customs != nullptr ? parent.customs->Find(o.name) : nullptr;
            if (inherited == nullptr) {
                o.state = Own::kInvalid;
                return nullptr;
            }
            o.value = *inherited;
            o.state = Own::kDone;
            return &o.value;
        }
        if (!HoldsVar(raw)) {
            o.value = std::string(raw);
            o.state = Own::kDone;
            return &o.value;
        }
        // Must be set before Substitute, which may come back to this property through Lookup; that
        // is how a cycle is noticed.
        o.state = Own::kResolving;
        std::string out;
        // Hands the depth on, so properties referring to each other and nested fallbacks share one
        // limit.
        auto lookup = [&](std::string_view name, int d) -> const std::string* { return Lookup(name, d); };
        bool ok = Substitute(raw, lookup, out, depth);
        // The state is tested besides the result, because a fallback can make Substitute succeed
        // within a cycle: "--a: var(--a, red)" gives a text, yet the nested call has marked --a
        // invalid.
        if (!ok || o.state == Own::kInvalid) {
            o.state = Own::kInvalid;
            return nullptr;
        }
        o.value = std::move(out);
        o.state = Own::kDone;
        return &o.value;
    }

    // The element's own declaration hides the parent's even when it is invalid: the answer is then
    // null and not the inherited value.
    const std::string* Lookup(std::string_view name, int depth)
    {
        for (Own& o : own)
            if (o.name == name)
                return Resolve(o, depth);
        return parent.customs != nullptr ? parent.customs->Find(name) : nullptr;
    }

    // The value of a property from its winning declaration.
    void Apply(P id, const CssValue& v, const DeclarationBlock& block)
    {
        // The keywords that every property takes are handled here, so Set sees only values of the
        // property itself.
        switch (v.kind) {
        case CssValue::kInherit:
            // Works for properties that do not inherit by default as well, since the parent's
            // style holds a computed value for them too.
            Copy(id, parent);
            return;
        case CssValue::kInitial:
            Copy(id, r.initial);
            return;
        case CssValue::kUnset:
            Copy(id, IsInherited(id) ? parent : r.initial);
            return;
        case CssValue::kPending:
            ApplyPending(id, v, block);
            return;
        default:
            Set(id, v, block);
        }
    }

    void ApplyPending(P id, const CssValue& v, const DeclarationBlock& block)
    {
        // Styles that share custom properties share the parsed result: a
        // page's many styles mostly inherit the root's.
        const DeclarationBlock* parsed = r.PendingValue(block, v, s.customs);
        if (parsed != nullptr) {
            // A shorthand written with var() parses into several longhands. Each of them comes
            // here separately and picks its own from the shared block. Values still pending are
            // passed over, so the call back to Apply cannot loop.
            for (const Declaration& d : parsed->decls) {
                if (d.id == id && d.value.kind != CssValue::kPending) {
                    Apply(id, d.value, *parsed);
                    return;
                }
            }
        }
        // Invalid once substituted: as if unset.
        Copy(id, IsInherited(id) ? parent : r.initial);
    }

    // The percentage stays apart from the pixels, since what it refers to is not known here. At a
    // font size of 10, a length of 2em and 50% gives px 20 and percent 50. Keywords such as auto
    // carry only their type.
    Length ToLength(const CssValue& v) const
    {
        if (v.lengthType != Length::kFixed)
            return Length{0, 0, v.lengthType};
        return Length{Clamp(Pixels(v.length, s.fontSize), -kMaxPixels, kMaxPixels),
            Clamp(v.length.v[kUnitPercent], -kMaxPixels, kMaxPixels), Length::kFixed};
    }

    // The pixels of a length's absolute and font- and viewport-relative
    // parts, ems against em.
    float Pixels(const SpecLength& l, float em) const
    {
        // Leaves out the percentage, which callers add or keep apart. ex and ch are both taken as
        // half an em. With an em of 16 and a viewport 800 wide, 2em is 32 and 10vw is 80.
        const Viewport& vp = r.settings.viewport;
        return l.v[kUnitPx] + l.v[kUnitEm] * em + l.v[kUnitRem] * r.rootFontSize + (l.v[kUnitEx] + l.v[kUnitCh]) * em / 2 +
            l.v[kUnitVw] * vp.width / 100 + l.v[kUnitVh] * vp.height / 100;
    }

    // For properties that take no percentage: one in the value would be dropped here.
    float NonNegative(const CssValue& v) const { return Clamp(ToLength(v).px, 0, kMaxPixels); }

    Length NonNegativeLength(const CssValue& v) const
    {
        // Clamps only plain pixels. With a percentage in it the sign depends on a size unknown
        // here, so 50% less 10px keeps its px of -10.
        Length l = ToLength(v);
        if (l.IsFixed() && l.percent == 0 && l.px < 0)
            l.px = 0;
        return l;
    }

    void Set(P id, const CssValue& v, const DeclarationBlock& block)
    {
        // Reads s.color, so the colour has to be final before any other colour is set; Run applies
        // it ahead of the rest.
        auto colorOf = [&](const CssValue& c) { return c.kind == CssValue::kCurrentColor ? s.color : c.color; };
        auto urlOf = [&](const CssValue& c) -> const std::string* {
            return c.kind == CssValue::kUrl ? r.Intern(block.String(c.index)) : nullptr;
        };
        switch (id) {
        case P::Display:
            s.display = Display(v.keyword);
            break;
        case P::Visibility:
            s.visibility = Visibility(v.keyword);
            break;
        case P::Color:
            // On color itself currentColor means the inherited colour, as the element's own is
            // just being determined.
            s.color = v.kind == CssValue::kCurrentColor ? parent.color : v.color;
            break;
        case P::BackgroundColor:
            s.backgroundColor = colorOf(v);
            break;
        case P::BackgroundImage:
            s.backgroundImage = urlOf(v);
            break;
        case P::BackgroundRepeat:
            s.backgroundRepeat = BackgroundRepeat(v.keyword);
            break;
        case P::FontFamily:
            s.fontFamily = r.Intern(block.String(v.index));
            break;
        case P::FontSize:
            s.fontSize = FontSize(v);
            break;
        case P::FontWeight:
            s.fontWeight = FontWeight(v);
            break;
        case P::FontStyle:
            s.fontStyle = FontStyle(v.keyword);
            break;
        case P::LineHeight:
            // A plain number is kept as a factor, so a descendant applies it to its own font size:
            // 1.5 means 15 pixels at size 10 and 30 at size 20.
            if (v.kind == CssValue::kNumber) {
                s.lineHeight = LineHeight{LineHeight::kNumber, v.number};
            } else if (v.lengthType == Length::kNormal) {
                s.lineHeight = LineHeight{};
            } else {
                // Percentages and ems are of this element's font size, and
                // the pixels are what descendants inherit.
                float px = Pixels(v.length, s.fontSize) + v.length.v[kUnitPercent] * s.fontSize / 100;
                s.lineHeight = LineHeight{LineHeight::kPx, Clamp(px, 0, kMaxPixels)};
            }
            break;
        case P::TextAlign:
            s.textAlign = TextAlignment(v.keyword);
            break;
        case P::TextDecorationLine:
            // The keyword is a set of bits here and not one enumerator; FixUp joins it with the
            // parent's by OR.
            s.textDecorationLine = v.keyword;
            break;
        case P::TextIndent:
            s.textIndent = ToLength(v);
            break;
        case P::TextTransform:
            s.textTransform = TextTransform(v.keyword);
            break;
        case P::WhiteSpace:
            s.whiteSpace = WhiteSpace(v.keyword);
            break;
        case P::VerticalAlign:
            s.verticalAlign = VerticalAlign(v.keyword);
            if (v.kind == CssValue::kLength) {
                s.verticalAlign = VerticalAlign::Length;
                s.verticalAlignLength = ToLength(v);
            }
            break;
        case P::MarginTop:
        case P::MarginRight:
        case P::MarginBottom:
        case P::MarginLeft:
            // The distance from the first id is the index of the side, so the four ids have to
            // follow one another in PropertyId. The other groups of four below, and those in Copy,
            // rely on the same.
            s.margin[int(id) - int(P::MarginTop)] = ToLength(v);
            break;
        case P::PaddingTop:
        case P::PaddingRight:
        case P::PaddingBottom:
        case P::PaddingLeft:
            s.padding[int(id) - int(P::PaddingTop)] = NonNegativeLength(v);
            break;
        case P::BorderTopWidth:
        case P::BorderRightWidth:
        case P::BorderBottomWidth:
        case P::BorderLeftWidth:
            s.borderWidth[int(id) - int(P::BorderTopWidth)] = NonNegative(v);
            break;
        case P::BorderTopStyle:
        case P::BorderRightStyle:
        case P::BorderBottomStyle:
        case P::BorderLeftStyle:
            s.borderStyle[int(id) - int(P::BorderTopStyle)] = BorderStyle(v.keyword);
            break;
        case P::BorderTopColor:
        case P::BorderRightColor:
        case P::BorderBottomColor:
        case P::BorderLeftColor:
            s.borderColor[int(id) - int(P::BorderTopColor)] = colorOf(v);
            break;
        case P::Width:
            s.width = NonNegativeLength(v);
            break;
        case P::MinWidth:
            s.minWidth = NonNegativeLength(v);
            break;
        case P::MaxWidth:
            s.maxWidth = NonNegativeLength(v);
            break;
        case P::Height:
            s.height = NonNegativeLength(v);
            break;
        case P::MinHeight:
            s.minHeight = NonNegativeLength(v);
            break;
        case P::MaxHeight:
            s.maxHeight = NonNegativeLength(v);
            break;
        case P::ListStyleType:
            s.listStyleType = ListStyleType(v.keyword);
            break;
        case P::ListStyleImage:
            s.listStyleImage = urlOf(v);
            break;
        case P::ListStylePosition:
            s.listStylePosition = ListStylePosition(v.keyword);
            break;
        case P::Float:
            s.floating = Float(v.keyword);
            break;
        case P::Clear:
            s.clear = Clear(v.keyword);
            break;
        case P::Position:
            s.position = Position(v.keyword);
            break;
        case P::Top:
        case P::Right:
        case P::Bottom:
        case P::Left:
            s.inset[int(id) - int(P::Top)] = ToLength(v);
            break;
        case P::OverflowX:
            s.overflowX = Overflow(v.keyword);
            break;
        case P::OverflowY:
            s.overflowY = Overflow(v.keyword);
            break;
        case P::BoxSizing:
            s.boxSizing = BoxSizing(v.keyword);
            break;
        case P::FlexDirection:
            s.flexDirection = FlexDirection(v.keyword);
            break;
        case P::BorderCollapse:
            s.borderCollapse = BorderCollapse(v.keyword);
            break;
        case P::BorderSpacingX:
            s.borderSpacingX = NonNegative(v);
            break;
        case P::BorderSpacingY:
            s.borderSpacingY = NonNegative(v);
            break;
        case P::CaptionSide:
            s.captionSide = CaptionSide(v.keyword);
            break;
        case P::Cursor:
            s.cursor = Cursor(v.keyword);
            break;
        case P::Opacity:
            s.opacity = v.number;
            break;
        case P::Content:
            // Everything that is not a string becomes null, which PseudoStyleFor takes to mean
            // that there is no box.
            s.content = v.kind == CssValue::kString ? r.Intern(block.String(v.index)) : nullptr;
            break;
        case P::ZIndex:
            s.zIndexAuto = v.kind != CssValue::kNumber;
            // 2147483520 is the largest float below 2^31. INT_MAX as a float would round up to
            // 2147483648, and the conversion to int would overflow.
            s.zIndex = s.zIndexAuto ? 0 : int(Clamp(v.number, -2147483520.0f, 2147483520.0f));
            break;
        default:
            break;
        }
    }

    float FontSize(const CssValue& v) const
    {
        // Relative sizes start from the parent's size, as s.fontSize is what is being computed.
        float inherited = parent.fontSize;
        float size;
        if (v.kind == CssValue::kKeyword) {
            // Indexed by the absolute size keywords; entry 3 is the medium size itself, and with a
            // medium of 16 entry 0 gives 9.6. Larger and Smaller have no entry and must be dealt
            // with before the lookup.
            static const float kScale[] = {3.0f / 5, 3.0f / 4, 8.0f / 9, 1, 6.0f / 5, 3.0f / 2, 2, 3};
            auto k = FontSizeKeyword(v.keyword);
            if (k == FontSizeKeyword::Larger)
                size = inherited * 1.2f;
            else if (k == FontSizeKeyword::Smaller)
                size = inherited / 1.2f;
            else
                size = r.settings.mediumFontSize * kScale[v.keyword];
        } else {
            // Ems and percentages of the parent's size; rems of the root's
            // (of the initial size on the root itself).
            SpecLength l = v.length;
            // Turning rems into ems on the root keeps rootFontSize out of it, which may still come
            // from an earlier root. With an inherited 16, 2rem is 32.
            if (isRoot)
                l.v[kUnitEm] += l.v[kUnitRem], l.v[kUnitRem] = 0;
            size = Pixels(l, inherited) + l.v[kUnitPercent] * inherited / 100;
        }
        return Clamp(size, 0, 10000);
    }

    uint16_t FontWeight(const CssValue& v) const
    {
        if (v.kind == CssValue::kNumber)
            return uint16_t(v.number);
        // Relative weights step from the parent's. Bolder takes 300 to 400, 400 to 700 and 700 to
        // 900, and leaves 900 alone; lighter takes 900 to 700, 700 to 400 and 400 to 100, and
        // leaves what is below 100.
        int p = parent.fontWeight;
        if (FontWeightKeyword(v.keyword) == FontWeightKeyword::Bolder)
            return uint16_t(p < 350 ? 400 : p < 550 ? 700 : p < 900 ? 900 : p);
        return uint16_t(p < 100 ? p : p < 550 ? 100 : p < 750 ? 400 : 700);
    }

    void Copy(P id, const ComputedStyle& from)
    {
        // Serves inherit, initial and unset, with the parent's or the initial style as the source.
        // A property added to Set needs a case here too, or these three keywords would do nothing
        // for it.
        switch (id) {
        case P::Display: s.display = from.display; break;
        case P::Visibility: s.visibility = from.visibility; break;
        case P::Color: s.color = from.color; break;
        case P::BackgroundColor: s.backgroundColor = from.backgroundColor; break;
        case P::BackgroundImage: s.backgroundImage = from.backgroundImage; break;
        case P::BackgroundRepeat: s.backgroundRepeat = from.backgroundRepeat; break;
        case P::FontFamily: s.fontFamily = from.fontFamily; break;
        case P::FontSize: s.fontSize = from.fontSize; break;
        case P::FontWeight: s.fontWeight = from.fontWeight; break;
        case P::FontStyle: s.fontStyle = from.fontStyle; break;
        case P::LineHeight: s.lineHeight = from.lineHeight; break;
        case P::TextAlign: s.textAlign = from.textAlign; break;
        case P::TextDecorationLine: s.textDecorationLine = from.textDecorationLine; break;
        case P::TextIndent: s.textIndent = from.textIndent; break;
        case P::TextTransform: s.textTransform = from.textTransform; break;
        case P::WhiteSpace: s.whiteSpace = from.whiteSpace; break;
        case P::VerticalAlign:
            // The keyword and the length are one property in two fields, so both have to be
            // copied.
            s.verticalAlign = from.verticalAlign;
            s.verticalAlignLength = from.verticalAlignLength;
            break;
        case P::MarginTop:
        case P::MarginRight:
        case P::MarginBottom:
        case P::MarginLeft:
            s.margin[int(id) - int(P::MarginTop)] = from.margin[int(id) - int(P::MarginTop)];
            break;
        case P::PaddingTop:
        case P::PaddingRight:
        case P::PaddingBottom:
        case P::PaddingLeft:
            s.padding[int(id) - int(P::PaddingTop)] = from.padding[int(id) - int(P::PaddingTop)];
            break;
        case P::BorderTopWidth:
        case P::BorderRightWidth:
        case P::BorderBottomWidth:
        case P::BorderLeftWidth: {
            int side = int(id) - int(P::BorderTopWidth);
            // The initial width is medium; a side with a style and no width
            // declared draws 3 pixels.
            s.borderWidth[side] = &from == &r.initial ? 3 : from.borderWidth[side];
            break;
        }
        case P::BorderTopStyle:
        case P::BorderRightStyle:
        case P::BorderBottomStyle:
        case P::BorderLeftStyle:
            s.borderStyle[int(id) - int(P::BorderTopStyle)] = from.borderStyle[int(id) - int(P::BorderTopStyle)];
            break;
        case P::BorderTopColor:
        case P::BorderRightColor:
        case P::BorderBottomColor:
        case P::BorderLeftColor: {
            int side = int(id) - int(P::BorderTopColor);
            // The initial border colour is currentColor, so it is taken from this element's colour
            // and not from the initial style; the address tells the two sources apart.
            s.borderColor[side] = &from == &r.initial ? s.color : from.borderColor[side];
            break;
        }
        case P::Width: s.width = from.width; break;
        case P::MinWidth: s.minWidth = from.minWidth; break;
        case P::MaxWidth: s.maxWidth = from.maxWidth; break;
        case P::Height: s.height = from.height; break;
        case P::MinHeight: s.minHeight = from.minHeight; break;
        case P::MaxHeight: s.maxHeight = from.maxHeight; break;
        case P::ListStyleType: s.listStyleType = from.listStyleType; break;
        case P::ListStyleImage: s.listStyleImage = from.listStyleImage; break;
        case P::ListStylePosition: s.listStylePosition = from.listStylePosition; break;
        case P::Float: s.floating = from.floating; break;
        case P::Clear: s.clear = from.clear; break;
        case P::Position: s.position = from.position; break;
        case P::Top:
        case P::Right:
        case P::Bottom:
        case P::Left:
            s.inset[int(id) - int(P::Top)] = from.inset[int(id) - int(P::Top)];
            break;
        case P::OverflowX: s.overflowX = from.overflowX; break;
        case P::OverflowY: s.overflowY = from.overflowY; break;
        case P::BoxSizing: s.boxSizing = from.boxSizing; break;
        case P::FlexDirection: s.flexDirection = from.flexDirection; break;
        case P::BorderCollapse: s.borderCollapse = from.borderCollapse; break;
        case P::BorderSpacingX: s.borderSpacingX = from.borderSpacingX; break;
        case P::BorderSpacingY: s.borderSpacingY = from.borderSpacingY; break;
        case P::CaptionSide: s.captionSide = from.captionSide; break;
        case P::Cursor: s.cursor = from.cursor; break;
        case P::Opacity: s.opacity = from.opacity; break;
        case P::Content: s.content = from.content; break;
        case P::ZIndex:
            s.zIndexAuto = from.zIndexAuto;
            s.zIndex = from.zIndex;
            break;
        default:
            break;
        }
    }

    void FixUp()
    {
        // A side without a visible style takes up no space, so "border-width: 5px" with no style
        // computes to 0.
        for (int side = 0; side < 4; side++)
            if (s.borderStyle[side] == BorderStyle::None || s.borderStyle[side] == BorderStyle::Hidden)
                s.borderWidth[side] = 0;
        // Decorations add up down the tree: a child without one of its own, inside an underlined
        // parent, still has the underline bit set here.
        s.decorationsInEffect = uint8_t(parent.decorationsInEffect | s.textDecorationLine);
        // Has to come before the display is adjusted. A box both floated and absolutely placed
        // loses its float, and still becomes a block because of its position.
        if (s.position == Position::Absolute || s.position == Position::Fixed)
            s.floating = Float::None;
        // Floated, absolutely placed and root boxes are blocks.
        if (s.floating != Float::None || s.position == Position::Absolute || s.position == Position::Fixed ||
            isRoot) {
            // The inline forms of table, flex and grid keep their inner layout and change only on
            // the outside; plain inline boxes and table parts become blocks.
            switch (s.display) {
            case Display::InlineTable:
                s.display = Display::Table;
                break;
            case Display::InlineFlex:
                s.display = Display::Flex;
                break;
            case Display::InlineGrid:
                s.display = Display::Grid;
                break;
            case Display::Inline:
            case Display::InlineBlock:
            case Display::TableRowGroup:
            case Display::TableHeaderGroup:
            case Display::TableFooterGroup:
            case Display::TableRow:
            case Display::TableColumnGroup:
            case Display::TableColumn:
            case Display::TableCell:
            case Display::TableCaption:
                s.display = Display::Block;
                break;
            // Elsewhere Contents is kept for floated or placed elements; only the root is made a
            // block.
            case Display::Contents:
                if (isRoot)
                    s.display = Display::Block;
                break;
            // Display::None and the displays that are block-level already stay as they are.
            default:
                break;
            }
        }
    }

    StyleResolver& r;
    ComputedStyle& s;
    const ComputedStyle& parent;
    bool isRoot;
};

// Hashes addresses and not contents. Elements with the same style attribute text still get the
// same key, since StyleAttributeBlock gives them one block.
size_t StyleResolver::KeyHash::operator()(const Key& k) const
{
    uint64_t h = reinterpret_cast<uintptr_t>(k.parent) * 0x9E3779B97F4A7C15ull;
    // The result depends on the order of mixing, so the rules must come in a fixed order, which
    // the sort in Collect provides.
    auto mix = [&](uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    };
    mix(reinterpret_cast<uintptr_t>(k.styleAttribute));
    mix(reinterpret_cast<uintptr_t>(k.hints));
    // The root flag takes the lowest bit and the pseudo-element those above it, so the two cannot
    // run into each other.
    mix(uint64_t(k.pseudo) << 1 | uint64_t(k.root));
    for (const RuleData* r : k.rules)
        mix(reinterpret_cast<uintptr_t>(r));
    return size_t(h);
}

// rootFontSize starts at the medium size, so rems have a base before a root style has been
// computed.
StyleResolver::StyleResolver(const StyleTree& tree, const StyleSettings& settings)
    : tree(tree), settings(settings), matcher(tree), rootFontSize(settings.mediumFontSize)
{
    initial.fontSize = settings.mediumFontSize;
    initial.fontFamily = Intern("");
    for (Rgba& c : initial.borderColor)
        c = initial.color;
    filter.assign(kFilterBits, 0);
    cache.reserve(4096);
}

StyleResolver::~StyleResolver() = default;

// Equal texts give the same pointer, as emplace returns the element already there. Styles keep the
// pointer, so strings must not drop or move its elements.
const std::string* StyleResolver::Intern(std::string_view text)
{
    return &*strings.emplace(text).first;
}

// Sheets are kept by pointer and reach the rule set in the order they were added.
void StyleResolver::AddSheet(const StyleSheet* sheet, const MediaQueryList* media)
{
    if (sheet == nullptr)
        return;
    sheets.push_back(SheetEntry{sheet, media});
    // The set is built again on the next use, so adding several sheets in a row costs one build.
    // The cache has to go as well, since its keys hold addresses of the old set's rules. Styles
    // already handed out live on in styles.
    rules.reset();
    cache.clear();
}

// Once the matching budget is spent, only the user agent's sheets are let in, and that holds for
// every later build too.
void StyleResolver::BuildRules()
{
    rules = std::make_unique<RuleSet>();
    for (const SheetEntry& e : sheets)
        if (!overBudget || e.sheet->Origin() == StyleOrigin::UserAgent)
            rules->AddSheet(*e.sheet, e.media, settings.viewport);
}

// Tells how much a pointer move has to restyle: nothing when no rule reads :hover, the changed
// elements alone when it is read only on subjects, and their surroundings otherwise.
HoverRestyle StyleResolver::HoverRestyleNeeded()
{
    if (rules == nullptr)
        BuildRules();
    if (!rules->UsesHover())
        return HoverRestyle::kNone;
    return rules->HoverReachesOthers() ? HoverRestyle::kChangedElementsAround : HoverRestyle::kChangedElements;
}

// Parses a value written with var() for one set of custom properties, and returns null if the
// result is invalid. Failures are stored as null too, so a bad value is not parsed again for each
// element.
const DeclarationBlock* StyleResolver::PendingValue(const DeclarationBlock& block, const CssValue& v,
    const CustomProperties* customs)
{
    std::string_view written = block.String(v.index);
    // Both halves are addresses, so the text and the map are not compared. Styles that share the
    // parent's map therefore find the same entry.
    PendingKey key{written.data(), customs};
    auto it = pending.find(key);
    if (it != pending.end())
        return it->second.get();
    std::unique_ptr<DeclarationBlock> parsed;
    std::string text;
    // The map holds values already resolved, so a plain lookup is enough and the depth is not
    // needed.
    auto lookup = [&](std::string_view name, int) -> const std::string* {
        return customs != nullptr ? customs->Find(name) : nullptr;
    };
    if (Substitute(written, lookup, text, 0)) {
        CssTokenizer tok(text);
        std::vector<CssToken> tokens;
        for (CssToken t = tok.Next(); t.type != CssTokenType::EndOfFile; t = tok.Next())
            tokens.push_back(t);
        // Cuts the blanks off both ends, so the property's parser starts and ends on a real token.
        // If nothing is left, the value is invalid.
        size_t first = 0, last = tokens.size();
        while (first < last && IsBlankToken(tokens[first]))
            first++;
        while (last > first && IsBlankToken(tokens[last - 1]))
            last--;
        // Hides the parameter of the same name: from here block is the parsed result and not the
        // one the value was written in.
        auto block = std::make_unique<DeclarationBlock>();
        if (first < last && ParsePropertyValue(P(v.keyword), tokens.data() + first, last - first, false, *block))
            parsed = std::move(block);
    }
    // Read before the move below, which leaves parsed empty.
    const DeclarationBlock* result = parsed.get();
    pending.emplace(key, std::move(parsed));
    return result;
}

// Joins the reach bits of the hover compounds that e would match while hovered. As :hover is taken
// as true, the answer is the same before and after the pointer moves.
uint32_t StyleResolver::HoverReachOf(StyleNode e)
{
    if (rules == nullptr)
        BuildRules();
    uint32_t reach = 0;
    // An anchor that adds no new bit is skipped before the costlier match: with reach 3, one whose
    // reach is 1 is not tested.
    for (const RuleSet::HoverAnchor& a : rules->HoverAnchors())
        if ((reach | a.reach) != reach && matcher.MatchesCompoundAnyHover(*a.selector, a.begin, e))
            reach |= a.reach;
    return reach;
}

bool StyleResolver::ViewportChangeMatters(const Viewport& next)
{
    if (rules == nullptr)
        BuildRules();
    // Lengths in vw or vh change with each size, so any difference counts and the queries need not
    // be asked.
    if (rules->UsesViewportUnits())
        return next.width != settings.viewport.width || next.height != settings.viewport.height ||
            next.medium != settings.viewport.medium;
    // Only the media queries can answer differently.
    for (const SheetEntry& e : sheets) {
        // Compares the answers and not the sizes: a query for at least 600 pixels stays the same
        // from 800 to 900, and nothing has to be restyled.
        if (e.media != nullptr && e.media->Matches(settings.viewport) != e.media->Matches(next))
            return true;
        // Sheets whose groups and imports read no size depend on the medium
        // only.
        std::vector<const StyleSheet*> stack{e.sheet};
        // Walks the sheet and its imports, direct and nested, with a stack of its own instead of
        // recursion.
        while (!stack.empty()) {
            const StyleSheet* sh = stack.back();
            stack.pop_back();
            for (const auto& g : sh->media)
                if (g.list.Matches(settings.viewport) != g.list.Matches(next))
                    return true;
            for (size_t i = 0; i < sh->ImportCount(); i++) {
                if (sh->ImportMedia(i).Matches(settings.viewport) != sh->ImportMedia(i).Matches(next))
                    return true;
                // An import may have no sheet to look into; its media list has been compared all
                // the same.
                if (sh->Imported(i) != nullptr)
                    stack.push_back(sh->Imported(i));
            }
        }
    }
    return false;
}

// To be called when the tree changes, since sibling positions and the filter describe the old one.
// The filter is zeroed outright and not popped, as popping would read names from nodes that may
// have changed. Cached styles stay, being keyed by matched rules and not by elements.
void StyleResolver::TreeChanged()
{
    matcher.ClearCaches();
    filterStack.clear();
    std::fill(filter.begin(), filter.end(), 0);
}

// The filter counts the names of the ancestors on filterStack. Each name raises two counters, one
// picked by the low bits of its hash and one by the bits from 12 up; a delta of -1 takes the same
// ones down again.
void StyleResolver::FilterPush(StyleNode e, int delta)
{
    auto add = [&](uint32_t h) {
        // Masking with kFilterBits - 1 needs a power of two. FilterMayHold picks its counters in
        // the same way, so the two have to change together.
        for (uint32_t bit : {h & (kFilterBits - 1), (h >> 12) & (kFilterBits - 1)}) {
            uint8_t& c = filter[bit];
            // A saturated counter stays: it may stand for more than it can
            // count.
            if (c == 255)
                continue;
            if (delta > 0)
                c++;
            else if (c > 0)
                c--;
        }
    };
    add(RuleSet::NameHash(tree.LocalName(e), RuleSet::kTagName));
    std::string_view id = tree.Id(e);
    if (!id.empty())
        add(RuleSet::NameHash(id, RuleSet::kIdName));
    // Returning false lets the walk go on to the next word, so each class of the element is
    // counted.
    AnyAsciiWord(tree.ClassNames(e), [&](std::string_view name) {
        add(RuleSet::NameHash(name, RuleSet::kClassName));
        return false;
    });
}

// Leaves filterStack with the ancestors of e, the root at the bottom and the parent on top; e
// itself is not in it. Next siblings cost nothing and a first child costs one push.
void StyleResolver::UpdateFilter(StyleNode e)
{
    StyleNode p = tree.Parent(e);
    StyleNode grand = p != nullptr ? tree.Parent(p) : nullptr;
    // Walking in document order, the parent is on top already, or its
    // parent is (a new subtree of it).
    while (!filterStack.empty() && filterStack.back() != p && (grand == nullptr || filterStack.back() != grand)) {
        // Going from the last li of a ul to a p after it, the ul is popped and body, the parent of
        // p, is on top. For an element without a parent everything is popped.
        FilterPush(filterStack.back(), -1);
        filterStack.pop_back();
    }
    if (p == nullptr)
        return;
    if (!filterStack.empty() && filterStack.back() == p)
        return;
    // One level deeper than the last element: the parent has just been styled itself and is the
    // only one to add.
    if (!filterStack.empty() && filterStack.back() == grand) {
        FilterPush(p, 1);
        filterStack.push_back(p);
        return;
    }
    // Elsewhere: start again from the element's ancestors.
    std::vector<StyleNode> chain;
    // The stack is empty at this point. The chain is gathered from the parent upwards and pushed
    // in reverse, so that the root comes to lie at the bottom.
    for (StyleNode n = p; n != nullptr; n = tree.Parent(n))
        chain.push_back(n);
    for (size_t i = chain.size(); i-- > 0;) {
        FilterPush(chain[i], 1);
        filterStack.push_back(chain[i]);
    }
}

// False is certain, as a name needed on an ancestor is missing; true means only that the selector
// has to be matched, since different names can share counters.
bool StyleResolver::FilterMayHold(const RuleData& r) const
{
    for (uint32_t h : r.ancestorHashes) {
        // A zero ends the list of hashes, so a rule that asks for no ancestor passes at once.
        if (h == 0)
            return true;
        if (filter[h & (kFilterBits - 1)] == 0 || filter[(h >> 12) & (kFilterBits - 1)] == 0)
            return false;
    }
    return true;
}

// Fills lookup.rules with the rules that match e for this pseudo-element, sorted by position. The
// cheap tests come first and the matcher sees only what is left.
void StyleResolver::Collect(StyleNode e, PseudoElement pseudo)
{
    lookup.rules.clear();
    // With no ancestors on the stack the filter is left out and the matcher alone decides.
    bool filterOn = useFilter && !filterStack.empty();
    uint32_t states = tree.States(e);
    uint64_t visited = 0;
    rules->ForEachCandidate(tree, e, [&](const RuleData& r) {
        visited++;
        // All states the subject asks for must be set; one missing bit rules the candidate out.
        if (r.selector->pseudoElement != pseudo || (states & r.subjectStates) != r.subjectStates)
            return;
        if (filterOn && !FilterMayHold(r))
            return;
        if (matcher.Matches(*r.selector, e))
            lookup.rules.push_back(&r);
    });
    // Cascade order is settled later; here the order of the rules'
    // positions makes equal sets equal keys.
    visits += visited + 16 * lookup.rules.size();
    if (visits > matchBudget && !overBudget) {
        DiagErr("StyleResolver: the page's style rules passed the matching budget of %llu; only the user "
                "agent's sheet applies from here on\n", static_cast<unsigned long long>(matchBudget));
        // Set before BuildRules, which reads it, and before the nested Collect, which it keeps
        // from coming in here again.
        overBudget = true;
        // Styles made so far stay valid; new ones come from the agent's
        // rules alone.
        BuildRules();
        // The old rules are gone, and with them the addresses in the keys and in lookup.rules; the
        // nested call begins by clearing the latter and collects anew.
        cache.clear();
        Collect(e, pseudo);
        return;
    }
    std::sort(lookup.rules.begin(), lookup.rules.end(),
        [](const RuleData* a, const RuleData* b) { return a->position < b->position; });
    lookup.rules.erase(std::unique(lookup.rules.begin(), lookup.rules.end()), lookup.rules.end());
    // Of too many rules, those with the highest positions are kept; the cut comes after the sort
    // for that reason.
    if (lookup.rules.size() > kMaxMatchedRules)
        lookup.rules.erase(lookup.rules.begin(), lookup.rules.end() - kMaxMatchedRules);
}

// Parses each distinct text once. Elements with the same text share one block, which also lets
// them share a cached style. The answer is null when there is no text.
const DeclarationBlock* StyleResolver::StyleAttributeBlock(StyleNode e)
{
    std::string_view text = tree.StyleAttribute(e);
    if (text.empty())
        return nullptr;
    auto it = styleAttributes.find(std::string(text));
    if (it != styleAttributes.end())
        return it->second.get();
    auto block = std::make_unique<DeclarationBlock>();
    block->ParseList(text);
    // Taken before the block is moved into the map, which owns it from then on.
    const DeclarationBlock* b = block.get();
    styleAttributes.emplace(std::string(text), std::move(block));
    return b;
}

const ComputedStyle* StyleResolver::StyleFor(StyleNode e, const ComputedStyle* parent)
{
    return Resolve(e, parent, PseudoElement::None);
}

// The element's own style acts as the parent here, so the box inherits from its element. Null
// means that there is no box to make.
const ComputedStyle* StyleResolver::PseudoStyleFor(StyleNode e, PseudoElement pseudo, const ComputedStyle* elementStyle)
{
    if (pseudo == PseudoElement::None || elementStyle == nullptr)
        return nullptr;
    if (rules == nullptr)
        BuildRules();
    if (!rules->HasPseudoElementRules())
        return nullptr;
    const ComputedStyle* s = Resolve(e, elementStyle, pseudo);
    // A box needs content and a display other than none; without either, the style computed is not
    // handed out.
    return s != nullptr && s->content != nullptr && s->display != Display::None ? s : nullptr;
}

const ComputedStyle* StyleResolver::Resolve(StyleNode e, const ComputedStyle* parent, PseudoElement pseudo)
{
    if (e == nullptr)
        return nullptr;
    if (rules == nullptr)
        BuildRules();
    // Has to come before Collect, which tests the rules against the filter for this element's
    // ancestors.
    if (useFilter)
        UpdateFilter(e);
    Collect(e, pseudo);
    // Without a matching rule there can be no content, so the computation is spared.
    if (pseudo != PseudoElement::None && lookup.rules.empty())
        return nullptr;
    bool root = (tree.States(e) & kStateRoot) != 0 || (parent == nullptr && pseudo == PseudoElement::None);
    // lookup is the cache key. The parent enters by address, so siblings with the same rules,
    // hints and style attribute get one and the same style object.
    lookup.parent = parent;
    lookup.styleAttribute = pseudo == PseudoElement::None ? StyleAttributeBlock(e) : nullptr;
    lookup.hints = pseudo == PseudoElement::None ? tree.Hints(e) : nullptr;
    lookup.pseudo = uint8_t(pseudo);
    // The ::before of the root is not a root: it is not forced to be a block and must not change
    // rootFontSize.
    lookup.root = root && pseudo == PseudoElement::None;
    auto found = cache.find(lookup);
    if (found != cache.end()) {
        shared++;
        return found->second;
    }
    std::unique_ptr<ComputedStyle> style = Compute(lookup, parent);
    const ComputedStyle* made = style.get();
    // Set as soon as the root is computed, because the rems of its descendants are read against
    // it.
    if (lookup.root)
        rootFontSize = made->fontSize;
    // styles owns the object and the cache only points to it, so clearing the cache leaves
    // pointers held elsewhere valid.
    styles.push_back(std::move(style));
    cache.emplace(lookup, made);
    return made;
}

std::unique_ptr<ComputedStyle> StyleResolver::Compute(const Key& key, const ComputedStyle* parent)
{
    std::vector<CascadeEntry> entries;
    // At most two entries for each rule, one for the hints and two for the style attribute.
    entries.reserve(key.rules.size() * 2 + 4);
    for (const RuleData* r : key.rules) {
        // The same block may go in twice, at its normal and its important level; the second entry
        // is left out when it would find nothing to apply.
        entries.push_back(CascadeEntry{LevelOf(r->origin, false), r->specificity, r->position, r->block, false});
        if (r->block->hasImportant)
            entries.push_back(CascadeEntry{LevelOf(r->origin, true), r->specificity, r->position, r->block, true});
    }
    // Specificity and position are zero because nothing else shares this level; the same holds for
    // the style attribute.
    if (key.hints != nullptr)
        entries.push_back(CascadeEntry{kHints, 0, 0, key.hints, false});
    if (key.styleAttribute != nullptr) {
        entries.push_back(CascadeEntry{kStyleAttributeNormal, 0, 0, key.styleAttribute, false});
        if (key.styleAttribute->hasImportant)
            entries.push_back(CascadeEntry{kStyleAttributeImportant, 0, 0, key.styleAttribute, true});
    }
    // Stable, so entries equal in level, specificity and position keep the order in which they
    // were added.
    std::stable_sort(entries.begin(), entries.end());

    const ComputedStyle& from = parent != nullptr ? *parent : initial;
    // Starting from a copy of the initial style leaves properties that do not inherit right
    // without further work.
    auto style = std::make_unique<ComputedStyle>(initial);
    ComputedStyle& s = *style;
    // Borders are medium until their style (none unless given) says they
    // are not drawn.
    for (float& w : s.borderWidth)
        w = 3;
    // The inherited properties start as the parent's.
    s.color = from.color;
    // The properties set here have to agree with IsInherited: one named there and left out here
    // would follow the parent under unset but not when undeclared.
    s.fontSize = from.fontSize;
    s.fontWeight = from.fontWeight;
    s.fontStyle = from.fontStyle;
    s.fontFamily = from.fontFamily;
    s.lineHeight = from.lineHeight;
    s.textAlign = from.textAlign;
    s.textTransform = from.textTransform;
    s.whiteSpace = from.whiteSpace;
    s.visibility = from.visibility;
    s.textIndent = from.textIndent;
    s.listStyleType = from.listStyleType;
    s.listStylePosition = from.listStylePosition;
    s.listStyleImage = from.listStyleImage;
    s.borderCollapse = from.borderCollapse;
    s.borderSpacingX = from.borderSpacingX;
    s.borderSpacingY = from.borderSpacingY;
    s.captionSide = from.captionSide;
    s.cursor = from.cursor;
    // Only the pointer is taken; an element with custom properties of its own gets a new map in
    // ComputeCustoms.
    s.customs = from.customs;
    StyleComputer computer(*this, s, from, key.root);
    computer.Run(entries);
    return style;
}
