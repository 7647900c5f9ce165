/*
 * Turns CSS tokens into the selectors that matching works on. ParseSelectorList reads one complex
 * selector per comma and hands the list over only when all of it is valid. SelectorReader walks
 * the tokens with a single cursor, which its methods move past what they accept; after a false,
 * the cursor and the half-filled Selector are of no further use. Compounds end up subject first in
 * Selector::parts, while the contents of :not() go to Selector::negated and are referred to by
 * index range. NthReader takes the An+B arguments, and specificity is summed during reading and
 * packed into one integer at the end.
 */
#include "Engine/Style/Selector.h"

#include <algorithm>
#include <climits>

namespace {

using T = CssTokenType;

// Changes only the bytes A to Z, by setting bit 0x20 ('T', 0x54, becomes 't', 0x74), so UTF-8
// sequences pass through whole and the locale plays no part.
std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c | 0x20);
    return out;
}

// HTML attributes whose values selectors compare ignoring ASCII case.
bool ValueIgnoresCase(std::string_view name)
{
    // The comparison below is exact, so entries have to be in lower case and the caller has to
    // lower the name first, as ReadAttribute does.
    static const char* const kNames[] = {"accept", "accept-charset", "align", "alink", "axis", "bgcolor",
        "charset", "checked", "clear", "codetype", "color", "compact", "declare", "defer", "dir", "direction",
        "disabled", "enctype", "face", "frame", "hreflang", "http-equiv", "lang", "language", "link", "media",
        "method", "multiple", "nohref", "noresize", "noshade", "nowrap", "readonly", "rel", "rev", "rules",
        "scope", "scrolling", "selected", "shape", "target", "text", "type", "valign", "valuetype", "vlink"};
    for (const char* n : kNames)
        if (name == n)
            return true;
    return false;
}

// The three counts stay apart while a selector is read, because :not() adds those of its strongest
// argument one by one.
struct Specificity {
    uint32_t ids = 0, classes = 0, types = 0;
    // Ten bits for each count, with ids on top. One id, two classes and three types give 1 << 20 |
    // 2 << 10 | 3 = 1050627. The cap keeps a count from carrying into the next field, so 2000
    // classes still rank below one id.
    uint32_t Packed() const
    {
        auto cap = [](uint32_t v) { return v > 1023 ? 1023u : v; };
        return cap(ids) << 20 | cap(classes) << 10 | cap(types);
    }
    // Compares the capped values, so counts that differ only above 1023 are equal here.
    bool operator<(const Specificity& o) const { return Packed() < o.Packed(); }
};

// Reads An+B from the tokens of an :nth-*() argument.
class NthReader {
public:
    // Borrows the tokens between the parentheses; the closing one is not among the n.
    NthReader(const CssToken* t, size_t n) : t(t), n(n) {}

