/*
 * Turns a media query list, given as text or tokens, into query records and tests them against a
 * viewport. Parse splits the list at its outer commas, ParseQuery reads the media type and the
 * conditions joined by "and", and ParseFeature turns each condition into one or two comparisons
 * appended to the query. Matches works from these records alone: the list holds when one query
 * does, and a query holds when its type and all its features do, the outcome being reversed by
 * "not". A condition that can't be parsed spoils its own query but not the others in the list.
 */
#include "Engine/Style/MediaQuery.h"

#include "Engine/Style/CssValueParser.h"

#include <cmath>

namespace {

using T = CssTokenType;

bool Blank(const CssToken& t) { return t.type == T::Whitespace; }

// A length in a query: pixels, or ems (em and rem both mean the initial
// font size there).
bool QueryLength(const CssToken* t, size_t n, float* value, bool* ems)
{
    // The tokens must be one length and nothing more; anything left over after it rejects the
    // value.
    TokenCursor c(t, n);
    SpecLength l;
    if (!ReadLength(c, 0, &l) || !c.AtEnd())
        return false;
    // The length has one component per unit. A nonzero one in a unit other than px, em or rem
    // can't be expressed by the single number and flag returned here.
    for (int u = 0; u < kUnitCount; u++)
        if (u != kUnitPx && u != kUnitEm && u != kUnitRem && l.v[u] != 0)
            return false;
    // em and rem count as the same size, so they add up. Mixed with pixels they are refused,
    // because the result is either pixels or ems. A zero length such as 0em comes out as 0 pixels
    // with ems false.
    float em = l.v[kUnitEm] + l.v[kUnitRem];
    if (em != 0 && l.v[kUnitPx] != 0)
        return false;
    *ems = em != 0;
    *value = *ems ? em : l.v[kUnitPx];
    return true;
}

// "16/9", "16 / 9" or a number.
bool Ratio(const CssToken* t, size_t n, float* value)
{
    size_t i = 0;
    auto blanks = [&] {
        while (i < n && Blank(t[i]))
            i++;
    };
    blanks();
    if (i >= n || t[i].type != T::Number)
        return false;
    // The divisor stays 1 when no slash follows, so "2" gives 2, while "16 / 9" gives about 1.778.
    double a = t[i++].number, b = 1;
    blanks();
    if (i < n && t[i].IsDelim('/')) {
        i++;
        blanks();
        if (i >= n || t[i].type != T::Number)
            return false;
        b = t[i++].number;
        blanks();
    }
    // Trailing tokens fail, and so does a zero or negative divisor, which keeps the division below
    // defined. A zero numerator is accepted and gives 0.
    if (i != n || b <= 0 || a < 0)
        return false;
    *value = float(a / b);
    return true;
}

}   // namespace

MediaQueryList MediaQueryList::Parse(std::string_view text)
{
    CssTokenizer tokenizer(text);
    std::vector<CssToken> tokens;
    // The end token is not stored: the other overload takes the token count as the end of the last
    // query.
    for (;;) {
        CssToken t = tokenizer.Next();
        if (t.type == T::EndOfFile)
            break;
        tokens.push_back(t);
    }
    return Parse(tokens.data(), tokens.size());
}

MediaQueryList MediaQueryList::Parse(const CssToken* t, size_t n)
{
    MediaQueryList list;
    size_t begin = 0;
    bool any = false;
    // Nothing but blanks gives a list without queries, which Matches accepts for every viewport.
    // This differs from a list whose queries all failed, which matches none.
    for (size_t i = 0; i < n; i++)
        if (!Blank(t[i]))
            any = true;
    if (!any)
        return list;   // empty: all
    int depth = 0;
    // The loop runs one step past the last token, so the final query is closed by the same code as
    // one ended by a comma; t[i] is read only when i < n.
    for (size_t i = 0; i <= n; i++) {
        if (i < n) {
            T type = t[i].type;
            // A function token already includes its opening parenthesis, so it raises the depth as
            // well. Commas inside brackets then don't split, and an unmatched closing bracket
            // can't take the depth below zero.
            if (type == T::Function || type == T::LeftParen || type == T::LeftBracket || type == T::LeftBrace)
                depth++;
            else if ((type == T::RightParen || type == T::RightBracket || type == T::RightBrace) && depth > 0)
                depth--;
            if (type != T::Comma || depth > 0)
                continue;
        }
        Query q;
        // A failed query is replaced whole, dropping the features it gathered before the error, so
        // these don't make the list size dependent. Its entry stays in the list: without it, a
        // list of one bad query would be empty and match everything.
        if (!ParseQuery(t + begin, i - begin, &q))
            q = Query{false, true, Query::kAll, {}};
        // Records whether the viewport's width or height can change the outcome. Features settled
        // during parsing, such as a bare "(width)" stored as true, don't count.
        for (const Feature& f : q.features)
            if (f.name == Feature::kWidth || f.name == Feature::kHeight || f.name == Feature::kAspect ||
                f.name == Feature::kOrientation)
                list.sizeDependent = true;
        list.queries.push_back(std::move(q));
        begin = i + 1;
    }
    return list;
}

