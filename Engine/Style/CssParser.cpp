/*
 * Builds a sheet's rules, groups and imports, or a single declaration block, in one forward pass
 * with one token of lookahead. RuleList looks at the next token and hands over to AtRule or
 * QualifiedRule; AtRule calls RuleList again for the body of a group it keeps, and QualifiedRule
 * passes its body to DeclarationList. Token runs are gathered in two shared collectors, prelude
 * and value, so a run has to be used up before the next one of its kind is collected. Bad input is
 * skipped to the next point where parsing can resume, and no error is reported.
 */
#include "Engine/Style/CssParser.h"

#include "Engine/Style/CssTokenizer.h"
#include "Engine/Style/DeclarationBlock.h"
#include "Engine/Style/StyleSheet.h"
#include "Engine/Style/SupportsCondition.h"

#include <vector>

namespace {

using T = CssTokenType;

// A Function token already contains its "(", so it opens a block just as a bare parenthesis does.
bool Opens(T t)
{
    return t == T::Function || t == T::LeftParen || t == T::LeftBracket || t == T::LeftBrace;
}

// Functions and "(" share the last case; meant for types that Opens accepts.
T CloserOf(T t)
{
    return t == T::LeftBracket ? T::RightBracket : t == T::LeftBrace ? T::RightBrace : T::RightParen;
}

// A run of component values being collected: tokens plus the closers of
// the blocks open in it.
struct Collector {
    std::vector<CssToken> tokens;
    // Closers still awaited, the innermost last.
    std::vector<T> open;
    // Set once a token did not fit: tokens is then incomplete and the run must be dropped.
    bool overflow = false;

    void Clear()
    {
        tokens.clear();
        open.clear();
        overflow = false;
    }
    // Adds t, tracking blocks.
    void Add(const CssToken& t)
    {
        // A closer that does not match the innermost open block closes nothing: in "( ] )" the "]"
        // is an ordinary token and the ")" ends the block.
        if (Opens(t.type))
            open.push_back(CloserOf(t.type));
        else if (!open.empty() && t.type == open.back())
            open.pop_back();
        // Blocks are tracked even past the limit, so the end of an overlong run is still found and
        // parsing resumes after it.
        if (tokens.size() < CssParser::kMaxComponentTokens)
            tokens.push_back(t);
        else
            overflow = true;
    }
    // Terminators count only here: the ";" in "(a;b)" does not end a declaration.
    bool AtTop() const { return open.empty(); }
};

// The state of one parse. sheet may be null when only DeclarationList is called, as that path
// never touches it.
class StreamParser {
public:
    StreamParser(std::string_view text, StyleSheet* sheet) : tokenizer(text), sheet(sheet) {}

    // Depth 0, and media -1 for rules that are in no group.
    void Sheet() { RuleList(true, 0, -1); }

    // A declaration list, inBlock: ended by "}" (a rule's block), else by
    // the end only (a STYLE attribute).
    void DeclarationList(DeclarationBlock& block, bool inBlock)
    {
        for (;;) {
            CssToken t = Next();
            switch (t.type) {
            case T::EndOfFile:
                return;
            case T::RightBrace:
                if (inBlock)
                    return;
                // In a STYLE attribute a "}" closes nothing, so it is dropped as the start of a
                // bad declaration.
                SkipDeclaration(inBlock);
                break;
            case T::Whitespace:
            case T::Semicolon:
                break;
            case T::AtKeyword:
                // No at-rule is valid among declarations.
                AtRulePrelude(inBlock);
                // The prelude may also have stopped at the "}" of the enclosing block; that one
                // stays unread, and the loop ends the list on it.
                if (Peek().type == T::LeftBrace) {
                    Next();
                    SkipBlock();
                } else if (Peek().type == T::Semicolon) {
                    Next();
                }
                break;
            case T::Ident: {
                // A view into the tokenizer's memory, not into t, so it stays good while the value
                // is read.
                std::string_view name = t.value;
                value.Clear();
                for (;;) {
                    const CssToken& p = Peek();
                    if (p.type == T::EndOfFile)
                        break;
                    // The terminator is left for the outer loop, which skips a ";" and returns on
                    // a "}".
                    if (value.AtTop() && (p.type == T::Semicolon || (inBlock && p.type == T::RightBrace)))
                        break;
                    value.Add(Next());
                }
                Declaration(name, block);
                break;
            }
            default:
                // The offending token is already taken; in "*zoom: 1; color: red" the "*" leads
                // here, all up to the ";" is dropped and color is still read.
                SkipDeclaration(inBlock);
                break;
            }
        }
    }

private:
    CssToken Next()
    {
        // A token seen by Peek has already left the tokenizer, so it must be handed out first.
        if (havePeek) {
            havePeek = false;
            return peeked;
        }
        return tokenizer.Next();
    }