    // True only when the whole argument was used up. *a and *b may have been written even when the
    // answer is false. "2n+1" comes as the dimension 2 with unit "n" and the signed number +1,
    // giving a = 2 and b = 1.
    bool Read(int* a, int* b)
    {
        Blanks();
        if (i >= n)
            return false;
        const CssToken& first = t[i];
        if (first.type == T::Ident && CssEqualsIgnoringCase(first.value, "odd")) {
            i++;
            *a = 2;
            *b = 1;
            return End();
        }
        if (first.type == T::Ident && CssEqualsIgnoringCase(first.value, "even")) {
            i++;
            *a = 2;
            *b = 0;
            return End();
        }
        // A bare integer means one position: a is 0 and b the number. A sign is allowed, so "+5"
        // is the same as "5".
        if (first.type == T::Number) {
            if (!first.isInteger)
                return false;
            i++;
            *a = 0;
            *b = Clamp(first.number);
            return End();
        }
        // The "n" part: a dimension "3n", "3n-", "3n-2", or an identifier
        // "n", "-n", "n-", "-n-2", or "+" then such an identifier.
        std::string_view unit;
        // A hyphen and digits can be part of a unit, so "3n-2" is a single token, the number 3
        // with unit "n-2". The rest of the unit is therefore taken apart by hand below.
        if (first.type == T::Dimension) {
            if (!first.isInteger)
                return false;
            *a = Clamp(first.number);
            unit = first.value;
            i++;
        } else {
            int sign = 1;
            size_t j = i;
            // The plus must touch the identifier: no blanks are skipped after it, so "+ n" is
            // refused.
            if (t[j].IsDelim('+')) {
                j++;
                if (j >= n || t[j].type != T::Ident)
                    return false;
            }
            if (t[j].type != T::Ident)
                return false;
            unit = t[j].value;
            // The minus of "-n" is part of the identifier. It counts as a sign only without a plus
            // before it; in "+-n" it stays in the unit and fails the test for 'n'.
            if (j == i && !unit.empty() && unit[0] == '-') {
                sign = -1;
                unit.remove_prefix(1);
            }
            *a = sign;
            i = j + 1;
        }
        if (unit.empty() || (unit[0] | 0x20) != 'n')
            return false;
        unit.remove_prefix(1);
        if (unit.empty()) {
            // "an", then nothing, "+ b", "- b" or a signed b.
            Blanks();
            if (i >= n) {
                *b = 0;
                return true;
            }
            // A sign standing alone, as in "2n + 1", must be followed by an unsigned number, so
            // "2n + -1" is refused.
            if (t[i].IsDelim('+') || t[i].IsDelim('-')) {
                int sign = t[i].IsDelim('-') ? -1 : 1;
                i++;
                Blanks();
                if (i >= n || t[i].type != T::Number || !t[i].isInteger || t[i].hasSign)
                    return false;
                *b = sign * Clamp(t[i].number);
                i++;
                return End();
            }
            // Without a separate sign the number has to carry its own: "2n +1" is valid, "2n 1" is
            // not.
            if (t[i].type == T::Number && t[i].isInteger && t[i].hasSign) {
                *b = Clamp(t[i].number);
                i++;
                return End();
            }
            return false;
        }
        if (unit[0] != '-')
            return false;
        unit.remove_prefix(1);
        // In "3n- 2" the unit is "n-" and already holds the minus, so b becomes -2 and a second
        // sign is refused.
        if (unit.empty()) {
            // "an-" then an unsigned b.
            Blanks();
            if (i >= n || t[i].type != T::Number || !t[i].isInteger || t[i].hasSign)
                return false;
            *b = -Clamp(t[i].number);
            i++;
            return End();
        }
        // The digits left in the unit, the "2" of "3n-2". Growth stops once v reaches 100000000,
        // so it is at most 999999999 and fits an int, while later characters are still checked to
        // be digits.
        long v = 0;
        for (char c : unit) {
            if (c < '0' || c > '9')
                return false;
            if (v < 100000000)
                v = v * 10 + (c - '0');
        }
        *b = -int(v);
        return End();
    }

private:
    // Bounds the number before the conversion, since converting a double outside the range of int
    // is undefined.
    static int Clamp(double v) { return v > 1e8 ? 100000000 : v < -1e8 ? -100000000 : int(v); }
    void Blanks()
    {
        while (i < n && t[i].type == T::Whitespace)
            i++;
    }
    // Blanks may trail the argument, but nothing else: "2n+1 x" ends before n and is refused.
    bool End()
    {
        Blanks();
        return i == n;
    }
    const CssToken* t;
    size_t n;
    size_t i = 0;
};

class SelectorReader;

}   // namespace

// Needs the selector as well as the part, because the arguments of a :not() lie in sel.negated.
// One level is enough, as ReadPseudoClass refuses a :not() within another.
bool ReadsHover(const Selector& sel, const SimpleSelector& s)
{
    if (s.kind != SimpleSelector::kPseudoClass)
        return false;
    if (s.pseudo == PseudoClass::Hover)
        return true;
    // The range spans all compounds of the list, so the :hover in :not(.a, .b:hover) is found too.
    if (s.pseudo == PseudoClass::Not)
        for (uint32_t i = s.notBegin; i < s.notEnd; i++)
            if (sel.negated[i].kind == SimpleSelector::kPseudoClass && sel.negated[i].pseudo == PseudoClass::Hover)
                return true;
    return false;
}

