/*
 * Cuts CSS text into tokens, one for each call of Next. The constructor copies the text into
 * source with line ends and NUL bytes normalized, so the scanning code has one kind of line end to
 * handle. Next skips comments, picks a Consume method by the first character, and that method
 * moves pos, the shared read position, past what it takes. Token values are views, either straight
 * into source or into arena memory from Keep when the text had to be rebuilt, so they must not
 * outlive the tokenizer. Malformed input produces a token as well (BadString, BadUrl or Delim), so
 * callers need no error path.
 */
#include "Engine/Style/CssTokenizer.h"

#include "Engine/Base/Utf8.h"

#include <cmath>
#include <cstring>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Expects a character that IsHex accepts. Setting bit 0x20 folds case: "B" (0x42) becomes "b"
// (0x62), giving 11.
int HexValue(char c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
// Carriage returns and form feeds need no test, as the constructor has turned them into line
// feeds.
bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n'; }
// Letters, "_" and every byte of a non-ASCII character.
bool IsNameStart(char c)
{
    // Unsigned, so that bytes from 0x80 up compare as large values even where char is signed.
    unsigned char u = static_cast<unsigned char>(c);
    return (u | 0x20) >= 'a' && (u | 0x20) <= 'z' ? true : u == '_' || u >= 0x80;
}
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c) || c == '-'; }
bool IsNonPrintable(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u <= 0x08 || u == 0x0B || (u >= 0x0E && u <= 0x1F) || u == 0x7F;
}

// Digits to a double without the C library's locale: the application's
// locale may write decimals with a comma.
double DigitsValue(const char* s, size_t n, int* scale)
{
    double v = 0;
    for (size_t i = 0; i < n; i++) {
        // Once v reaches 1e300 further digits are only counted in scale, as powers of ten still
        // owed, so v itself cannot overflow.
        if (v < 1e300)
            v = v * 10 + (s[i] - '0');
        else
            (*scale)++;
    }
    return v;
}

}   // namespace

// Folds ASCII letters of text only; lowerLiteral must already be in lower case or its capitals
// match nothing.
bool CssEqualsIgnoringCase(std::string_view text, std::string_view lowerLiteral)
{
    if (text.size() != lowerLiteral.size())
        return false;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c | 0x20);
        if (c != lowerLiteral[i])
            return false;
    }
    return true;
}

CssTokenizer::CssTokenizer(std::string_view text)
{
    // Longer input is cut, and parsed as if the text ended there.
    if (text.size() > kMaxInput)
        text = text.substr(0, kMaxInput);
    source.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        // A CR LF pair becomes one line feed and a lone CR does too, so offsets into source can
        // differ from offsets into the caller's text.
        if (c == '\r') {
            source += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                i++;
        } else if (c == '\f') {
            source += '\n';
        } else if (c == '\0') {
            source += kReplacementUtf8;
        } else {
            source += c;
        }
    }
}

// Copies text into the arena and returns a view of the copy. Blocks are never resized, so earlier
// views stay valid when a new block is added.
std::string_view CssTokenizer::Keep(const std::string& text)
{
    constexpr size_t kBlock = 16 * 1024;
    // Must come first: with no block allocated yet, arena.back() would be invalid.
    if (text.empty())
        return std::string_view();
    // What is left of the current block is given up when text does not fit. A text of 20000 bytes
    // exceeds kBlock (16384) and gets a block of exactly its own size, which is then full.
    if (text.size() > arenaSize - arenaUsed) {
        size_t size = text.size() > kBlock ? text.size() : kBlock;
        arena.push_back(std::make_unique<char[]>(size));
        arenaSize = size;
        arenaUsed = 0;
    }
    char* at = arena.back().get() + arenaUsed;
    std::memcpy(at, text.data(), text.size());
    arenaUsed += text.size();
    return std::string_view(at, text.size());
}