// Fills q from the tokens of one query. On false, q may be partly filled and the caller has to
// discard it.
bool MediaQueryList::ParseQuery(const CssToken* t, size_t n, Query* q)
{
    size_t i = 0;
    auto blanks = [&] {
        while (i < n && Blank(t[i]))
            i++;
    };
    // False at the end of the tokens too, so callers can test for a word without checking i first.
    auto ident = [&](const char* word) {
        return i < n && t[i].type == T::Ident && CssEqualsIgnoringCase(t[i].value, word);
    };
    blanks();
    if (i >= n)
        return false;
    bool needCondition = false;
    if (t[i].type == T::Ident) {
        // "not" may be followed by a media type or directly by a condition, "only" just by a type:
        // "only (hover)" is rejected.
        if (ident("not") || ident("only")) {
            q->negated = ident("not");
            i++;
            blanks();
            if (i < n && t[i].type == T::LeftParen && q->negated) {
                // "not (feature)": the negation of a condition.
                needCondition = true;
            } else if (i >= n || t[i].type != T::Ident) {
                return false;
            }
        }
        if (!needCondition) {
            // An unknown type is no error: it becomes kOther, which matches no medium, so "not" in
            // front of it makes the query hold. The words of the syntax itself can't serve as
            // types.
            if (ident("all"))
                q->type = Query::kAll;
            else if (ident("screen"))
                q->type = Query::kScreen;
            else if (ident("print"))
                q->type = Query::kPrint;
            else if (ident("and") || ident("or") || ident("not") || ident("only") || ident("layer"))
                return false;
            else
                q->type = Query::kOther;
            i++;
            blanks();
            if (i >= n)
                return true;
            if (!ident("and"))
                return false;
            i++;
            blanks();
        }
    }
    // Conditions joined by "and".
    for (;;) {
        // Reached at the start and again after each "and", so "screen and" and "screen and print"
        // both fail here. Joining conditions with "or" fails further down, where "and" is
        // required.
        if (i >= n || t[i].type != T::LeftParen)
            return false;
        size_t begin = ++i;
        int depth = 1;
        // Finds the parenthesis closing this condition, stepping over nested pairs. i stops on it,
        // so the tokens from begin up to i are the inside alone; running out of tokens means it
        // was never closed.
        while (i < n) {
            T type = t[i].type;
            if (type == T::Function || type == T::LeftParen || type == T::LeftBracket)
                depth++;
            else if (type == T::RightParen || type == T::RightBracket)
                if (--depth == 0)
                    break;
            i++;
        }
        if (i >= n)
            return false;
        if (!ParseFeature(t + begin, i - begin, q))
            return false;
        i++;
        blanks();
        if (i >= n)
            return true;
        if (!ident("and"))
            return false;
        i++;
        blanks();
    }
}