namespace {

// A recursive descent reader over borrowed tokens. The same class reads a whole list and, as a
// second instance on a slice of the tokens, the argument of a :not().
class SelectorReader {
public:
    SelectorReader(const CssToken* t, size_t n) : t(t), n(n) {}

    // One complex selector up to a comma or the end.
    bool ReadComplex(Selector* sel)
    {
        // Compounds are read left to right, then stored subject first.
        std::vector<std::vector<SimpleSelector>> compounds;
        std::vector<Combinator> combinators;   // combinators[k]: between compound k and k + 1
        // One sum for all compounds; combinators and "*" add nothing to it.
        Specificity spec;
        Blanks();
        for (;;) {
            std::vector<SimpleSelector> compound;
            if (!ReadCompound(sel, &compound, &spec, false))
                return false;
            compounds.push_back(std::move(compound));
            // One compound too many makes the selector invalid, and with it the whole list.
            if (int(compounds.size()) > Selector::kMaxCompounds)
                return false;
            // Remembered because a blank may itself be the combinator, or just the space before
            // ">" or before the end.
            bool blank = Blanks();
            if (i >= n || t[i].type == T::Comma)
                break;
            if (sel->pseudoElement != PseudoElement::None)
                return false;   // nothing may follow a pseudo-element
            // In "a b" the blank alone makes a descendant. In "[x]b" there is neither blank nor
            // sign between the two, and the selector is refused.
            Combinator c = Combinator::Descendant;
            if (t[i].IsDelim('>'))
                c = Combinator::Child;
            else if (t[i].IsDelim('+'))
                c = Combinator::NextSibling;
            else if (t[i].IsDelim('~'))
                c = Combinator::SubsequentSibling;
            else if (!blank)
                return false;
            // A combinator with nothing after it, as in "a >", is caught by the next ReadCompound,
            // which finds no part to read.
            if (c != Combinator::Descendant) {
                i++;
                Blanks();
            }
            combinators.push_back(c);
        }
        // "div > p.x" is stored as p, .x, div. The last part of each compound carries the
        // combinator towards the compound stored after it: .x gets Child and div gets None. back()
        // is valid because ReadCompound leaves at least one part.
        for (size_t k = compounds.size(); k-- > 0;) {
            auto& compound = compounds[k];
            compound.back().last = true;
            compound.back().combinator = k > 0 ? combinators[k - 1] : Combinator::None;
            for (auto& s : compound)
                sel->parts.push_back(std::move(s));
        }
        // Where :hover is read: on the subject, or on an ancestor or
        // sibling of it (then a pointer move restyles more).
        bool subject = true;
        // The subject comes first in parts and ends with the first part marked last. That mark is
        // looked at after the hover test, since the marked part still belongs to the subject. In
        // "li:hover a" the :hover comes after it and sets both flags.
        for (const SimpleSelector& s : sel->parts) {
            if (ReadsHover(*sel, s)) {
                sel->usesHover = true;
                if (!subject)
                    sel->hoverOutsideSubject = true;
            }
            if (s.last)
                subject = false;
        }
        sel->specificity = spec.Packed();
        return true;
    }

    // The cursor is public because ParseSelectorList steps over commas with it.
    size_t i = 0;

private:
    bool Blanks()
    {
        bool any = false;
        while (i < n && t[i].type == T::Whitespace) {
            i++;
            any = true;
        }
        return any;
    }

    // The index of the ")" closing the function or block opened before i.
    size_t Closing(size_t from) const
    {
        // Starts inside one open bracket. The kinds are not told apart, only counted, and the
        // answer is n when nothing closes it, which the caller takes as a failure.
        int depth = 1;
        for (size_t j = from; j < n; j++) {
            T type = t[j].type;
            if (type == T::Function || type == T::LeftParen || type == T::LeftBracket || type == T::LeftBrace)
                depth++;
            else if (type == T::RightParen || type == T::RightBracket || type == T::RightBrace)
                if (--depth == 0)
                    return j;
        }
        return n;
    }

