/*
 * Table tests for reading style sheets, style attributes and @supports conditions. Sheet cases go
 * through DumpText, which parses the text and lets Dump flatten the result into one string to
 * compare. That string holds selector counts, property names and importance but no values, so a
 * wrong value goes unseen here. The other two tests skip sheets: one fills a DeclarationBlock
 * straight from text, the other tokenizes a condition itself and passes the tokens on.
 */
#include "Engine/Style/DeclarationBlock.h"
#include "Engine/Style/StyleSheet.h"
#include "Engine/Style/SupportsCondition.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A sheet as "selectors{properties}" per rule, "!" after important ones;
// imports as "@import(url)".
std::string Dump(const StyleSheet& sheet)
{
    std::string out;
    // Imports are written before the rules, so the dump does not show where in the text they
    // stood.
    for (size_t i = 0; i < sheet.ImportCount(); i++)
        out += "@import(" + sheet.ImportUrl(i) + ") ";
    // A rule with no declarations would print as "1{}". No expected string has one, so the parser
    // has to leave such rules out of the sheet.
    for (const StyleRule& r : sheet.rules) {
        out += std::to_string(r.selectors.size()) + "{";
        bool first = true;
        std::string last;
        for (const Declaration& d : r.block.decls) {
            // Custom properties share one PropertyId, so their name is looked up in the block's
            // own strings. Without that, --x and --y would be indistinguishable and collapse into
            // one entry below.
            std::string name = d.id == PropertyId::Custom ? std::string(r.block.String(d.value.index)) : PropertyName(d.id);
            // Longhands of one shorthand show as the shorthand's first.
            if (name.compare(0, 7, "margin-") == 0)
                name = "margin";
            // Only neighbours with the same name collapse: "margin: 0" prints one margin, but
            // margin, color, margin would print all three. The "!" comes from the first of a run.
            if (name == last)
                continue;
            last = name;
            if (!first)
                out += ",";
            out += name + (d.important ? "!" : "");
            first = false;
        }
        out += "} ";
    }
    // Drops the blank after the last entry. An empty sheet has none, and pop_back on an empty
    // string is undefined.
    if (!out.empty())
        out.pop_back();
    return out;
}

std::string DumpText(const char* css)
{
    // The parsed sheet is a temporary that dies with this statement, which is why Dump returns a
    // string of its own.
    return Dump(*StyleSheet::Parse(css, StyleOrigin::Author));
}

}   // namespace

