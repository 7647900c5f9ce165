/*
 * Evaluates an @supports condition by recursive descent over a token array that it does not own.
 * Condition reads operands joined by "not", "and" or "or"; InParens judges one operand and moves
 * the shared index i past it, starting a new Reader when the operand is itself a condition. The
 * result and the syntax check travel apart: the return value says whether the condition is true,
 * ok whether it could be read, and Holds needs both.
 */
#include "Engine/Style/SupportsCondition.h"

#include "Engine/Style/DeclarationBlock.h"
#include "Engine/Style/Selector.h"

#include <vector>

namespace {

using T = CssTokenType;

class Reader {
public:
    Reader(const CssToken* t, std::string_view source) : t(t), source(source) {}

    // A whole condition up to end; ok is cleared on a syntax error.
    bool Condition(size_t end, int depth)
    {
        Blanks(end);
        if (depth > SupportsCondition::kMaxDepth) {
            ok = false;
            return false;
        }
        if (Ident(end, "not")) {
            i++;
            Blanks(end);
            bool v = InParens(end, depth);
            Blanks(end);
            if (i != end)
                ok = false;
            return !v;
        }
        bool v = InParens(end, depth);
        Blanks(end);
        if (i == end)
            return v;
        bool isAnd = Ident(end, "and");
        if (!isAnd && !Ident(end, "or")) {
            ok = false;
            return false;
        }
        // The first joining word fixes the one that must follow each later operand. "(a) and (b)
        // or (c)" therefore clears ok at "or"; mixing the two takes inner parentheses.
        const char* word = isAnd ? "and" : "or";
        while (i < end) {
            if (!Ident(end, word)) {
                ok = false;
                return false;
            }
            i++;
            Blanks(end);
            // Read into w before combining: calling InParens to the right of && or || would skip
            // it once v settles the result, leaving i in front of an unread operand.
            bool w = InParens(end, depth);
            v = isAnd ? v && w : v || w;
            Blanks(end);
        }
        return v;
    }

    bool ok = true;

private:
    bool Ident(size_t end, const char* word) const
    {
        return i < end && t[i].type == T::Ident && CssEqualsIgnoringCase(t[i].value, word);
    }
    void Blanks(size_t end)
    {
        while (i < end && t[i].type == T::Whitespace)
            i++;
    }
    // The index of the token closing the block opened just before from.
    size_t Closing(size_t from, size_t end) const
    {
        // Starts at one because the opening token lies before from. Brackets of all kinds share
        // one count, and a block left open runs to end.
        int open = 1;
        for (size_t j = from; j < end; j++) {
            T type = t[j].type;
            if (type == T::Function || type == T::LeftParen || type == T::LeftBracket || type == T::LeftBrace)
                open++;
            else if ((type == T::RightParen || type == T::RightBracket || type == T::RightBrace) && --open == 0)
                return j;
        }
        return end;
    }

    bool InParens(size_t end, int depth)
    {
        if (i >= end) {
            ok = false;
            return false;
        }
        const CssToken& open = t[i];
        size_t inner = i + 1;
        size_t close = Closing(inner, end);
        // Moves past the whole operand before judging it, so the early returns below that leave ok
        // set still let the caller go on with the next "and" or "or".
        i = close < end ? close + 1 : end;
        if (open.type == T::Function) {
            if (!CssEqualsIgnoringCase(open.value, "selector"))
                return false;   // other functions: false, not an error
            size_t a = inner, b = close;
            while (a < b && t[a].type == T::Whitespace)
                a++;
            while (b > a && t[b - 1].type == T::Whitespace)
                b--;
            std::vector<Selector> list;
            // The list must hold exactly one selector: "selector(a, b)" is false even when both
            // parse.
            return a < b && ParseSelectorList(t + a, b - a, &list) && list.size() == 1;
        }
        if (open.type != T::LeftParen) {
            ok = false;
            return false;
        }
        // A nested condition, or a declaration.
        size_t a = inner;
        while (a < close && t[a].type == T::Whitespace)
            a++;
        if (a < close && (t[a].type == T::LeftParen || t[a].type == T::Function ||
                             (t[a].type == T::Ident && CssEqualsIgnoringCase(t[a].value, "not")))) {
            // A separate Reader keeps its own ok, so a syntax error inside makes only this operand
            // false and the outer condition is still read. It shares the token array, which is why
            // inner and close serve it as indices unchanged.
            Reader nested(t, source);
            nested.i = inner;
            bool v = nested.Condition(close, depth + 1);
            if (!nested.ok)
                return false;
            return v;
        }
        if (a >= close || t[a].type != T::Ident)
            return false;
        size_t colon = a + 1;
        while (colon < close && t[colon].type == T::Whitespace)
            colon++;
        if (colon >= close || t[colon].type != T::Colon)
            return false;
        size_t v = colon + 1, w = close;
        while (w > v && t[w - 1].type == T::Whitespace)
            w--;
        // "!important" is allowed and changes nothing.
        if (w > v && t[w - 1].type == T::Ident && CssEqualsIgnoringCase(t[w - 1].value, "important")) {
            // Looks back over blanks for the "!", so "! important" is cut as well. Without one,
            // "important" stays part of the value.
            size_t bang = w - 1;
            while (bang > v && t[bang - 1].type == T::Whitespace)
                bang--;
            if (bang > v && t[bang - 1].IsDelim('!'))
                w = bang - 1;
        }
        DeclarationBlock block;
        // The block is a throwaway: only whether it accepts the declaration matters.
        return block.AddTokens(t[a].value, t + v, w - v, false, source);
    }

    const CssToken* t;
    std::string_view source;

public:
    size_t i = 0;
};

}   // namespace

bool SupportsCondition::Holds(const CssToken* tokens, size_t n, std::string_view source)
{
    Reader reader(tokens, source);
    bool v = reader.Condition(n, 0);
    // A failed read can still return true: for a lone "not", InParens clears ok and returns false,
    // which Condition negates.
    return reader.ok && v;
}