    // negation: inside :not(), where pseudo-elements and :not() are refused.
    bool ReadCompound(Selector* sel, std::vector<SimpleSelector>* out, Specificity* spec, bool negation)
    {
        // Appends the parts to out and stops at the first token that cannot continue the compound,
        // leaving it for the caller to judge. A pseudo-element becomes no part; it is recorded on
        // sel.
        size_t start = i;
        // A tag name can only open a compound, which is why it is read before the loop. It is
        // lowered, while ids and classes below keep their case.
        if (i < n && t[i].type == T::Ident) {
            SimpleSelector s;
            s.kind = SimpleSelector::kTag;
            s.name = Lower(t[i].value);
            out->push_back(std::move(s));
            spec->types++;
            i++;
        } else if (i < n && t[i].IsDelim('*')) {
            out->push_back(SimpleSelector());
            i++;
        }
        // Namespaces are not supported.
        if (i < n && t[i].IsDelim('|'))
            return false;
        for (;;) {
            if (i >= n)
                break;
            const CssToken& tok = t[i];
            // Refuses what touches a pseudo-element, as in "::before:hover"; what follows after a
            // blank is refused in ReadComplex.
            if (sel->pseudoElement != PseudoElement::None && !negation) {
                // Only the end, blanks or a comma may follow.
                if (tok.type == T::Whitespace || tok.type == T::Comma)
                    break;
                return false;
            }
            if (tok.type == T::Hash) {
                // "#1a" is a hash token too, but its name is no identifier and cannot select an
                // id.
                if (!tok.hashIsId)
                    return false;
                SimpleSelector s;
                s.kind = SimpleSelector::kId;
                s.name = std::string(tok.value);
                out->push_back(std::move(s));
                spec->ids++;
                i++;
            } else if (tok.IsDelim('.')) {
                // The name must touch the dot, since a blank would be a token of its own.
                if (i + 1 >= n || t[i + 1].type != T::Ident)
                    return false;
                SimpleSelector s;
                s.kind = SimpleSelector::kClass;
                s.name = std::string(t[i + 1].value);
                out->push_back(std::move(s));
                spec->classes++;
                i += 2;
            } else if (tok.type == T::LeftBracket) {
                i++;
                SimpleSelector s;
                if (!ReadAttribute(&s))
                    return false;
                out->push_back(std::move(s));
                spec->classes++;
            } else if (tok.type == T::Colon) {
                i++;
                if (i < n && t[i].type == T::Colon) {
                    i++;
                    if (negation || i >= n || t[i].type != T::Ident)
                        return false;
                    if (!PseudoElementNamed(t[i].value, sel))
                        return false;
                    // A pseudo-element counts like a tag name, so "p::before" has two types.
                    spec->types++;
                    i++;
                    continue;
                }
                if (i >= n)
                    return false;
                // The legacy one-colon pseudo-elements.
                if (t[i].type == T::Ident && !negation &&
                    (CssEqualsIgnoringCase(t[i].value, "before") || CssEqualsIgnoringCase(t[i].value, "after"))) {
                    // The answer can be ignored: the name has just been found to be one of the two
                    // known ones.
                    PseudoElementNamed(t[i].value, sel);
                    spec->types++;
                    i++;
                    continue;
                }
                SimpleSelector s;
                s.kind = SimpleSelector::kPseudoClass;
                // The specificity is added inside, because :not() counts by its argument and not
                // as a class.
                if (!ReadPseudoClass(sel, &s, spec, negation))
                    return false;
                out->push_back(std::move(s));
            } else {
                break;
            }
        }
        if (out->empty()) {
            // After "::before" out is empty as well, but the cursor has moved; only a compound
            // that used no token fails.
            if (i == start && sel->pseudoElement == PseudoElement::None)
                return false;   // nothing here at all
            out->push_back(SimpleSelector());   // "::before" alone is "*::before"
        }
        return true;
    }

    bool PseudoElementNamed(std::string_view name, Selector* sel)
    {
        if (CssEqualsIgnoringCase(name, "before"))
            sel->pseudoElement = PseudoElement::Before;
        else if (CssEqualsIgnoringCase(name, "after"))
            sel->pseudoElement = PseudoElement::After;
        else
            return false;
        return true;
    }