// What survives of a sheet, by the recovery rules of CSS Syntax Level 3.
TEST(CssParserTest, ErrorsDropOnlyWhatTheSyntaxSays)
{
    // Several cases turn on where skipping stops. After a stray "}" the bad prelude runs through
    // q's block, so q is lost and r survives. A ";" inside braces or parentheses does not end a
    // declaration. An at-rule inside a block ends with its own braces, so background-color after
    // it is kept, while ".x { color: red } color: blue" is one bad declaration up to the closing
    // brace. Blocks left open at the end of the text keep what was read.
    const struct {
        const char* css;
        const char* rules;
    } kCases[] = {
        {"p { color: red; ; ; background-color: blue }", "1{color,background-color}"},
        {"p { foo: bar; color: red }", "1{color}"},
        {"p { color red; background-color: blue }", "1{background-color}"},
        {"p { color: red; } } q { color: blue } r { color: green }", "1{color} 1{color}"},
        {"p { color: red", "1{color}"},
        {"p { color: red; margin: 0", "1{color,margin}"},
        {"p { color: {;} red; x: y } q {color:blue}", "1{color}"},
        {"p { color: (;) red; margin: 0 } q {color:blue}", "1{margin} 1{color}"},
        {"p[ { color: red } q { color: blue }", ""},
        {"p( { color: red } q { color: blue } ) r { color: green } s { color: red }", "1{color}"},
        {"@foo bar; q{color:blue}", "1{color}"},
        {"@foo { p {color:red} } q{color:blue}", "1{color}"},
        {"@foo bar { p {color:red} ; q{color:blue}", ""},
        {"p { color: red } <!-- q { color: blue } -->", "1{color} 1{color}"},
        {"p,, q { color: red } r { color: blue }", "1{color}"},
        {"p, q, r { color: red }", "3{color}"},
        {"p:foo { color: red } q { color: blue }", "1{color}"},
        {"p { color: red !important; margin: 0 ! IMPORTANT }", "1{color!,margin!}"},
        {"p { color: red !imp; margin: 0 }", "1{margin}"},
        {"p { color: red; @media print { x: y } background-color: blue }", "1{color,background-color}"},
        {"p { margin: 1px; .x { color: red } color: blue } q { color: red }", "1{margin} 1{color}"},
        {"@media screen { p { color: red } q { color: blue }", "1{color} 1{color}"},
        {"@media screen { p { color: red } } } q { color: blue }", "1{color}"},
        {"@media screen { p ) { color: red } } q { color: blue }", "1{color}"},
        {"@charset \"utf-8\"; p { color: red }", "1{color}"},
        {"@import url(a.css); @import 'b.css' print; p { color: red } @import 'c.css';",
            "@import(a.css) @import(b.css) 1{color}"},
        {"p { --x: {a;b}; --y: ; --Z: 1 !important }", "1{--x,--y,--Z!}"},
        {"p { color: \"unclosed\n ; background-color: blue }", "1{background-color}"},
        {"p { background-image: url(a b); color: red }", "1{color}"},
        {"/* p { color: red } */ q { color: blue } /* unclosed", "1{color}"},
        {"\\70 { color: red } .\\31 a { color: red }", "1{color} 1{color}"},
        {"@supports (display: grid) { p { color: red } } q { color: blue }", "1{color} 1{color}"},
        {"@supports (display: nonsense) { p { color: red } } q { color: blue }", "1{color}"},
        {"@font-face { font-family: x; src: url(a) } @keyframes k { from { color: red } } q { color: blue }",
            "1{color}"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.css);
        // The left side is a std::string, so this compares text, not pointers.
        EXPECT_EQ(DumpText(c.css), c.rules);
    }
}

TEST(CssParserTest, StyleAttributeIsADeclarationList)
{
    // An attribute has no enclosing braces, so "}" is just a bad token: "color: red; } ;
    // margin-left: 0" loses only the piece up to the next ";" and still gives 2. A whole rule
    // reads as one malformed declaration and gives 0.
    const struct {
        const char* text;
        size_t decls;
    } kCases[] = {
        {"color: red; margin-left: 0", 2},
        {"color: red; } ; margin-left: 0", 2},
        {"color: red; { margin-left: 0 } ; font-style: italic", 2},
        {"p { color: red }", 0},
        {"color: red; width", 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        DeclarationBlock block;
        block.ParseList(c.text);
        EXPECT_EQ(block.decls.size(), c.decls);
    }
}

TEST(CssParserTest, SupportsConditions)
{
    // A condition that cannot be understood is false, not an error, so "future-function(x) or
    // (color: red)" still holds through its second half. Mixing "and" with "or" at one level is
    // false even though its first two parts hold. The last case is false in spite of a supported
    // declaration inside, which pins a limit on nesting.
    const struct {
        const char* prelude;
        bool holds;
    } kCases[] = {
        {"(display: flex)", true},
        {"(display:flex !important)", true},
        {"(display: nonsense)", false},
        {"(no-such-property: 1)", false},
        {"(--custom: anything at all)", true},
        {"not (display: nonsense)", true},
        {"(display: flex) and (color: red)", true},
        {"(display: flex) and (color: 12)", false},
        {"(color: 12) or ((margin: 0) and (padding: 0))", true},
        {"(display: flex) and (color: red) or (x: y)", false},
        {"selector(a > b:hover)", true},
        {"selector(a:nonsense)", false},
        {"future-function(x) or (color: red)", true},
        {"display: flex", false},
        {"(((((((((((((((((((((((color: red)))))))))))))))))))))))", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.prelude);
        CssTokenizer tok(c.prelude);
        std::vector<CssToken> tokens;
        for (CssToken t = tok.Next(); t.type != CssTokenType::EndOfFile; t = tok.Next())
            tokens.push_back(t);
        // tok has to live until here, because Holds is given its source text along with the
        // tokens. The end-of-file token is not among them; the length marks the end.
        EXPECT_EQ(SupportsCondition::Holds(tokens.data(), tokens.size(), tok.Source()), c.holds);
    }
}
