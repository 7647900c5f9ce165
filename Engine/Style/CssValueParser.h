#pragma once

// Readers of the value types that properties and media queries share:
// lengths (with calc()), numbers, colours. Each reads from a cursor over
// the tokens of one value and leaves the cursor past what it read; on
// failure it returns false and the cursor may have moved.

#include "Engine/Style/CssTokenizer.h"
#include "Engine/Style/CssValues.h"

#include <string_view>

// A cursor over a flat token list: function tokens and blocks are followed
// by their contents and closing tokens, as the parser collected them.
class TokenCursor {
public:
    TokenCursor(const CssToken* tokens, size_t n) : tokens(tokens), n(n) {}

    // Skips blanks, then tells what comes (EndOfFile at the end).
    const CssToken& Peek();
    // Skips blanks, then takes the next token.
    const CssToken& Take();
    // The next token without skipping blanks.
    const CssToken& Raw() const { return pos < n ? tokens[pos] : kEnd; }
    void Advance() { pos++; }
    void SkipBlanks();
    bool AtEnd() { return Peek().type == CssTokenType::EndOfFile; }
    // Skips blanks; true when the next token is the identifier ident
    // (lower case), which is then taken.
    bool TakeIdent(std::string_view ident);
    // Skips blanks; true when the next token is a delim c, then taken.
    bool TakeDelim(char c);
    // Skips one block or function from its opening token to its closing
    // one (or the end).
    void SkipBlock();

    size_t pos = 0;

private:
    static const CssToken kEnd;
    const CssToken* tokens;
    size_t n;
};

enum LengthFlags : unsigned {
    kAllowPercent = 1,
    kAllowNegative = 2,
};

// The pixels of one unit: 1 for "px", 96 for "in"; false for a unit that is
// not an absolute length or one of the relative ones LengthUnit lists (then
// unit is left alone).
bool LengthUnitOf(std::string_view name, LengthUnit* unit, float* scale);

// A length, a percentage (with kAllowPercent) or calc() of them; a unitless
// 0 is a length.
bool ReadLength(TokenCursor& c, unsigned flags, SpecLength* out);
// A number or calc() of numbers.
bool ReadNumber(TokenCursor& c, float* out);
// A colour; current is set for currentColor (out is then left alone).
bool ReadColor(TokenCursor& c, Rgba* out, bool* current);