    // Called with the cursor just past "["; on success it stands just past "]".
    bool ReadAttribute(SimpleSelector* s)
    {
        Blanks();
        if (i >= n || t[i].type != T::Ident)
            return false;
        s->name = Lower(t[i].value);
        i++;
        Blanks();
        if (i < n && t[i].type == T::RightBracket) {
            i++;
            s->kind = SimpleSelector::kAttrExists;
            return true;
        }
        if (i >= n || t[i].type != T::Delim)
            return false;
        if (t[i].delim == '=') {
            s->kind = SimpleSelector::kAttrEquals;
            i++;
        } else {
            // Operators such as "~=" arrive as two delimiters. kAttrExists serves as the mark for
            // an unknown first one, which is then refused.
            uint32_t d = t[i].delim;
            if (i + 1 >= n || !t[i + 1].IsDelim('='))
                return false;
            s->kind = d == '~' ? SimpleSelector::kAttrIncludes
                : d == '|'     ? SimpleSelector::kAttrDash
                : d == '^'     ? SimpleSelector::kAttrPrefix
                : d == '$'     ? SimpleSelector::kAttrSuffix
                : d == '*'     ? SimpleSelector::kAttrSubstring
                               : SimpleSelector::kAttrExists;
            if (s->kind == SimpleSelector::kAttrExists)
                return false;
            i += 2;
        }
        Blanks();
        // An unquoted value has to be an identifier, so [x=1] is refused and [x="1"] is read.
        if (i >= n || (t[i].type != T::Ident && t[i].type != T::String))
            return false;
        s->value = std::string(t[i].value);
        // The default follows from the attribute's name and must be set before the flag is read,
        // because "i" or "s" overrides it: [type=a s] compares exactly.
        s->ignoreCase = ValueIgnoresCase(s->name);
        i++;
        Blanks();
        if (i < n && t[i].type == T::Ident) {
            if (CssEqualsIgnoringCase(t[i].value, "i"))
                s->ignoreCase = true;
            else if (CssEqualsIgnoringCase(t[i].value, "s"))
                s->ignoreCase = false;
            else
                return false;
            i++;
            Blanks();
        }
        if (i >= n || t[i].type != T::RightBracket)
            return false;
        i++;
        return true;
    }