    // The reference is to the one lookahead slot, which the first Peek after a Next overwrites.
    const CssToken& Peek()
    {
        if (!havePeek) {
            peeked = tokenizer.Next();
            havePeek = true;
        }
        return peeked;
    }

    // After a "{": skips to its "}" (or the end).
    void SkipBlock()
    {
        // A stack of closers in place of recursion, so deeply nested input cannot exhaust the call
        // stack.
        std::vector<T>& open = skipStack;
        open.clear();
        open.push_back(T::RightBrace);
        while (!open.empty()) {
            CssToken t = Next();
            if (t.type == T::EndOfFile)
                return;
            if (Opens(t.type))
                open.push_back(CloserOf(t.type));
            else if (t.type == open.back())
                open.pop_back();
        }
    }

    // A bad declaration: component values to the next ";" or the end of
    // the block.
    void SkipDeclaration(bool inBlock)
    {
        // Borrows the block stack of value, which is free here: Declaration has finished with any
        // earlier run.
        Collector& c = value;
        c.Clear();
        for (;;) {
            const CssToken& p = Peek();
            if (p.type == T::EndOfFile)
                return;
            if (c.AtTop() && (p.type == T::Semicolon || (inBlock && p.type == T::RightBrace)))
                return;
            CssToken t = Next();
            // Only nesting matters here: keep no tokens.
            if (Opens(t.type))
                c.open.push_back(CloserOf(t.type));
            else if (!c.open.empty() && t.type == c.open.back())
                c.open.pop_back();
        }
    }

    // Splits the run after the name into ":", value and "!important". For "color: red !important"
    // the run has 6 tokens: i becomes 1, end drops from 6 to 4, and the block gets tokens 1 to 3,
    // "red" with a blank on each side.
    void Declaration(std::string_view name, DeclarationBlock& block)
    {
        // A cut-off run could read as a different, valid value, so nothing of it is used.
        if (value.overflow)
            return;
        const std::vector<CssToken>& v = value.tokens;
        size_t i = 0;
        while (i < v.size() && v[i].type == T::Whitespace)
            i++;
        if (i >= v.size() || v[i].type != T::Colon)
            return;
        i++;
        size_t end = v.size();
        while (end > i && v[end - 1].type == T::Whitespace)
            end--;
        bool important = false;
        if (end > i && v[end - 1].type == T::Ident && CssEqualsIgnoringCase(v[end - 1].value, "important")) {
            size_t bang = end - 1;
            // Blanks may stand between the "!" and the word. Without a "!" the word stays part of
            // the value.
            while (bang > i && v[bang - 1].type == T::Whitespace)
                bang--;
            if (bang > i && v[bang - 1].IsDelim('!')) {
                important = true;
                end = bang - 1;
            }
        }
        block.AddTokens(name, v.data() + i, end - i, important, tokenizer.Source());
    }

    // Collects an at-rule's prelude into prelude, up to (not taking) its
    // ";", its "{", the end, or (nested) the "}" of the enclosing block.
    void AtRulePrelude(bool nested)
    {
        prelude.Clear();
        for (;;) {
            const CssToken& p = Peek();
            if (p.type == T::EndOfFile)
                return;
            if (prelude.AtTop() &&
                (p.type == T::Semicolon || p.type == T::LeftBrace || (nested && p.type == T::RightBrace)))
                return;
            prelude.Add(Next());
        }
    }

    // Reads rules until the end or, in a group, through its "}". depth counts the groups around
    // this list; media is the innermost one's index in sheet->media, or -1.
    void RuleList(bool top, int depth, int32_t media)
    {
        for (;;) {
            // Only looked at, because AtRule and QualifiedRule expect to read their first token
            // themselves.
            const CssToken& t = Peek();
            switch (t.type) {
            case T::EndOfFile:
                return;
            case T::Whitespace:
                Next();
                break;
            case T::CDO:
            case T::CDC:
                // At the top level "<!--" and "-->" are skipped as if blank; inside a group they
                // become part of a rule's prelude.
                if (top) {
                    Next();
                    break;
                }
                QualifiedRule(top, media);
                break;
            case T::RightBrace:
                if (!top) {
                    Next();
                    return;
                }
                // With no block to close, the "}" joins the prelude of the rule that follows,
                // which also guarantees progress.
                QualifiedRule(top, media);
                break;
            case T::AtKeyword:
                AtRule(top, depth, media);
                break;
            default:
                QualifiedRule(top, media);
                break;
            }
        }
    }

