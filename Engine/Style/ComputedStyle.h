#pragma once

// ComputedStyle: the computed values of one element (or pseudo-element),
// shared by every element that matched the same rules under the same
// parent style: a page's elements hold a few hundred of them, and its text
// takes the style of the element it is in. Made and owned by the
// StyleResolver; immutable once handed out; valid while the resolver lives.
// Lengths are pixels, with percentages kept for layout to resolve against
// its reference (Length::Resolve).

#include "Engine/Style/CssValues.h"

#include <string>
#include <utility>
#include <vector>

enum Side : uint8_t { kSideTop, kSideRight, kSideBottom, kSideLeft };

struct LineHeight {
    enum Type : uint8_t { kNormal, kNumber, kPx } type = kNormal;
    float value = 0;   // the factor of the font size, or pixels
    // Pixels for a font of fontSize pixels; normal is 1.2 times it.
    float Pixels(float fontSize) const
    {
        return type == kPx ? value : type == kNumber ? value * fontSize : 1.2f * fontSize;
    }
};

// The custom properties ("--name") in effect on an element, with var()
// already substituted: sorted by name. Shared by descendants that declare
// none of their own.
struct CustomProperties {
    std::vector<std::pair<std::string, std::string>> values;
    // The value of name, or null.
    const std::string* Find(std::string_view name) const;
};

class ComputedStyle {
public:
    // Inherited.
    Rgba color = kOpaqueBlack;
    float fontSize = 16;
    uint16_t fontWeight = 400;
    FontStyle fontStyle = FontStyle::Normal;
    // Family names separated by line feeds, generic ones in lower case;
    // empty: the preference's font. Not owned.
    const std::string* fontFamily = nullptr;
    LineHeight lineHeight;
    TextAlignment textAlign = TextAlignment::Start;
    TextTransform textTransform = TextTransform::None;
    WhiteSpace whiteSpace = WhiteSpace::Normal;
    Visibility visibility = Visibility::Visible;
    Length textIndent;
    ListStyleType listStyleType = ListStyleType::Disc;
    ListStylePosition listStylePosition = ListStylePosition::Outside;
    const std::string* listStyleImage = nullptr;   // the URL as written, or null; not owned
    BorderCollapse borderCollapse = BorderCollapse::Separate;
    float borderSpacingX = 0;
    float borderSpacingY = 0;
    CaptionSide captionSide = CaptionSide::Top;
    Cursor cursor = Cursor::Auto;
    const CustomProperties* customs = nullptr;   // not owned; null: none
    // Decoration lines drawn through this element's text: its own and
    // those of the boxes it sits in.
    uint8_t decorationsInEffect = 0;

    // Not inherited.
    Display display = Display::Inline;
    Float floating = Float::None;
    Clear clear = Clear::None;
    Position position = Position::Static;
    Overflow overflowX = Overflow::Visible;
    Overflow overflowY = Overflow::Visible;
    BoxSizing boxSizing = BoxSizing::ContentBox;
    FlexDirection flexDirection = FlexDirection::Row;
    VerticalAlign verticalAlign = VerticalAlign::Baseline;
    Length verticalAlignLength;   // when verticalAlign is Length
    uint8_t textDecorationLine = 0;
    Rgba backgroundColor = kTransparent;
    const std::string* backgroundImage = nullptr;   // the URL as written, or null; not owned
    BackgroundRepeat backgroundRepeat = BackgroundRepeat::Repeat;
    Length margin[4];
    Length padding[4];
    float borderWidth[4] = {0, 0, 0, 0};   // 0 when the side's style is none or hidden
    BorderStyle borderStyle[4] = {BorderStyle::None, BorderStyle::None, BorderStyle::None, BorderStyle::None};
    Rgba borderColor[4];
    Length width = Length::Auto();
    Length minWidth = Length::Auto();
    Length maxWidth = Length::None();
    Length height = Length::Auto();
    Length minHeight = Length::Auto();
    Length maxHeight = Length::None();
    Length inset[4] = {Length::Auto(), Length::Auto(), Length::Auto(), Length::Auto()};   // top, right, bottom, left
    float opacity = 1;
    bool zIndexAuto = true;
    int zIndex = 0;
    // Generated text of a ::before or ::after style; null: none. Not owned.
    const std::string* content = nullptr;

    // The display that places the element in a block of its own.
    bool IsBlockLevel() const;
    bool IsHidden() const { return display == Display::None; }
};