    // Starts at the token after the colon and, on success, ends past the name or past the closing
    // parenthesis. Names with and without arguments are looked up apart, so neither "hover()" nor
    // a bare "nth-child" is accepted.
    bool ReadPseudoClass(Selector* sel, SimpleSelector* s, Specificity* spec, bool negation)
    {
        static const struct {
            const char* name;
            PseudoClass pseudo;
        } kPlain[] = {
            {"link", PseudoClass::Link}, {"visited", PseudoClass::Visited}, {"any-link", PseudoClass::AnyLink},
            {"hover", PseudoClass::Hover}, {"focus", PseudoClass::Focus}, {"active", PseudoClass::Active},
            {"first-child", PseudoClass::FirstChild}, {"last-child", PseudoClass::LastChild},
            {"only-child", PseudoClass::OnlyChild}, {"first-of-type", PseudoClass::FirstOfType},
            {"last-of-type", PseudoClass::LastOfType}, {"only-of-type", PseudoClass::OnlyOfType},
            {"root", PseudoClass::Root}, {"empty", PseudoClass::Empty}, {"checked", PseudoClass::Checked},
            {"disabled", PseudoClass::Disabled}, {"enabled", PseudoClass::Enabled},
            {"target", PseudoClass::Target},
        };
        static const struct {
            const char* name;
            PseudoClass pseudo;
        } kNth[] = {
            {"nth-child", PseudoClass::NthChild}, {"nth-last-child", PseudoClass::NthLastChild},
            {"nth-of-type", PseudoClass::NthOfType}, {"nth-last-of-type", PseudoClass::NthLastOfType},
        };
        const CssToken& tok = t[i];
        if (tok.type == T::Ident) {
            for (const auto& p : kPlain) {
                if (CssEqualsIgnoringCase(tok.value, p.name)) {
                    s->pseudo = p.pseudo;
                    spec->classes++;
                    i++;
                    return true;
                }
            }
            return false;
        }
        if (tok.type != T::Function)
            return false;
        // The function token includes its "(", so the argument begins at the next token and argEnd
        // is the index of the ")". A function left open at the end of the tokens is refused.
        size_t argBegin = i + 1;
        size_t argEnd = Closing(argBegin);
        if (argEnd >= n)
            return false;
        for (const auto& p : kNth) {
            if (CssEqualsIgnoringCase(tok.value, p.name)) {
                NthReader reader(t + argBegin, argEnd - argBegin);
                if (!reader.Read(&s->a, &s->b))
                    return false;
                s->pseudo = p.pseudo;
                spec->classes++;
                i = argEnd + 1;
                return true;
            }
        }
        // Takes exactly one identifier or string with blanks around it; a list such as "en, fr" is
        // refused.
        if (CssEqualsIgnoringCase(tok.value, "lang")) {
            size_t j = argBegin;
            while (j < argEnd && t[j].type == T::Whitespace)
                j++;
            if (j >= argEnd || (t[j].type != T::Ident && t[j].type != T::String))
                return false;
            s->pseudo = PseudoClass::Lang;
            s->name = Lower(t[j].value);
            j++;
            while (j < argEnd && t[j].type == T::Whitespace)
                j++;
            if (j != argEnd)
                return false;
            spec->classes++;
            i = argEnd + 1;
            return true;
        }
        if (CssEqualsIgnoringCase(tok.value, "not")) {
            // A list of compounds; :not() inside :not() is refused, so a
            // sheet cannot nest them.
            if (negation)
                return false;
            s->pseudo = PseudoClass::Not;
            s->notBegin = uint32_t(sel->negated.size());
            // The inner reader has its own cursor but appends to the same sel->negated. As it
            // cannot meet another :not(), everything between notBegin and notEnd belongs to this
            // one.
            SelectorReader inner(t + argBegin, argEnd - argBegin);
            Specificity most;
            for (;;) {
                inner.Blanks();
                std::vector<SimpleSelector> compound;
                Specificity one;
                // Fails when nothing stands before a comma or the end, so ":not()" and ":not(.a,)"
                // are invalid.
                if (!inner.ReadCompound(sel, &compound, &one, true))
                    return false;
                inner.Blanks();
                // Marks where each compound of the flat array ends, which is what separates the
                // alternatives.
                compound.back().last = true;
                for (auto& part : compound)
                    sel->negated.push_back(std::move(part));
                if (most < one)
                    most = one;
                if (inner.i >= inner.n)
                    break;
                // Only a comma may follow, so a combinator in the argument, as in ":not(a b)", is
                // refused.
                if (inner.t[inner.i].type != T::Comma)
                    return false;
                inner.i++;
            }
            s->notEnd = uint32_t(sel->negated.size());
            // The strongest argument counts and :not() itself adds nothing: ":not(.a, #b)" adds
            // one id and no class.
            spec->ids += most.ids;
            spec->classes += most.classes;
            spec->types += most.types;
            i = argEnd + 1;
            return true;
        }
        return false;
    }

    const CssToken* t;
    size_t n;
};

}   // namespace

// All or nothing: one bad selector makes the whole list fail and out keeps what it held. An empty
// run of tokens fails too.
bool ParseSelectorList(const CssToken* tokens, size_t n, std::vector<Selector>* out)
{
    std::vector<Selector> list;
    SelectorReader reader(tokens, n);
    for (;;) {
        Selector sel;
        if (!reader.ReadComplex(&sel))
            return false;
        list.push_back(std::move(sel));
        // ReadComplex succeeds only at the end or in front of a comma, so the token stepped over
        // below is a comma. After a trailing one the next round finds nothing and fails.
        if (reader.i >= n)
            break;
        reader.i++;   // the comma
    }
    for (auto& s : list)
        out->push_back(std::move(s));
    return true;
}