    void AtRule(bool top, int depth, int32_t media)
    {
        CssToken at = Next();
        std::string_view name = at.value;
        AtRulePrelude(!top);
        const CssToken& end = Peek();
        // Copied now, since end refers to the lookahead slot that later reads overwrite.
        bool block = end.type == T::LeftBrace;
        if (end.type == T::Semicolon || block)
            Next();
        auto is = [&](const char* n) { return CssEqualsIgnoringCase(name, n); };
        if (is("charset") && !block)
            return;
        if (is("import") && !block) {
            if (top && !rulesSeen && !prelude.overflow)
                Import();
            return;
        }
        if (is("namespace") && !block)
            return;
        if (is("layer") && !block)
            return;   // the order statement
        // Ends the part of the sheet where imports count; even an unknown at-rule without a block
        // does so.
        rulesSeen = true;
        if (!block)
            return;
        // @layer blocks hold ordinary rules; their layer order is not kept.
        // @supports blocks whose condition fails are skipped.
        bool supported = is("supports") && !prelude.overflow &&
            SupportsCondition::Holds(prelude.tokens.data(), prelude.tokens.size(), tokenizer.Source());
        // The outermost group is at depth 0, so 16 nested groups are kept and a seventeenth is
        // skipped with its contents.
        if ((is("media") || is("layer") || supported) && depth < CssParser::kMaxGroupDepth && !prelude.overflow) {
            StyleSheet::MediaGroup group;
            if (is("media")) {
                // The prelude has to be parsed before RuleList runs, as the rules inside reuse the
                // collector.
                group.list = MediaQueryList::Parse(prelude.tokens.data(), prelude.tokens.size());
                if (group.list.DependsOnSize())
                    sheet->mediaDependsOnSize = true;
            }
            // Groups link to their parent by index, which stays valid when the vector grows.
            group.parent = media;
            sheet->media.push_back(std::move(group));
            RuleList(false, depth + 1, int32_t(sheet->media.size() - 1));
            return;
        }
        // Reached by unknown at-rules, failed conditions, overlong preludes and groups nested too
        // deep.
        SkipBlock();
    }

    // Takes the URL, then parses the rest of the prelude as media queries. A prelude that does not
    // start with a URL adds nothing.
    void Import()
    {
        const std::vector<CssToken>& p = prelude.tokens;
        size_t i = 0;
        while (i < p.size() && p[i].type == T::Whitespace)
            i++;
        if (i >= p.size())
            return;
        // Gets its own copy of the URL, since token values view memory that goes away with the
        // parser.
        StyleSheet::Import import;
        if (p[i].type == T::Url || p[i].type == T::String) {
            import.url = std::string(p[i].value);
            i++;
        } else if (p[i].type == T::Function && CssEqualsIgnoringCase(p[i].value, "url")) {
            // Only a quoted URL arrives as a function: url("a.css") is Function, String,
            // RightParen, while url(a.css) is a single Url token.
            size_t j = i + 1;
            while (j < p.size() && p[j].type == T::Whitespace)
                j++;
            if (j >= p.size() || p[j].type != T::String)
                return;
            import.url = std::string(p[j].value);
            j++;
            while (j < p.size() && p[j].type == T::Whitespace)
                j++;
            if (j >= p.size() || p[j].type != T::RightParen)
                return;
            i = j + 1;
        } else {
            return;
        }
        import.media = MediaQueryList::Parse(p.data() + i, p.size() - i);
        if (import.media.DependsOnSize())
            sheet->mediaDependsOnSize = true;
        sheet->imports.push_back(std::move(import));
    }

    void QualifiedRule(bool top, int32_t media)
    {
        prelude.Clear();
        for (;;) {
            const CssToken& p = Peek();
            if (p.type == T::EndOfFile)
                return;   // no block: dropped
            if (prelude.AtTop() && p.type == T::LeftBrace) {
                Next();
                break;
            }
            // The "}" stays unread so that RuleList can end the group with it.
            if (!top && prelude.AtTop() && p.type == T::RightBrace)
                return;   // the enclosing block ends: dropped
            prelude.Add(Next());
        }
        rulesSeen = true;
        StyleRule rule;
        // One bad selector list drops the whole rule. The "{" is already taken, as SkipBlock
        // requires.
        if (prelude.overflow || !ParseSelectorList(prelude.tokens.data(), prelude.tokens.size(), &rule.selectors)) {
            SkipBlock();
            return;
        }
        DeclarationList(rule.block, true);
        // A rule left with no declarations is not stored.
        if (rule.block.Empty())
            return;
        rule.media = media;
        sheet->rules.push_back(std::move(rule));
    }

    CssTokenizer tokenizer;
    StyleSheet* sheet;   // not owned
    CssToken peeked;
    bool havePeek = false;
    bool rulesSeen = false;
    Collector prelude;
    Collector value;
    std::vector<T> skipStack;
};

}   // namespace

void CssParser::ParseSheet(std::string_view text, StyleSheet& sheet)
{
    StreamParser parser(text, &sheet);
    parser.Sheet();
}

void CssParser::ParseDeclarationList(std::string_view text, DeclarationBlock& block)
{
    StreamParser parser(text, nullptr);
    parser.DeclarationList(block, false);
}