// Whether an escape starts offset characters past pos. A backslash before a line feed is not one;
// ConsumeString handles that pair itself.
bool CssTokenizer::ValidEscapeAt(size_t offset) const
{
    return pos + offset < source.size() && source[pos + offset] == '\\' && At(offset + 1) != '\n';
}

bool CssTokenizer::StartsIdentAt(size_t offset) const
{
    char c = At(offset);
    if (pos + offset >= source.size())
        return false;
    // "-a", "--" and a "-" before an escape begin a name; "-5" does not.
    if (c == '-') {
        char d = At(offset + 1);
        return (pos + offset + 1 < source.size() && (IsNameStart(d) || d == '-')) || ValidEscapeAt(offset + 1);
    }
    if (IsNameStart(c))
        return true;
    return ValidEscapeAt(offset);
}

// Accepts "5", ".5", "-5" and "+.5", but not "." or "+." alone. Only looks ahead; pos stays.
bool CssTokenizer::StartsNumberAt(size_t offset) const
{
    char c = At(offset);
    if (pos + offset >= source.size())
        return false;
    if (c == '+' || c == '-') {
        if (IsDigit(At(offset + 1)) && pos + offset + 1 < source.size())
            return true;
        return At(offset + 1) == '.' && IsDigit(At(offset + 2)) && pos + offset + 2 < source.size();
    }
    if (c == '.')
        return IsDigit(At(offset + 1)) && pos + offset + 1 < source.size();
    return IsDigit(c);
}

void CssTokenizer::SkipComments()
{
    while (Avail() >= 2 && source[pos] == '/' && source[pos + 1] == '*') {
        size_t close = source.find("*/", pos + 2);
        pos = close == std::string::npos ? source.size() : close + 2;
    }
}

// Decodes one escape, appends it to out as UTF-8 and moves pos past it.
uint32_t CssTokenizer::ConsumeEscape(std::string& out)
{
    // pos is past the backslash.
    uint32_t cp;
    if (pos >= source.size()) {
        cp = kReplacementCharacter;
    } else if (IsHex(source[pos])) {
        cp = 0;
        // At most six digits, so cp cannot overflow.
        for (int i = 0; i < 6 && pos < source.size() && IsHex(source[pos]); i++)
            cp = cp * 16 + uint32_t(HexValue(source[pos++]));
        // One blank after the digits belongs to the escape and separates it from a following hex
        // digit: "\26 B" is "&B", while "\26B" is the single character U+026B.
        if (pos < source.size() && IsWhitespace(source[pos]))
            pos++;
        // Zero, surrogates and values past the last code point have no valid encoding here and
        // become the replacement character.
        if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            cp = kReplacementCharacter;
    } else {
        // Any other character stands for itself; the bytes of a non-ASCII
        // one follow as name characters anyway.
        out += source[pos++];
        // For a non-ASCII character this is just its first byte, not its code point.
        return uint8_t(out.back());
    }
    char buf[4];
    out.append(buf, EncodeUtf8(cp, buf));
    return cp;
}

std::string_view CssTokenizer::ConsumeName()
{
    size_t begin = pos;
    while (pos < source.size() && IsNameChar(source[pos]))
        pos++;
    // The common case: a name without escapes is returned as a view of source, with no copy.
    if (!ValidEscapeAt(0))
        return std::string_view(source).substr(begin, pos - begin);
    // An escape was met, so the name is rebuilt from the part already scanned: "a\62 c" starts
    // with "a", adds the decoded "b", then "c", giving "abc".
    std::string text(source, begin, pos - begin);
    for (;;) {
        if (pos < source.size() && IsNameChar(source[pos])) {
            text += source[pos++];
        } else if (ValidEscapeAt(0)) {
            pos++;
            ConsumeEscape(text);
        } else {
            break;
        }
    }
    return Keep(text);
}

