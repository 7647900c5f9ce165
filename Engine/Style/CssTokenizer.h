#pragma once

// CssTokenizer: the tokens of a style sheet, as CSS Syntax Level 3 (section
// 4) cuts them: comments are dropped, escapes are resolved, and any byte
// sequence gives tokens (broken strings and URLs become bad-string and
// bad-url tokens). The input is UTF-8; bytes of 0x80 and above count as
// name characters, so other text passes through whole.
//
// Token texts are views into the tokenizer's own copy of the input, or,
// for texts that held escapes, into its arena: they stay valid as long as
// the tokenizer lives. One thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class CssTokenType : uint8_t {
    Ident,
    Function,    // value: the name, without "("
    AtKeyword,   // value: the name, without "@"
    Hash,        // value: the name, without "#"
    String,
    BadString,
    Url,
    BadUrl,
    Delim,       // delim: the code point
    Number,
    Percentage,
    Dimension,   // value: the unit
    Whitespace,
    CDO,
    CDC,
    Colon,
    Semicolon,
    Comma,
    LeftBracket,
    RightBracket,
    LeftParen,
    RightParen,
    LeftBrace,
    RightBrace,
    EndOfFile,
};

struct CssToken {
    CssTokenType type = CssTokenType::EndOfFile;
    bool isInteger = false;   // Number, Percentage, Dimension: written without "." or exponent
    bool hashIsId = false;    // Hash: the name would start an identifier
    bool hasSign = false;     // Number: written with a leading "+" or "-"
    uint32_t delim = 0;
    double number = 0;
    std::string_view value;
    // Where the token lies in Source(): [start, end).
    uint32_t start = 0;
    uint32_t end = 0;

    bool Is(CssTokenType t) const { return type == t; }
    bool IsDelim(char c) const { return type == CssTokenType::Delim && delim == uint32_t(c); }
};

// ASCII case-insensitive comparison with a lower-case literal.
bool CssEqualsIgnoringCase(std::string_view text, std::string_view lowerLiteral);

class CssTokenizer {
public:
    // Inputs above this size are cut here (whole sheets larger than this are
    // refused by the parser before they reach a tokenizer).
    static constexpr size_t kMaxInput = 64u << 20;

    explicit CssTokenizer(std::string_view text);
    CssTokenizer(const CssTokenizer&) = delete;
    CssTokenizer& operator=(const CssTokenizer&) = delete;

    // The next token; EndOfFile from the end of the input on, forever.
    CssToken Next();
    // The preprocessed input: CR, FF and CR LF read as LF, NUL as U+FFFD.
    std::string_view Source() const { return source; }

private:
    size_t Avail() const { return source.size() - pos; }
    char At(size_t offset) const { return pos + offset < source.size() ? source[pos + offset] : '\0'; }
    bool ValidEscapeAt(size_t offset) const;
    bool StartsIdentAt(size_t offset) const;
    bool StartsNumberAt(size_t offset) const;
    void SkipComments();
    std::string_view ConsumeName();
    uint32_t ConsumeEscape(std::string& out);
    void ConsumeNumber(CssToken& t);
    void ConsumeNumeric(CssToken& t);
    void ConsumeIdentLike(CssToken& t);
    void ConsumeString(CssToken& t, char quote);
    void ConsumeUrl(CssToken& t);
    void ConsumeBadUrlRemnants();
    std::string_view Keep(const std::string& text);

    std::string source;
    size_t pos = 0;
    // Unescaped texts; blocks are never moved, so views into them hold.
    std::vector<std::unique_ptr<char[]>> arena;
    size_t arenaUsed = 0;
    size_t arenaSize = 0;
};
