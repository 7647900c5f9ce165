#pragma once

// The text style record elements measure and draw with. A style belongs to
// the element whose id equals tId (0: the default style); styles reached by
// inheritance are shared, never copied. A DocObject: elements link to
// styles with DocRefs. Pages hold a style per element that changes the look
// of its content, and nothing derives from Style: it has no virtual
// operations.

#include "Engine/Html/TagAttr.h"

#include <cstdint>

// How the lines of a block of text sit in their band.
enum TextAlign : uint8_t { kTextLeft = 0, kTextCenter = 1, kTextRight = 2 };

// Where text sits against the baseline of its line.
enum TextRise : int8_t { kRiseNone = 0, kRiseSuper = 1, kRiseSub = -1 };

// The letter case text is measured and drawn in (text-transform).
enum TextCase : uint8_t { kCaseAsWritten = 0, kCaseUpper = 1, kCaseLower = 2, kCaseCapitalized = 3 };

class Style final : public DocObject {
public:
    Style() = default;
    // Copies every field but tId.
    Style(const Style& other);
    Style& operator=(const Style&) = delete;
    ~Style() = default;

    // A new copy owned by the element with the given id.
    Style* clone(int id) const;

    short Indent() const { return indent; }
    void IncIndent(short d) { indent = static_cast<int16_t>(indent + d); }
    bool IsUnderline() const { return underline; }
    void SetUnderline() { underline = true; }
    void SetFace(unsigned short bits) { face = static_cast<uint16_t>(face | bits); }
    bool IsLink() const { return link; }
    void SetLink() { link = true; }
    // "tId=%d\t" in a per-thread buffer, valid until the next call.
    const char* toString() const;

    int tId = 0;
    rgb_color color = kBlack;
    rgb_color bgColor = kLightGray;
    rgb_color linkColor = kLinkColor;
    int16_t indent = 0;
    bool link = false;
    bool underline = false;
    uint16_t face = 0;   // italic 0x1, underscore 0x2, strike-through 0x10, bold 0x20
    int size = 0;        // points; 0 or less: the preference's size
    // The size actually used is size (or the preference's) times this
    // percentage: headings, SMALL, BIG, SUB, SUP and FONT SIZE scale text.
    int16_t sizePercent = 100;
    bool fixed = false;  // the fixed-width font of the preferences
    TextAlign align = kTextLeft;
    TextRise rise = kRiseNone;
    // The families a style sheet asks for, separated by line feeds (generic
    // ones in lower case), or null: the preference's font. Not owned: the
    // page's styles keep it.
    const char* family = nullptr;
    // The text is highlighted: drawn over its bgColor (MARK).
    bool highlight = false;
    // Laid out but not drawn (the page's styles: visibility hidden, or
    // opacity 0 here or around it).
    bool hidden = false;
    // Inside an element of opacity 0: hidden whatever its visibility.
    bool transparent = false;
    // Lines of text do not break between runs of such styles (nowrap).
    bool nowrap = false;
    TextCase textCase = kCaseAsWritten;
    // The height a run of text takes on its line (line-height), in pixels;
    // 0: its font's. The font's own height, for placing the text inside
    // that height (0 when not measured).
    int16_t lineHeight = 0;
    int16_t fontHeight = 0;
};

constexpr uint16_t kFaceItalic = 0x1;
constexpr uint16_t kFaceUnderscore = 0x2;
constexpr uint16_t kFaceStrikeOut = 0x10;
constexpr uint16_t kFaceBold = 0x20;
// The face bits drawn as lines along the text rather than by its font.
constexpr uint16_t kFaceLines = kFaceUnderscore | kFaceStrikeOut;

class StyleMgr {
public:
    // The default style, created at start-up and deleted at exit.
    static Style* DefaultStyleMgr;
};