// Appends the features of one condition, given without its parentheses. False makes the whole
// query fail, whereas a condition that is understood but doesn't hold is stored as kFalse and
// returns true.
bool MediaQueryList::ParseFeature(const CssToken* t, size_t n, Query* q)
{
    // Trim the blanks around the condition.
    while (n > 0 && Blank(t[n - 1]))
        n--;
    size_t i = 0;
    while (i < n && Blank(t[i]))
        i++;
    t += i;
    n -= i;
    if (n == 0)
        return false;
    Feature f;
    // A nested condition ("((width > 1px))" or "(not (...))") is beyond
    // what pages use here: false, but not an error.
    if (t[0].type == T::LeftParen || t[0].type == T::Function) {
        f.name = Feature::kFalse;
        q->features.push_back(f);
        return true;
    }
    if (t[0].type == T::Ident && n == 1) {
        // A name without a value asks whether the feature is present. These names are settled as
        // true whatever the viewport; an unlisted one becomes false without failing the query.
        static const char* const kTrue[] = {"color", "width", "height", "hover", "pointer", "any-hover",
            "any-pointer", "orientation", "aspect-ratio"};
        f.name = Feature::kFalse;
        for (const char* name : kTrue)
            if (CssEqualsIgnoringCase(t[0].value, name))
                f.name = Feature::kTrue;
        q->features.push_back(f);
        return true;
    }
    if (t[0].type == T::Ident && n >= 2) {
        size_t colon = 1;
        while (colon < n && Blank(t[colon]))
            colon++;
        if (colon < n && t[colon].type == T::Colon) {
            std::string_view name = t[0].value;
            const CssToken* value = t + colon + 1;
            size_t vn = n - colon - 1;
            auto is = [&](const char* s) { return CssEqualsIgnoringCase(name, s); };
            Feature::Op op = Feature::kEq;
            std::string_view base = name;
            // The prefix picks the comparison and the rest names the feature: "min-width: 600px"
            // becomes kMin on width with 600. Names tested through is() instead of baseIs() don't
            // accept a prefix.
            if (name.size() > 4 && CssEqualsIgnoringCase(name.substr(0, 4), "min-")) {
                op = Feature::kMin;
                base = name.substr(4);
            } else if (name.size() > 4 && CssEqualsIgnoringCase(name.substr(0, 4), "max-")) {
                op = Feature::kMax;
                base = name.substr(4);
            }
            auto baseIs = [&](const char* s) { return CssEqualsIgnoringCase(base, s); };
            f.op = op;
            // The device forms are compared with the same viewport sizes as the plain ones.
            if (baseIs("width") || baseIs("device-width") || baseIs("height") || baseIs("device-height")) {
                f.name = baseIs("width") || baseIs("device-width") ? Feature::kWidth : Feature::kHeight;
                if (!QueryLength(value, vn, &f.value, &f.emUnits))
                    return false;
            } else if (baseIs("aspect-ratio") || baseIs("device-aspect-ratio")) {
                f.name = Feature::kAspect;
                if (!Ratio(value, vn, &f.value))
                    return false;
            } else if (is("orientation")) {
                TokenCursor c(value, vn);
                if (c.TakeIdent("landscape"))
                    f.landscape = true;
                else if (!c.TakeIdent("portrait"))
                    return false;
                if (!c.AtEnd())
                    return false;
                f.name = Feature::kOrientation;
            } else {
                // Features of a plain light screen at one device pixel per
                // CSS pixel.
                TokenCursor c(value, vn);
                // These features take a single token, and their truth is settled now instead of in
                // FeatureMatches. Names not listed below leave truth false.
                const CssToken& v = c.Take();
                if (!c.AtEnd())
                    return false;
                bool truth = false;
                auto word = [&](const char* s) { return v.type == T::Ident && CssEqualsIgnoringCase(v.value, s); };
                if (is("prefers-color-scheme"))
                    truth = word("light");
                else if (is("prefers-reduced-motion") || is("prefers-reduced-transparency") ||
                    is("prefers-contrast"))
                    truth = word("no-preference");
                else if (is("hover") || is("any-hover"))
                    truth = word("hover");
                else if (is("pointer") || is("any-pointer"))
                    truth = word("fine");
                else if (baseIs("resolution"))
                    truth = v.type == T::Dimension && op != Feature::kMin ? true : v.number <= 1;
                else if (baseIs("-webkit-device-pixel-ratio") || baseIs("device-pixel-ratio"))
                    truth = v.type == T::Number && (op == Feature::kMax ? v.number >= 1 : v.number <= 1);
                else if (baseIs("color"))
                    truth = v.type == T::Number && (op == Feature::kMax ? v.number >= 8 : v.number <= 8);
                f.name = truth ? Feature::kTrue : Feature::kFalse;
            }
            q->features.push_back(f);
            return true;
        }
    }
    // The range forms: "width < 600px", "600px <= width", "400px < width <= 700px".
    size_t nameAt = n;
    // The last width or height found is taken as the name. In "width < height" the first word then
    // stands where a length is needed, and the condition fails.
    for (size_t j = 0; j < n; j++)
        if (t[j].type == T::Ident && (CssEqualsIgnoringCase(t[j].value, "width") ||
                                         CssEqualsIgnoringCase(t[j].value, "height")))
            nameAt = j;
    if (nameAt == n)
        return false;
    bool width = CssEqualsIgnoringCase(t[nameAt].value, "width");
    // Reads an operator at j (skipping blanks), returning its length in
    // tokens, 0 when none.
    auto readOp = [&](size_t j, size_t end, char* kind, bool* orEqual) -> size_t {
        // Success returns the index just past the operator, ready to use as the start of what
        // follows. That is at least 1, so 0 is free to mean that no operator was found.
        while (j < end && Blank(t[j]))
            j++;
        if (j >= end || t[j].type != T::Delim)
            return 0;
        uint32_t d = t[j].delim;
        if (d != '<' && d != '>' && d != '=')
            return 0;
        *kind = char(d);
        *orEqual = d == '=';
        // The two signs of "<=" or ">=" must be adjacent tokens. With a blank between them, the
        // "=" is left over and ends up in the value, which then fails to parse.
        if (d != '=' && j + 1 < end && t[j + 1].IsDelim('=')) {
            *orEqual = true;
            return j + 2;
        }
        return j + 1;
    };
    // Appends one comparison with the name on the left. "600px <= width" is turned round to "width
    // >= 600px", giving kMin with 600; without the equals sign it would be kMinOpen.
    auto add = [&](char kind, bool orEqual, bool valueFirst, const CssToken* vt, size_t vn) {
        Feature g;
        g.name = width ? Feature::kWidth : Feature::kHeight;
        if (!QueryLength(vt, vn, &g.value, &g.emUnits))
            return false;
        // Written "value < name", the feature is more than the value.
        if (valueFirst)
            kind = kind == '<' ? '>' : kind == '>' ? '<' : kind;
        g.op = kind == '=' ? Feature::kEq
            : kind == '>'  ? (orEqual ? Feature::kMin : Feature::kMinOpen)
                           : (orEqual ? Feature::kMax : Feature::kMaxOpen);
        q->features.push_back(g);
        return true;
    };
    char kind;
    bool orEqual;
    if (nameAt == 0) {
        size_t after = readOp(1, n, &kind, &orEqual);
        return after != 0 && add(kind, orEqual, false, t + after, n - after);
    }
    // A value before the name: find the operator just before it.
    size_t opEnd = nameAt;
    while (opEnd > 0 && Blank(t[opEnd - 1]))
        opEnd--;
    size_t opStart = opEnd;
    // Steps back over the signs touching the name's side. readOp must then consume exactly these,
    // which rejects runs such as "<>".
    while (opStart > 0 && t[opStart - 1].type == T::Delim)
        opStart--;
    if (opStart == opEnd || readOp(opStart, opEnd, &kind, &orEqual) != opEnd)
        return false;
    if (!add(kind, orEqual, true, t, opStart))
        return false;
    // With nothing after the name, the condition was the one-sided form and is complete.
    if (nameAt + 1 >= n)
        return true;
    char kind2;
    bool orEqual2;
    size_t after = readOp(nameAt + 1, n, &kind2, &orEqual2);
    // Both operators must point the same way, though one may include equality. "400px < width <=
    // 700px" gives kMinOpen 400 and kMax 700, while "400px < width > 700px" fails. The first
    // comparison is already in q by then, which is harmless because Parse discards a failed query.
    if (after == 0 || (kind2 == '=') || (kind2 != kind))
        return false;
    return add(kind2, orEqual2, false, t + after, n - after);
}