// Reads sign, integer digits, fraction and exponent. Callers check StartsNumberAt or a leading
// digit first, so at least one digit is present.
void CssTokenizer::ConsumeNumber(CssToken& t)
{
    bool negative = false;
    t.isInteger = true;
    t.hasSign = false;
    if (At(0) == '+' || At(0) == '-') {
        negative = At(0) == '-';
        t.hasSign = true;
        pos++;
    }
    int scale = 0;
    size_t begin = pos;
    while (pos < source.size() && IsDigit(source[pos]))
        pos++;
    double value = DigitsValue(source.data() + begin, pos - begin, &scale);
    // The dot counts only with a digit after it; in "1.x" it is left for the next token.
    if (At(0) == '.' && IsDigit(At(1)) && pos + 1 < source.size()) {
        t.isInteger = false;
        pos++;
        size_t fraction = pos;
        while (pos < source.size() && IsDigit(source[pos]))
            pos++;
        // Digits past the seventeenth change nothing a double holds.
        size_t used = pos - fraction > 17 ? 17 : pos - fraction;
        int ignored = 0;
        // For "1.25" the fraction digits read as 25 and used is 2, so 25 / 100 is added to 1.
        value += DigitsValue(source.data() + fraction, used, &ignored) / std::pow(10.0, double(used));
    }
    char e = At(0);
    if ((e == 'e' || e == 'E') && pos + 1 < source.size()) {
        size_t digits = 1;
        if ((At(1) == '+' || At(1) == '-') && pos + 2 < source.size())
            digits = 2;
        // Without a digit the "e" is not an exponent: "2em" keeps it as the start of the unit,
        // while "2e3" is 2000.
        if (IsDigit(At(digits))) {
            t.isInteger = false;
            bool expNegative = At(1) == '-';
            pos += digits;
            long exponent = 0;
            while (pos < source.size() && IsDigit(source[pos])) {
                // Stops growing after six digits, so it stays below 1000000 and fits an int; the
                // remaining digits are still consumed.
                if (exponent < 100000)
                    exponent = exponent * 10 + (source[pos] - '0');
                pos++;
            }
            // Added to the scale, which may already hold integer digits that DigitsValue left out.
            scale += expNegative ? -int(exponent) : int(exponent);
        }
    }
    if (scale != 0)
        value *= std::pow(10.0, double(scale));
    // A number too large for a double, such as 1e999, is held at 1e300 so that users of the token
    // get a finite value.
    if (!std::isfinite(value))
        value = 1e300;
    t.number = negative ? -value : value;
}

// The number comes first, then what touches it decides the type: "10px" is a Dimension with value
// "px", "50%" a Percentage with number 50, and "10 px" a Number followed by separate tokens.
void CssTokenizer::ConsumeNumeric(CssToken& t)
{
    ConsumeNumber(t);
    if (StartsIdentAt(0)) {
        t.type = CssTokenType::Dimension;
        t.value = ConsumeName();
    } else if (At(0) == '%' && pos < source.size()) {
        pos++;
        t.type = CssTokenType::Percentage;
    } else {
        t.type = CssTokenType::Number;
    }
}

// Skips the rest of a bad URL through its ")". Escapes are decoded and thrown away so that an
// escaped ")" does not end the skipping early.
void CssTokenizer::ConsumeBadUrlRemnants()
{
    while (pos < source.size()) {
        char c = source[pos];
        if (c == ')') {
            pos++;
            return;
        }
        if (ValidEscapeAt(0)) {
            pos++;
            std::string ignored;
            ConsumeEscape(ignored);
        } else {
            pos++;
        }
    }
}

