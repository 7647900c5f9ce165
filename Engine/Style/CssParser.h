#pragma once

// CssParser: CSS Syntax Level 3's parsing of a sheet (section 5) over the
// tokens as they come, with its error recovery: a bad declaration is
// dropped to its ";", an invalid selector drops its rule's block, an
// unknown at-rule drops its prelude and block (@media, @supports whose
// condition holds and @layer keep theirs), an unclosed block ends at
// the end of the sheet. Nothing a sheet holds drives recursion deeper than
// kMaxGroupDepth (@media inside @media); blocks are skipped with a stack of
// their closing tokens.

#include <cstdint>
#include <string_view>

class DeclarationBlock;
class StyleSheet;

class CssParser {
public:
    // @media blocks nested deeper are skipped whole.
    static constexpr int kMaxGroupDepth = 16;
    // A prelude or declaration of more tokens than this is dropped.
    static constexpr size_t kMaxComponentTokens = 1 << 16;

    // Fills sheet (rules, @media groups, imports) from text.
    static void ParseSheet(std::string_view text, StyleSheet& sheet);
    // "name: value; ..." as in a STYLE attribute, into block.
    static void ParseDeclarationList(std::string_view text, DeclarationBlock& block);
};