bool MediaQueryList::FeatureMatches(const Feature& f, const Viewport& v)
{
    float actual;
    switch (f.name) {
    case Feature::kTrue:
        return true;
    case Feature::kFalse:
        return false;
    case Feature::kOrientation:
        // A square viewport counts as portrait, as its width is not greater than its height.
        return f.landscape == (v.width > v.height);
    case Feature::kWidth:
        actual = v.width;
        break;
    case Feature::kHeight:
        actual = v.height;
        break;
    case Feature::kAspect:
        // A viewport without height gets the ratio 0, avoiding a division by zero.
        actual = v.height > 0 ? v.width / v.height : 0;
        break;
    default:
        return false;
    }
    // Ems are resolved only here, so one parsed list serves any font size: 40em at a font size of
    // 16 compares as 640 pixels.
    float value = f.emUnits ? f.value * v.fontSize : f.value;
    switch (f.op) {
    case Feature::kEq:
        // Equality allows a small difference, as ratios and scaled ems are rounded floats; the
        // ordered comparisons are exact.
        return std::fabs(actual - value) < 0.01f;
    case Feature::kMin:
        return actual >= value;
    case Feature::kMax:
        return actual <= value;
    case Feature::kMinOpen:
        return actual > value;
    case Feature::kMaxOpen:
        return actual < value;
    }
    return false;
}

bool MediaQueryList::Matches(const Viewport& v) const
{
    if (queries.empty())
        return true;
    for (const Query& q : queries) {
        // Skipped before type and negation are looked at, so a bad query neither matches nor stops
        // a later one from matching.
        if (q.invalid)
            continue;
        bool match = q.type == Query::kAll || (q.type == Query::kScreen && v.medium == Viewport::kScreen) ||
            (q.type == Query::kPrint && v.medium == Viewport::kPrint);
        for (const Feature& f : q.features)
            match = match && FeatureMatches(f, v);
        // Negation covers type and features together: "not screen and (min-width: 600px)" holds on
        // a 500 pixel wide screen, because the part after "not" is false there.
        if (match != q.negated)
            return true;
    }
    return false;
}
