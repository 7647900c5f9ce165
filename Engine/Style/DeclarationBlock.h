#pragma once

// DeclarationBlock: the declarations of one rule, of one STYLE attribute or
// of the presentational hints of one element, as parsed values. Shorthands
// are expanded into their longhands; a value holding var() is kept as its
// text (a pending value) and parsed when the element's custom properties
// are known. One thread; immutable once its owner has filled it.

#include "Engine/Style/CssValues.h"
#include "Engine/Style/Properties.h"

#include <string>
#include <string_view>
#include <vector>

struct CssToken;

// Font sizes written as keywords.
enum class FontSizeKeyword : uint8_t { XXSmall, XSmall, Small, Medium, Large, XLarge, XXLarge, XXXLarge, Larger, Smaller };

// font-weight keywords relative to the parent's weight.
enum class FontWeightKeyword : uint8_t { Bolder, Lighter };

struct CssValue {
    enum Kind : uint8_t {
        kKeyword,        // keyword: the property's enumerator (or FontSizeKeyword, ...)
        kLength,         // length, lengthType (auto, none and normal are lengths without units)
        kNumber,         // number (line-height, opacity, font-weight, z-index)
        kColor,          // color
        kCurrentColor,
        kString,         // strings[index] (content)
        kUrl,            // strings[index]
        kFamilies,       // strings[index]: names separated by line feeds
        kInherit,
        kInitial,
        kUnset,
        kPending,        // strings[index]: text holding var(); keyword: the property written
    };
    Kind kind = kKeyword;
    uint8_t keyword = 0;
    Length::Type lengthType = Length::kFixed;
    Rgba color;
    uint32_t index = 0;
    float number = 0;
    SpecLength length;
};

struct Declaration {
    PropertyId id = PropertyId::Unknown;
    bool important = false;
    CssValue value;
};

class DeclarationBlock {
public:
    // Parses "name: value; ..." (a STYLE attribute) into this block, after
    // what it already holds, with the syntax's recovery from bad
    // declarations.
    void ParseList(std::string_view text);
    // Adds one declaration from its name and value text (presentational
    // hints: ("background-color", "#ff0000")). False, adding nothing, when
    // the name is unknown or the value does not parse.
    bool Add(std::string_view property, std::string_view value, bool important = false);
    // Typed additions for hints the reader has decoded itself.
    void AddColor(PropertyId id, Rgba color);
    void AddPixels(PropertyId id, float px);
    void AddPercent(PropertyId id, float percent);

    // Adds the declaration whose value is tokens[0..n) (blanks around it
    // included, "!important" removed), tokens of source; false when it is
    // dropped.
    bool AddTokens(std::string_view name, const CssToken* tokens, size_t n, bool important,
        std::string_view source);

    bool Empty() const { return decls.empty(); }
    std::string_view String(uint32_t index) const { return strings[index]; }
    uint32_t Keep(std::string_view text);

    std::vector<Declaration> decls;
    std::vector<std::string> strings;
    bool hasImportant = false;
    bool usesViewport = false;   // vw or vh somewhere
    bool hasPending = false;
    bool hasCustom = false;
};

// Parses the value tokens of one property (a longhand or a shorthand) into
// declarations appended to out; false, appending nothing, when the value is
// invalid for it. Used for declarations and for pending values once their
// var() references are substituted.
bool ParsePropertyValue(PropertyId id, const CssToken* tokens, size_t n, bool important, DeclarationBlock& out);
