/*
 * Checks how CSS text is cut into tokens and how the source is normalized before that. Dump runs
 * the tokenizer to the end of the input and writes each token as a short word, so a table row can
 * give its whole expected sequence as one string. The last test looks at the stored source text
 * instead of at tokens.
 */
#include "Engine/Style/CssTokenizer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Tokens as short text: "ident(foo) ws colon number(1) ...".
std::string Dump(const char* css)
{
    CssTokenizer tok(css);
    std::string out;
    for (CssToken t = tok.Next(); t.type != CssTokenType::EndOfFile; t = tok.Next()) {
        // Blanks in the output only separate entries; whitespace in the CSS shows as "ws".
        if (!out.empty())
            out += ' ';
        switch (t.type) {
        case CssTokenType::Ident: out += "ident(" + std::string(t.value) + ")"; break;
        case CssTokenType::Function: out += "fn(" + std::string(t.value) + ")"; break;
        case CssTokenType::AtKeyword: out += "at(" + std::string(t.value) + ")"; break;
        // Shows whether the text after "#" could be an identifier: "#-a" is an id, "#1x" only a
        // hash.
        case CssTokenType::Hash: out += std::string(t.hashIsId ? "id" : "hash") + "(" + std::string(t.value) + ")"; break;
        case CssTokenType::String: out += "str(" + std::string(t.value) + ")"; break;
        case CssTokenType::BadString: out += "badstr"; break;
        case CssTokenType::Url: out += "url(" + std::string(t.value) + ")"; break;
        case CssTokenType::BadUrl: out += "badurl"; break;
        case CssTokenType::Delim: out += "delim(" + std::string(1, char(t.delim)) + ")"; break;
        // to_string prints six decimals and the cut keeps six characters in all, sign and point
        // included: 3.5 gives "3.5000", -50 gives "-50.00". The "i" tells 12 from a number written
        // with a fraction or exponent.
        case CssTokenType::Number: out += "num(" + std::to_string(t.number).substr(0, 6) + (t.isInteger ? "i" : "") + ")"; break;
        case CssTokenType::Percentage: out += "pct(" + std::to_string(int(t.number)) + ")"; break;
        case CssTokenType::Dimension: out += "dim(" + std::to_string(t.number).substr(0, 6) + "," + std::string(t.value) + ")"; break;
        case CssTokenType::Whitespace: out += "ws"; break;
        case CssTokenType::CDO: out += "cdo"; break;
        case CssTokenType::CDC: out += "cdc"; break;
        case CssTokenType::Colon: out += ":"; break;
        case CssTokenType::Semicolon: out += ";"; break;
        case CssTokenType::Comma: out += ","; break;
        case CssTokenType::LeftBracket: out += "["; break;
        case CssTokenType::RightBracket: out += "]"; break;
        case CssTokenType::LeftParen: out += "("; break;
        case CssTokenType::RightParen: out += ")"; break;
        case CssTokenType::LeftBrace: out += "{"; break;
        case CssTokenType::RightBrace: out += "}"; break;
        // The loop stops before this type gets here; the case only completes the switch.
        case CssTokenType::EndOfFile: break;
        }
    }
    return out;
}

}   // namespace

TEST(CssTokenizerTest, TokensAsTheSyntaxCutsThem)
{
    // Comments leave no token behind. "4e" has no digits after the e, so the e becomes a unit. A
    // raw line end breaks off a string: it is then read as whitespace, and the final quote opens a
    // new string that is empty at the end of the input. url( with a quoted argument is a function,
    // with a bare one a single token. The blank after "\41" belongs to the escape, so BC joins on
    // to make ABC, and an escape beyond the last code point turns into U+FFFD.
    const struct {
        const char* css;
        const char* tokens;
    } kCases[] = {
        {"a{color:red}", "ident(a) { ident(color) : ident(red) }"},
        {"/* c */ x /* unclosed", "ws ident(x) ws"},
        {"#id #1x #- #-a", "id(id) ws hash(1x) ws hash(-) ws id(-a)"},
        {"12 +3.5 -.5e2 4e 1e+ 50%", "num(12.000i) ws num(3.5000) ws num(-50.00) ws dim(4.0000,e) ws dim(1.0000,e) delim(+) ws pct(50)"},
        {"10px 2EM 3\\x", "dim(10.000,px) ws dim(2.0000,EM) ws dim(3.0000,x)"},
        {"'a\\'b' \"c\\\nd\" 'e\nf'", "str(a'b) ws str(cd) ws badstr ws ident(f) str()"},
        {"url(a.png) url( \"b\" ) url(c d) url(e(f)", "url(a.png) ws fn(url) ws str(b) ws ) ws badurl ws badurl"},
        {"\\41 BC \\110000  \\0", "ident(ABC) ws ident(\xEF\xBF\xBD) ws ident(\xEF\xBF\xBD)"},
        {"<!-- --> -->x <! @media @1", "cdo ws cdc ws cdc ident(x) ws delim(<) delim(!) ws at(media) ws delim(@) num(1.0000i)"},
        {"--x -y -1 - x", "ident(--x) ws ident(-y) ws num(-1.000i) ws delim(-) ws ident(x)"},
        {"a\\\nb", "ident(a) delim(\\) ws ident(b)"},
        {"\xC3\xA9t\xC3\xA9", "ident(\xC3\xA9t\xC3\xA9)"},
        {"U+26 ~= |=", "ident(U) num(26.000i) ws delim(~) delim(=) ws delim(|) delim(=)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.css);
        EXPECT_EQ(Dump(c.css), c.tokens);
    }
}

TEST(CssTokenizerTest, LineEndsAndNulAreReadAsTheSyntaxSays)
{
    // The length is given because the text contains a NUL, at which a plain C string would end.
    CssTokenizer tok(std::string_view("a\r\nb\rc\fd\0e", 10));
    // CR LF becomes one line feed, CR and form feed one each, and NUL becomes the three bytes of
    // U+FFFD. The literal is split before "e" because e is a hex digit and would be read into the
    // \xBD escape.
    EXPECT_EQ(tok.Source(), std::string_view("a\nb\nc\nd\xEF\xBF\xBD" "e"));
}