// Reads an unquoted URL; pos is past "url(" on entry. The text is gathered in a string and kept in
// the arena even when it has no escapes.
void CssTokenizer::ConsumeUrl(CssToken& t)
{
    while (pos < source.size() && IsWhitespace(source[pos]))
        pos++;
    std::string text;
    for (;;) {
        if (pos >= source.size()) {
            t.type = CssTokenType::Url;   // a parse error, but the URL stands
            t.value = Keep(text);
            return;
        }
        char c = source[pos];
        if (c == ')') {
            pos++;
            t.type = CssTokenType::Url;
            t.value = Keep(text);
            return;
        }
        // Blanks may only trail the URL: "url( a.png )" is fine, "url(a b)" is a BadUrl.
        if (IsWhitespace(c)) {
            while (pos < source.size() && IsWhitespace(source[pos]))
                pos++;
            if (pos >= source.size() || source[pos] == ')') {
                if (pos < source.size())
                    pos++;
                t.type = CssTokenType::Url;
                t.value = Keep(text);
                return;
            }
            ConsumeBadUrlRemnants();
            t.type = CssTokenType::BadUrl;
            return;
        }
        // These characters are not allowed bare in an unquoted URL; escaped ones take the branch
        // below.
        if (c == '"' || c == '\'' || c == '(' || IsNonPrintable(c)) {
            ConsumeBadUrlRemnants();
            t.type = CssTokenType::BadUrl;
            return;
        }
        if (c == '\\') {
            if (ValidEscapeAt(0)) {
                pos++;
                ConsumeEscape(text);
                continue;
            }
            ConsumeBadUrlRemnants();
            t.type = CssTokenType::BadUrl;
            return;
        }
        text += c;
        pos++;
    }
}

void CssTokenizer::ConsumeIdentLike(CssToken& t)
{
    std::string_view name = ConsumeName();
    // The "(" must touch the name: "rgb (" gives an Ident, whitespace and a LeftParen.
    if (At(0) == '(' && pos < source.size()) {
        pos++;
        // Compared after escapes are decoded, so a "url" spelled with escapes is recognized too.
        if (CssEqualsIgnoringCase(name, "url")) {
            // Blanks before a quote belong to the function's arguments.
            size_t p = pos;
            while (p < source.size() && IsWhitespace(source[p]))
                p++;
            // pos stays just past the "(", so the blanks, the string and the ")" come out as
            // tokens of their own.
            if (p < source.size() && (source[p] == '"' || source[p] == '\'')) {
                t.type = CssTokenType::Function;
                t.value = name;
                return;
            }
            ConsumeUrl(t);
            return;
        }
        t.type = CssTokenType::Function;
        t.value = name;
        return;
    }
    t.type = CssTokenType::Ident;
    t.value = name;
}

void CssTokenizer::ConsumeString(CssToken& t, char quote)
{
    // pos is past the opening quote.
    size_t begin = pos;
    // First pass: look for a plain ending, which lets the value be a view of source without a
    // copy.
    while (pos < source.size()) {
        char c = source[pos];
        if (c == quote || c == '\\' || c == '\n')
            break;
        pos++;
    }
    // A string cut off by the end of the text still counts as a String.
    if (pos >= source.size() || source[pos] == quote) {
        t.type = CssTokenType::String;
        t.value = std::string_view(source).substr(begin, pos - begin);
        if (pos < source.size())
            pos++;
        return;
    }
    // Second pass, reached at a backslash or a line feed: rebuild the text from what was scanned.
    std::string text(source, begin, pos - begin);
    while (pos < source.size()) {
        char c = source[pos];
        if (c == quote) {
            pos++;
            break;
        }
        if (c == '\n') {
            // Not consumed: the line feed starts the next token.
            t.type = CssTokenType::BadString;
            return;
        }
        if (c == '\\') {
            // A backslash as the very last character is dropped and the string ends.
            if (pos + 1 >= source.size()) {
                pos++;
                break;
            }
            if (source[pos + 1] == '\n') {
                pos += 2;   // an escaped line feed continues the string
                continue;
            }
            pos++;
            ConsumeEscape(text);
            continue;
        }
        text += c;
        pos++;
    }
    t.type = CssTokenType::String;
    t.value = Keep(text);
}

