#pragma once

// The value records of the style engine: colours with alpha, lengths as
// sums over their units (so that calc() of mixed units stays exact until
// it can be resolved), and the keywords of the properties.

#include <cstdint>

// A colour with alpha: 255 is opaque, 0 transparent.
struct Rgba {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Rgba& o) const { return !(*this == o); }
};

constexpr Rgba kTransparent = {0, 0, 0, 0};
constexpr Rgba kOpaqueBlack = {0, 0, 0, 255};

// The units a specified length sums over. Absolute units (pt, in, cm...)
// are read as pixels at 96 per inch.
enum LengthUnit : uint8_t { kUnitPx, kUnitEm, kUnitRem, kUnitEx, kUnitCh, kUnitVw, kUnitVh, kUnitPercent, kUnitCount };

// A length as written: the sum of coefficient times unit, from a plain
// length ("2em": em = 2) or from calc() ("calc(100% - 2em)").
struct SpecLength {
    float v[kUnitCount] = {};
    bool UsesViewport() const { return v[kUnitVw] != 0 || v[kUnitVh] != 0; }
    bool HasPercent() const { return v[kUnitPercent] != 0; }
};

// A computed length: pixels plus a percentage of a reference that only
// layout knows (a containing block's width, a line's height). Lengths that
// are neither mark auto or none.
struct Length {
    enum Type : uint8_t { kFixed, kAuto, kNone, kNormal };
    float px = 0;
    float percent = 0;
    Type type = kFixed;

    static Length Px(float px) { return Length{px, 0, kFixed}; }
    static Length Auto() { return Length{0, 0, kAuto}; }
    static Length None() { return Length{0, 0, kNone}; }
    bool IsAuto() const { return type == kAuto; }
    bool IsNone() const { return type == kNone; }
    bool IsFixed() const { return type == kFixed; }
    // Pixels against reference pixels for the percentage; 0 for auto and
    // none.
    float Resolve(float reference) const { return type == kFixed ? px + percent * reference / 100 : 0; }
    bool operator==(const Length& o) const { return px == o.px && percent == o.percent && type == o.type; }
    bool operator!=(const Length& o) const { return !(*this == o); }
};

// Keywords of the properties the engine computes, one enumeration each.
enum class Display : uint8_t {
    Inline, Block, InlineBlock, ListItem, None, Table, InlineTable, TableRowGroup, TableHeaderGroup,
    TableFooterGroup, TableRow, TableColumnGroup, TableColumn, TableCell, TableCaption, Flex, InlineFlex,
    Grid, InlineGrid, FlowRoot, Contents,
};
enum class Visibility : uint8_t { Visible, Hidden, Collapse };
enum class Float : uint8_t { None, Left, Right };
enum class Clear : uint8_t { None, Left, Right, Both };
enum class FlexDirection : uint8_t { Row, RowReverse, Column, ColumnReverse };
enum class Position : uint8_t { Static, Relative, Absolute, Fixed, Sticky };
enum class Overflow : uint8_t { Visible, Hidden, Scroll, Auto, Clip };
enum class BoxSizing : uint8_t { ContentBox, BorderBox };
enum class BorderCollapse : uint8_t { Separate, Collapse };
enum class CaptionSide : uint8_t { Top, Bottom };
enum class TextAlignment : uint8_t { Start, Left, Right, Center, Justify, End };
enum class TextTransform : uint8_t { None, Capitalize, Uppercase, Lowercase };
enum class WhiteSpace : uint8_t { Normal, Pre, Nowrap, PreWrap, PreLine, BreakSpaces };
enum class VerticalAlign : uint8_t { Baseline, Sub, Super, Top, TextTop, Middle, Bottom, TextBottom, Length };
enum class FontStyle : uint8_t { Normal, Italic, Oblique };
enum class BorderStyle : uint8_t { None, Hidden, Solid, Dashed, Dotted, Double, Groove, Ridge, Inset, Outset };
enum class ListStyleType : uint8_t {
    Disc, Circle, Square, Decimal, DecimalLeadingZero, LowerRoman, UpperRoman, LowerAlpha, UpperAlpha,
    LowerGreek, None,
};
enum class ListStylePosition : uint8_t { Outside, Inside };
enum class BackgroundRepeat : uint8_t { Repeat, RepeatX, RepeatY, NoRepeat };
enum class Cursor : uint8_t { Auto, Default, Pointer, Text, Wait, Help, Move, Crosshair, NotAllowed, Progress };

// text-decoration-line bits.
constexpr uint8_t kDecorationUnderline = 1;
constexpr uint8_t kDecorationOverline = 2;
constexpr uint8_t kDecorationLineThrough = 4;
