/*
 * Two macro lists are the one source of the property ids: the enum below and the table in
 * Properties.cpp both expand them in the same order. An id therefore works as a table index, and
 * one comparison tells longhands from the rest. An entry added to a list reaches the enum and the
 * table together, but it also renumbers every id after it.
 */
#pragma once

// The properties the engine knows: longhands, which computed styles hold,
// then shorthands, which the parser expands into longhands. Declarations
// of any other property are dropped as the syntax says.

#include <cstdint>
#include <string_view>

// X(enumerator, name, inherited)
#define VELNOR_CSS_LONGHANDS(X)                                   \
    X(Display, "display", false)                                  \
    X(Visibility, "visibility", true)                             \
    X(Color, "color", true)                                       \
    X(BackgroundColor, "background-color", false)                 \
    X(BackgroundImage, "background-image", false)                 \
    X(BackgroundRepeat, "background-repeat", false)               \
    X(FontFamily, "font-family", true)                            \
    X(FontSize, "font-size", true)                                \
    X(FontWeight, "font-weight", true)                            \
    X(FontStyle, "font-style", true)                              \
    X(LineHeight, "line-height", true)                            \
    X(TextAlign, "text-align", true)                              \
    X(TextDecorationLine, "text-decoration-line", false)          \
    X(TextIndent, "text-indent", true)                            \
    X(TextTransform, "text-transform", true)                      \
    X(WhiteSpace, "white-space", true)                            \
    X(VerticalAlign, "vertical-align", false)                     \
    X(MarginTop, "margin-top", false)                             \
    X(MarginRight, "margin-right", false)                         \
    X(MarginBottom, "margin-bottom", false)                       \
    X(MarginLeft, "margin-left", false)                           \
    X(PaddingTop, "padding-top", false)                           \
    X(PaddingRight, "padding-right", false)                       \
    X(PaddingBottom, "padding-bottom", false)                     \
    X(PaddingLeft, "padding-left", false)                         \
    X(BorderTopWidth, "border-top-width", false)                  \
    X(BorderRightWidth, "border-right-width", false)              \
    X(BorderBottomWidth, "border-bottom-width", false)            \
    X(BorderLeftWidth, "border-left-width", false)                \
    X(BorderTopStyle, "border-top-style", false)                  \
    X(BorderRightStyle, "border-right-style", false)              \
    X(BorderBottomStyle, "border-bottom-style", false)            \
    X(BorderLeftStyle, "border-left-style", false)                \
    X(BorderTopColor, "border-top-color", false)                  \
    X(BorderRightColor, "border-right-color", false)              \
    X(BorderBottomColor, "border-bottom-color", false)            \
    X(BorderLeftColor, "border-left-color", false)                \
    X(Width, "width", false)                                      \
    X(MinWidth, "min-width", false)                               \
    X(MaxWidth, "max-width", false)                               \
    X(Height, "height", false)                                    \
    X(MinHeight, "min-height", false)                             \
    X(MaxHeight, "max-height", false)                             \
    X(ListStyleType, "list-style-type", true)                     \
    X(ListStyleImage, "list-style-image", true)                   \
    X(ListStylePosition, "list-style-position", true)             \
    X(Float, "float", false)                                      \
    X(Clear, "clear", false)                                      \
    X(Position, "position", false)                                \
    X(Top, "top", false)                                          \
    X(Right, "right", false)                                      \
    X(Bottom, "bottom", false)                                    \
    X(Left, "left", false)                                        \
    X(OverflowX, "overflow-x", false)                             \
    X(OverflowY, "overflow-y", false)                             \
    X(BoxSizing, "box-sizing", false)                             \
    X(BorderCollapse, "border-collapse", true)                    \
    X(BorderSpacingX, "-velnor-border-spacing-x", true)           \
    X(BorderSpacingY, "-velnor-border-spacing-y", true)           \
    X(CaptionSide, "caption-side", true)                          \
    X(Cursor, "cursor", true)                                     \
    X(Opacity, "opacity", false)                                  \
    X(Content, "content", false)                                  \
    X(ZIndex, "z-index", false)                                   \
    X(FlexDirection, "flex-direction", false)

// There is no inherited column, since the longhands a shorthand expands into carry that flag; the
// table stores false. The list gives a name and an id but not which longhands are set, so a new
// entry here does not by itself say how to expand it.
#define VELNOR_CSS_SHORTHANDS(X)                                  \
    X(Margin, "margin")                                           \
    X(Padding, "padding")                                         \
    X(BorderWidth, "border-width")                                \
    X(BorderStyle, "border-style")                                \
    X(BorderColor, "border-color")                                \
    X(BorderTop, "border-top")                                    \
    X(BorderRight, "border-right")                                \
    X(BorderBottom, "border-bottom")                              \
    X(BorderLeft, "border-left")                                  \
    X(Border, "border")                                           \
    X(Font, "font")                                               \
    X(ListStyle, "list-style")                                    \
    X(Background, "background")                                   \
    X(TextDecoration, "text-decoration")                          \
    X(Overflow, "overflow")                                       \
    X(BorderSpacing, "border-spacing")

// With the lists above, Display is 0, FlexDirection 64, LonghandCount 65, Margin 66, BorderSpacing
// 81, Custom 82 and Unknown 83. LonghandCount takes a slot of its own between the lists, and the
// table has an empty entry to match; without that entry every shorthand would read the name of the
// one after it. The uint8_t base allows values up to 255.
enum class PropertyId : uint8_t {
#define VELNOR_CSS_ENUM(e, name, inherited) e,
    VELNOR_CSS_LONGHANDS(VELNOR_CSS_ENUM)
#undef VELNOR_CSS_ENUM
    LonghandCount,
#define VELNOR_CSS_ENUM(e, name) e,
    VELNOR_CSS_SHORTHANDS(VELNOR_CSS_ENUM)
#undef VELNOR_CSS_ENUM
    Custom,    // a custom property ("--name")
    // Also has a table entry, with an empty name, so looking it up by id stays within the table.
    Unknown,
};

// 65 for the list above, so longhand ids run from 0 to 64. Used as an index, it is the filler
// entry that PropertyByName skips.
constexpr int kLonghandCount = int(PropertyId::LonghandCount);

// Relies on the longhands being expanded first. LonghandCount itself, the shorthands, Custom and
// Unknown are not below the limit and give false.
inline bool IsLonghand(PropertyId id) { return id < PropertyId::LonghandCount; }
// The id of an ASCII case-insensitive property name; Custom for names
// starting with "--" (which are case-sensitive); Unknown otherwise.
PropertyId PropertyByName(std::string_view name);
// Points at a string literal, so the result is null-terminated, lasts for the whole run and is not
// to be freed. Custom gives the fixed text "--*", not the name that was written.
const char* PropertyName(PropertyId id);
// Meant for longhands: a shorthand gives false even where its longhands inherit, so Font gives
// false while FontSize gives true.
bool IsInherited(PropertyId id);