// Each call skips comments, then takes one token. At the end pos no longer moves, so further calls
// keep returning EndOfFile.
CssToken CssTokenizer::Next()
{
    SkipComments();
    CssToken t;
    // start and end are byte offsets into source, end being one past the last byte; start lies
    // after any skipped comments.
    t.start = uint32_t(pos);
    if (pos >= source.size()) {
        t.type = CssTokenType::EndOfFile;
        t.end = t.start;
        return t;
    }
    char c = source[pos];
    // Covers the tokens that are one character long.
    auto single = [&](CssTokenType type) {
        pos++;
        t.type = type;
    };
    if (IsWhitespace(c)) {
        while (pos < source.size() && IsWhitespace(source[pos]))
            pos++;
        t.type = CssTokenType::Whitespace;
    } else if (c == '"' || c == '\'') {
        pos++;
        ConsumeString(t, c);
    } else if (c == '#') {
        if (pos + 1 < source.size() && (IsNameChar(source[pos + 1]) || ValidEscapeAt(1))) {
            // Tested while pos is still on the "#": "#a1" could be an identifier, "#1a" is a Hash
            // but not an id.
            t.hashIsId = StartsIdentAt(1);
            pos++;
            t.type = CssTokenType::Hash;
            t.value = ConsumeName();
        } else {
            single(CssTokenType::Delim);
            t.delim = '#';
        }
    } else if (c == '(') {
        single(CssTokenType::LeftParen);
    } else if (c == ')') {
        single(CssTokenType::RightParen);
    } else if (c == '+' || c == '.') {
        if (StartsNumberAt(0)) {
            ConsumeNumeric(t);
        } else {
            single(CssTokenType::Delim);
            t.delim = uint8_t(c);
        }
    } else if (c == ',') {
        single(CssTokenType::Comma);
    } else if (c == '-') {
        // The order matters. "-5" must be tried as a number first, and "-->" before names, because
        // "--" alone already starts a name and would leave the ">" behind.
        if (StartsNumberAt(0)) {
            ConsumeNumeric(t);
        } else if (At(1) == '-' && At(2) == '>' && Avail() >= 3) {
            pos += 3;
            t.type = CssTokenType::CDC;
        } else if (StartsIdentAt(0)) {
            ConsumeIdentLike(t);
        } else {
            single(CssTokenType::Delim);
            t.delim = '-';
        }
    } else if (c == ':') {
        single(CssTokenType::Colon);
    } else if (c == ';') {
        single(CssTokenType::Semicolon);
    } else if (c == '<') {
        if (Avail() >= 4 && source.compare(pos, 4, "<!--") == 0) {
            pos += 4;
            t.type = CssTokenType::CDO;
        } else {
            single(CssTokenType::Delim);
            t.delim = '<';
        }
    } else if (c == '@') {
        // "@" makes an AtKeyword only when a name follows directly; otherwise it is a Delim.
        if (StartsIdentAt(1)) {
            pos++;
            t.type = CssTokenType::AtKeyword;
            t.value = ConsumeName();
        } else {
            single(CssTokenType::Delim);
            t.delim = '@';
        }
    } else if (c == '[') {
        single(CssTokenType::LeftBracket);
    } else if (c == '\\') {
        // An escape can begin a name, so "\62 c" is read as the Ident "bc".
        if (ValidEscapeAt(0)) {
            ConsumeIdentLike(t);
        } else {
            single(CssTokenType::Delim);
            t.delim = '\\';
        }
    } else if (c == ']') {
        single(CssTokenType::RightBracket);
    } else if (c == '{') {
        single(CssTokenType::LeftBrace);
    } else if (c == '}') {
        single(CssTokenType::RightBrace);
    } else if (IsDigit(c)) {
        ConsumeNumeric(t);
    } else if (IsNameStart(c)) {
        ConsumeIdentLike(t);
    } else {
        // What is left, such as "*", ">" or "!", is passed on singly. Taking one character here
        // ensures that each call before the end moves forward.
        single(CssTokenType::Delim);
        t.delim = uint8_t(c);
    }
    t.end = uint32_t(pos);
    return t;
}
