/*
 * Turns property values, as tokens or text, into declarations on a DeclarationBlock. Text enters
 * through Add, which tokenizes it and hands over to AddTokens; there custom properties and values
 * with var() are stored as text, and the rest goes to ParsePropertyValue. That function takes the
 * wide keywords itself and otherwise runs a ValueReader over a TokenCursor, for one longhand or
 * for a shorthand that is split into its longhands. The readers share that one cursor, so a reader
 * that may fail in the middle of a shorthand must leave it where the next attempt can start. Texts
 * go into the block's strings, and values refer to them by index.
 */
#include "Engine/Style/DeclarationBlock.h"

#include "Engine/Style/CssParser.h"
#include "Engine/Style/CssValueParser.h"

#include <initializer_list>

namespace {

using P = PropertyId;
using T = CssTokenType;

// One row of a keyword table. The value is an enumerator squeezed into a byte, so a table can
// serve any enumeration, and nothing but the caller's choice of table says which one the byte
// belongs to.
struct Keyword {
    // TakeKeyword walks a table until it meets an empty name and has no other bound, so a table
    // without the closing {{}, 0} row would be read past its end.
    std::string_view name;   // empty ends a table
    uint8_t value;
};

// Narrows an enumerator to the byte that Keyword and CssValue::keyword hold. Enumerators must
// therefore fit into 8 bits.
template <typename E>
constexpr uint8_t K(E e)
{
    return static_cast<uint8_t>(e);
}

// Several names may share a value: the two -webkit- names at the end give Display::Flex, so later
// code can't tell them from "flex".
const Keyword kDisplay[] = {{"inline", K(Display::Inline)}, {"block", K(Display::Block)},
    {"inline-block", K(Display::InlineBlock)}, {"list-item", K(Display::ListItem)}, {"none", K(Display::None)},
    {"table", K(Display::Table)}, {"inline-table", K(Display::InlineTable)},
    {"table-row-group", K(Display::TableRowGroup)}, {"table-header-group", K(Display::TableHeaderGroup)},
    {"table-footer-group", K(Display::TableFooterGroup)}, {"table-row", K(Display::TableRow)},
    {"table-column-group", K(Display::TableColumnGroup)}, {"table-column", K(Display::TableColumn)},
    {"table-cell", K(Display::TableCell)}, {"table-caption", K(Display::TableCaption)},
    {"flex", K(Display::Flex)}, {"inline-flex", K(Display::InlineFlex)}, {"grid", K(Display::Grid)},
    {"inline-grid", K(Display::InlineGrid)}, {"flow-root", K(Display::FlowRoot)},
    {"contents", K(Display::Contents)}, {"-webkit-box", K(Display::Flex)}, {"-webkit-flex", K(Display::Flex)},
    {{}, 0}};
const Keyword kVisibility[] = {{"visible", K(Visibility::Visible)}, {"hidden", K(Visibility::Hidden)},
    {"collapse", K(Visibility::Collapse)}, {{}, 0}};
// "space" and "round" are taken as plain repeat, which keeps the declaration valid though the
// spacing or scaling they ask for is lost.
const Keyword kRepeat[] = {{"repeat", K(BackgroundRepeat::Repeat)}, {"repeat-x", K(BackgroundRepeat::RepeatX)},
    {"repeat-y", K(BackgroundRepeat::RepeatY)}, {"no-repeat", K(BackgroundRepeat::NoRepeat)},
    {"space", K(BackgroundRepeat::Repeat)}, {"round", K(BackgroundRepeat::Repeat)}, {{}, 0}};
// "larger" and "smaller" stand in the same table as the absolute sizes, but they depend on another
// font size, so they stay keywords here and no pixel size is worked out.
const Keyword kFontSize[] = {{"xx-small", K(FontSizeKeyword::XXSmall)}, {"x-small", K(FontSizeKeyword::XSmall)},
    {"small", K(FontSizeKeyword::Small)}, {"medium", K(FontSizeKeyword::Medium)},
    {"large", K(FontSizeKeyword::Large)}, {"x-large", K(FontSizeKeyword::XLarge)},
    {"xx-large", K(FontSizeKeyword::XXLarge)}, {"xxx-large", K(FontSizeKeyword::XXXLarge)},
    {"larger", K(FontSizeKeyword::Larger)}, {"smaller", K(FontSizeKeyword::Smaller)}, {{}, 0}};
const Keyword kFontStyle[] = {{"normal", K(FontStyle::Normal)}, {"italic", K(FontStyle::Italic)},
    {"oblique", K(FontStyle::Oblique)}, {{}, 0}};
// "match-parent" is read as Start, and the prefixed names fall on the plain alignments.
const Keyword kTextAlign[] = {{"start", K(TextAlignment::Start)}, {"left", K(TextAlignment::Left)},
    {"right", K(TextAlignment::Right)}, {"center", K(TextAlignment::Center)},
    {"justify", K(TextAlignment::Justify)}, {"end", K(TextAlignment::End)},
    {"match-parent", K(TextAlignment::Start)}, {"-webkit-center", K(TextAlignment::Center)},
    {"-moz-center", K(TextAlignment::Center)}, {"-webkit-left", K(TextAlignment::Left)},
    {"-webkit-right", K(TextAlignment::Right)}, {{}, 0}};
const Keyword kTextTransform[] = {{"none", K(TextTransform::None)}, {"capitalize", K(TextTransform::Capitalize)},
    {"uppercase", K(TextTransform::Uppercase)}, {"lowercase", K(TextTransform::Lowercase)}, {{}, 0}};
const Keyword kWhiteSpace[] = {{"normal", K(WhiteSpace::Normal)}, {"pre", K(WhiteSpace::Pre)},
    {"nowrap", K(WhiteSpace::Nowrap)}, {"pre-wrap", K(WhiteSpace::PreWrap)}, {"pre-line", K(WhiteSpace::PreLine)},
    {"break-spaces", K(WhiteSpace::BreakSpaces)}, {{}, 0}};
// VerticalAlign::Length has no name here on purpose of the grammar: it is set by ReadLonghand when
// a length is read in place of a word.
const Keyword kVerticalAlign[] = {{"baseline", K(VerticalAlign::Baseline)}, {"sub", K(VerticalAlign::Sub)},
    {"super", K(VerticalAlign::Super)}, {"top", K(VerticalAlign::Top)}, {"text-top", K(VerticalAlign::TextTop)},
    {"middle", K(VerticalAlign::Middle)}, {"bottom", K(VerticalAlign::Bottom)},
    {"text-bottom", K(VerticalAlign::TextBottom)}, {{}, 0}};
const Keyword kBorderStyle[] = {{"none", K(BorderStyle::None)}, {"hidden", K(BorderStyle::Hidden)},
    {"solid", K(BorderStyle::Solid)}, {"dashed", K(BorderStyle::Dashed)}, {"dotted", K(BorderStyle::Dotted)},
    {"double", K(BorderStyle::Double)}, {"groove", K(BorderStyle::Groove)}, {"ridge", K(BorderStyle::Ridge)},
    {"inset", K(BorderStyle::Inset)}, {"outset", K(BorderStyle::Outset)}, {{}, 0}};
// The "latin" names are synonyms of the "alpha" ones. An identifier missing from this table is not
// an error; ReadLonghand turns it into Decimal.
const Keyword kListStyleType[] = {{"disc", K(ListStyleType::Disc)}, {"circle", K(ListStyleType::Circle)},
    {"square", K(ListStyleType::Square)}, {"decimal", K(ListStyleType::Decimal)},
    {"decimal-leading-zero", K(ListStyleType::DecimalLeadingZero)}, {"lower-roman", K(ListStyleType::LowerRoman)},
    {"upper-roman", K(ListStyleType::UpperRoman)}, {"lower-alpha", K(ListStyleType::LowerAlpha)},
    {"lower-latin", K(ListStyleType::LowerAlpha)}, {"upper-alpha", K(ListStyleType::UpperAlpha)},
    {"upper-latin", K(ListStyleType::UpperAlpha)}, {"lower-greek", K(ListStyleType::LowerGreek)},
    {"none", K(ListStyleType::None)}, {{}, 0}};
const Keyword kListStylePosition[] = {{"outside", K(ListStylePosition::Outside)},
    {"inside", K(ListStylePosition::Inside)}, {{}, 0}};
// The logical names are mapped to fixed sides, inline-start to left and inline-end to right,
// without regard to the text direction. kClear does the same, so that the two agree.
const Keyword kFloat[] = {{"none", K(Float::None)}, {"left", K(Float::Left)}, {"right", K(Float::Right)},
    {"inline-start", K(Float::Left)}, {"inline-end", K(Float::Right)}, {{}, 0}};
const Keyword kClear[] = {{"none", K(Clear::None)}, {"left", K(Clear::Left)}, {"right", K(Clear::Right)},
    {"both", K(Clear::Both)}, {"inline-start", K(Clear::Left)}, {"inline-end", K(Clear::Right)}, {{}, 0}};
const Keyword kPosition[] = {{"static", K(Position::Static)}, {"relative", K(Position::Relative)},
    {"absolute", K(Position::Absolute)}, {"fixed", K(Position::Fixed)}, {"sticky", K(Position::Sticky)},
    {"-webkit-sticky", K(Position::Sticky)}, {{}, 0}};
// "overlay" gives the same value as "auto".
const Keyword kOverflow[] = {{"visible", K(Overflow::Visible)}, {"hidden", K(Overflow::Hidden)},
    {"scroll", K(Overflow::Scroll)}, {"auto", K(Overflow::Auto)}, {"clip", K(Overflow::Clip)},
    {"overlay", K(Overflow::Auto)}, {{}, 0}};
const Keyword kFlexDirection[] = {{"row", K(FlexDirection::Row)}, {"row-reverse", K(FlexDirection::RowReverse)},
    {"column", K(FlexDirection::Column)}, {"column-reverse", K(FlexDirection::ColumnReverse)}, {{}, 0}};
const Keyword kBoxSizing[] = {{"content-box", K(BoxSizing::ContentBox)}, {"border-box", K(BoxSizing::BorderBox)},
    {{}, 0}};
const Keyword kBorderCollapse[] = {{"separate", K(BorderCollapse::Separate)},
    {"collapse", K(BorderCollapse::Collapse)}, {{}, 0}};
const Keyword kCaptionSide[] = {{"top", K(CaptionSide::Top)}, {"bottom", K(CaptionSide::Bottom)}, {{}, 0}};
// The many cursor names are folded onto the few shapes of the Cursor enumeration: the resize and
// grab names become Move, for example, and "none" becomes Default, so it does not hide the
// pointer.
const Keyword kCursor[] = {{"auto", K(Cursor::Auto)}, {"default", K(Cursor::Default)},
    {"none", K(Cursor::Default)}, {"context-menu", K(Cursor::Default)}, {"pointer", K(Cursor::Pointer)},
    {"hand", K(Cursor::Pointer)}, {"text", K(Cursor::Text)}, {"vertical-text", K(Cursor::Text)},
    {"wait", K(Cursor::Wait)}, {"progress", K(Cursor::Progress)}, {"help", K(Cursor::Help)},
    {"move", K(Cursor::Move)}, {"all-scroll", K(Cursor::Move)}, {"grab", K(Cursor::Move)},
    {"grabbing", K(Cursor::Move)}, {"crosshair", K(Cursor::Crosshair)}, {"cell", K(Cursor::Crosshair)},
    {"not-allowed", K(Cursor::NotAllowed)}, {"no-drop", K(Cursor::NotAllowed)}, {"copy", K(Cursor::Default)},
    {"alias", K(Cursor::Default)}, {"zoom-in", K(Cursor::Default)}, {"zoom-out", K(Cursor::Default)},
    {"col-resize", K(Cursor::Move)}, {"row-resize", K(Cursor::Move)}, {"n-resize", K(Cursor::Move)},
    {"e-resize", K(Cursor::Move)}, {"s-resize", K(Cursor::Move)}, {"w-resize", K(Cursor::Move)},
    {"ne-resize", K(Cursor::Move)}, {"nw-resize", K(Cursor::Move)}, {"se-resize", K(Cursor::Move)},
    {"sw-resize", K(Cursor::Move)}, {"ew-resize", K(Cursor::Move)}, {"ns-resize", K(Cursor::Move)},
    {"nesw-resize", K(Cursor::Move)}, {"nwse-resize", K(Cursor::Move)}, {{}, 0}};

// Matches the next token against a table without regard to case. On a match it steps over the
// token; otherwise both the cursor and *out are left alone, so a caller can go on to try another
// table or another kind of value.
bool TakeKeyword(TokenCursor& c, const Keyword* table, uint8_t* out)
{
    const CssToken& t = c.Peek();
    if (t.type != T::Ident)
        return false;
    for (const Keyword* k = table; !k->name.empty(); k++) {
        if (CssEqualsIgnoringCase(t.value, k->name)) {
            *out = k->value;
            c.Advance();
            return true;
        }
    }
    return false;
}

// Builds a keyword value. The byte 0 also serves as "none" for pictures, for decoration lines and
// for content, where no enumeration is involved.
CssValue KeywordValue(uint8_t k)
{
    CssValue v;
    v.kind = CssValue::kKeyword;
    v.keyword = k;
    return v;
}

// With kFixed this is a length of zero, because SpecLength starts with zero coefficients; the
// caller then fills in the units. With another type, such as kAuto, the type alone carries the
// meaning.
CssValue LengthValue(Length::Type type)
{
    CssValue v;
    v.kind = CssValue::kLength;
    v.lengthType = type;
    return v;
}

// Reads one value of a longhand (or one part of a shorthand). The parser
// needs the block for strings.
class ValueReader {
public:
    // Both are held by reference: reading moves the caller's own cursor, which is how callers can
    // test AtEnd() afterwards, and cursor and block must outlive the reader.
    ValueReader(TokenCursor& c, DeclarationBlock& block) : c(c), block(block) {}

    // The leading :: is needed because this method's name hides the struct Keyword inside the
    // class. *v is written only on a match, so a default already stored there survives a failed
    // try.
    bool Keyword(const ::Keyword* table, CssValue* v)
    {
        uint8_t k;
        if (!TakeKeyword(c, table, &k))
            return false;
        *v = KeywordValue(k);
        return true;
    }

    // Tries the given words first, then a length within the flags. For "2em" the result is a
    // kFixed value whose em coefficient is 2; a word such as "auto" gives a value of the type
    // paired with it.
    bool LengthOr(unsigned flags, std::initializer_list<std::pair<const char*, Length::Type>> words, CssValue* v)
    {
        for (const auto& w : words) {
            if (c.TakeIdent(w.first)) {
                *v = LengthValue(w.second);
                return true;
            }
        }
        // A failed ReadLength may have moved the cursor, so the position is put back.
        // BorderSpacing counts on this when it tries for a second length that may not be there.
        size_t at = c.pos;
        // Read into a local value first, so that *v is not left half written when the length turns
        // out to be invalid.
        CssValue l = LengthValue(Length::kFixed);
        if (!ReadLength(c, flags, &l.length)) {
            c.pos = at;
            return false;
        }
        *v = l;
        return true;
    }

    // Puts the cursor back on failure, which lets the border and background shorthands try the
    // same token as something else.
    bool Color(CssValue* v)
    {
        size_t at = c.pos;
        bool current;
        CssValue col;
        col.kind = CssValue::kColor;
        if (!ReadColor(c, &col.color, &current)) {
            c.pos = at;
            return false;
        }
        // currentcolor has no fixed colour at this point, as it depends on the element, so the
        // kind records it and col.color is not to be used.
        if (current)
            col.kind = CssValue::kCurrentColor;
        *v = col;
        return true;
    }

    // url(...) or none; gradients and other images read as none, so that a
    // background shorthand that names one keeps its colour.
    bool Image(CssValue* v)
    {
        const CssToken& t = c.Peek();
        if (t.type == T::Ident && CssEqualsIgnoringCase(t.value, "none")) {
            c.Advance();
            *v = KeywordValue(0);
            return true;
        }
        // An unquoted address comes as a single Url token. The value gets an index into the
        // block's strings, not the text itself.
        if (t.type == T::Url) {
            c.Advance();
            v->kind = CssValue::kUrl;
            v->index = block.Keep(t.value);
            return true;
        }
        if (t.type == T::Function) {
            std::string_view name = t.value;
            if (CssEqualsIgnoringCase(name, "url")) {
                c.Advance();
                // A quoted address comes as a function token, a string and a closing parenthesis.
                // The || makes sure that the parenthesis is only taken once the string has been
                // found.
                const CssToken& s = c.Take();
                if (s.type != T::String || c.Take().type != T::RightParen)
                    return false;
                v->kind = CssValue::kUrl;
                v->index = block.Keep(s.value);
                return true;
            }
            // "-gradient" has 9 characters, so "linear-gradient" with 15 is compared from position
            // 6 on. The size test must come first: for a shorter name the subtraction would wrap
            // around and substr would throw.
            if (name.size() > 9 && CssEqualsIgnoringCase(name.substr(name.size() - 9), "-gradient")) {
                // The arguments are skipped as a block, so their colours and commas are not
                // mistaken for parts of the shorthand around them.
                c.SkipBlock();
                *v = KeywordValue(0);
                return true;
            }
        }
        return false;
    }

    bool BorderWidth(CssValue* v)
    {
        // The words become pixel lengths at once, so later code sees no difference between "thick"
        // and "5px". The 3 for medium must agree with the default that BorderParts sets.
        static const struct {
            const char* name;
            float px;
        } kWidths[] = {{"thin", 1}, {"medium", 3}, {"thick", 5}};
        for (const auto& w : kWidths) {
            if (c.TakeIdent(w.name)) {
                *v = LengthValue(Length::kFixed);
                v->length.v[kUnitPx] = w.px;
                return true;
            }
        }
        // Flags of 0 ask for neither percentages nor negative lengths.
        return LengthOr(0, {}, v);
    }

    bool FontSize(CssValue* v)
    {
        return Keyword(kFontSize, v) || LengthOr(kAllowPercent, {}, v);
    }

    // Yields a number for "normal", "bold" and numeric weights, and a keyword for the two relative
    // words, so users of the value must look at its kind.
    bool Weight(CssValue* v)
    {
        const CssToken& t = c.Peek();
        if (t.type == T::Ident) {
            float weight = 0;
            if (CssEqualsIgnoringCase(t.value, "normal"))
                weight = 400;
            else if (CssEqualsIgnoringCase(t.value, "bold"))
                weight = 700;
            // 0 means that neither word matched. It can't be confused with a real weight, since
            // those start at 1.
            if (weight != 0) {
                c.Advance();
                v->kind = CssValue::kNumber;
                v->number = weight;
                return true;
            }
            // These two depend on the inherited weight, which isn't known while parsing, so they
            // are kept as words.
            if (CssEqualsIgnoringCase(t.value, "bolder") || CssEqualsIgnoringCase(t.value, "lighter")) {
                bool bolder = CssEqualsIgnoringCase(t.value, "bolder");
                c.Advance();
                *v = KeywordValue(K(bolder ? FontWeightKeyword::Bolder : FontWeightKeyword::Lighter));
                return true;
            }
            // The cursor still stands on the identifier here, so ReadFont can go on to test it as
            // "small-caps" or a stretch word.
            return false;
        }
        size_t at = c.pos;
        float n;
        // Both ends of the range are allowed: 1 and 1000 pass, 0 and 1001 fail. In the font
        // shorthand a failure here returns the token to be tried as the size.
        if (ReadNumber(c, &n) && n >= 1 && n <= 1000) {
            v->kind = CssValue::kNumber;
            v->number = n;
            return true;
        }
        c.pos = at;
        return false;
    }

    bool FontStyleValue(CssValue* v)
    {
        if (!Keyword(kFontStyle, v))
            return false;
        // "oblique 10deg": the angle changes nothing drawn here.
        if (v->keyword == K(FontStyle::Oblique) && c.Peek().type == T::Dimension)
            c.Advance();
        return true;
    }

    // A bare number is kept as kNumber, apart from the lengths: "1.5" gives the number 1.5, while
    // "150%" goes on to LengthOr and becomes a percentage. The two must not be merged, as CSS
    // inherits a number as a factor but a percentage as its computed length.
    bool LineHeight(CssValue* v)
    {
        if (c.TakeIdent("normal")) {
            *v = LengthValue(Length::kNormal);
            return true;
        }
        size_t at = c.pos;
        float n;
        if (ReadNumber(c, &n)) {
            // Negative factors are invalid, while 0 is accepted.
            if (n < 0)
                return false;
            v->kind = CssValue::kNumber;
            v->number = n;
            return true;
        }
        c.pos = at;
        return LengthOr(kAllowPercent, {}, v);
    }

    // A list of families: strings, or identifiers joined by single blanks.
    bool Families(CssValue* v)
    {
        // The families are gathered in one string with a line break between them, in order of
        // preference. For example, "Open Sans", Arial, SANS-SERIF with the first one quoted is
        // kept as Open Sans, Arial and sans-serif on three lines.
        std::string list;
        for (;;) {
            const CssToken& t = c.Peek();
            std::string name;
            if (t.type == T::String) {
                name = std::string(t.value);
                c.Advance();
            } else if (t.type == T::Ident) {
                // An unquoted name may span several identifiers: Times New Roman is three tokens,
                // joined here with one blank between each pair however they were spaced.
                while (c.Peek().type == T::Ident) {
                    if (!name.empty())
                        name += ' ';
                    name += std::string(c.Take().value);
                }
                // Unquoted generic names get the spelling of this table, so whoever reads the list
                // can compare them exactly. Quoted names don't pass through here, because a quoted
                // "serif" names a real family in CSS.
                static const char* const kGeneric[] = {"serif", "sans-serif", "monospace", "cursive", "fantasy",
                    "system-ui", "ui-monospace", "ui-sans-serif", "ui-serif"};
                for (const char* g : kGeneric)
                    if (CssEqualsIgnoringCase(name, g))
                        name = g;
            } else {
                // Also reached after a trailing comma, since the loop then finds no further name;
                // "Arial," is therefore refused as a whole.
                return false;
            }
            // An empty quoted name makes the whole list invalid. This also keeps empty lines out
            // of the joined string.
            if (name.empty())
                return false;
            if (!list.empty())
                list += '\n';
            list += name;
            if (c.Peek().type != T::Comma)
                break;
            c.Advance();
        }
        v->kind = CssValue::kFamilies;
        v->index = block.Keep(list);
        return true;
    }

    // Joins the strings and steps over the other parts it knows: "a" attr(x) "b" gives the text
    // ab. Unlike most readers it runs until the tokens end, and an unknown part makes the whole
    // value invalid.
    bool Content(CssValue* v)
    {
        if (c.TakeIdent("normal") || c.TakeIdent("none")) {
            *v = KeywordValue(0);
            return true;
        }
        std::string text;
        // Tells a value with no parts from one whose text is merely empty. A lone open-quote is
        // valid and gives a kString with empty text, which is not the same as the keyword 0 of
        // "none".
        bool any = false;
        for (;;) {
            const CssToken& t = c.Peek();
            if (t.type == T::EndOfFile)
                break;
            if (t.type == T::String) {
                text += t.value;
                c.Advance();
            } else if (t.type == T::Function &&
                (CssEqualsIgnoringCase(t.value, "attr") || CssEqualsIgnoringCase(t.value, "counter") ||
                    CssEqualsIgnoringCase(t.value, "counters") || CssEqualsIgnoringCase(t.value, "url"))) {
                // Generated text from attributes and counters is not made.
                c.SkipBlock();
            } else if (t.type == T::Url) {
                c.Advance();
            } else if (t.type == T::Ident &&
                (CssEqualsIgnoringCase(t.value, "open-quote") || CssEqualsIgnoringCase(t.value, "close-quote") ||
                    CssEqualsIgnoringCase(t.value, "no-open-quote") ||
                    CssEqualsIgnoringCase(t.value, "no-close-quote"))) {
                c.Advance();
            } else {
                return false;
            }
            any = true;
        }
        if (!any)
            return false;
        v->kind = CssValue::kString;
        v->index = block.Keep(text);
        return true;
    }

    bool Cursor(CssValue* v)
    {
        // Pictures first, each with an optional hot spot, then a keyword.
        for (;;) {
            const CssToken& t = c.Peek();
            if (t.type == T::Url || (t.type == T::Function && CssEqualsIgnoringCase(t.value, "url"))) {
                if (t.type == T::Url)
                    c.Advance();
                else
                    c.SkipBlock();
                // The hot spot is two numbers or none at all. After a first number the second is
                // required, so "url(a.cur) 4, pointer" is refused and "url(a.cur) 4 4, pointer" is
                // read.
                float ignored;
                if (ReadNumber(c, &ignored) && !ReadNumber(c, &ignored))
                    return false;
                // A comma must follow a picture, and so the list has to end in a keyword. That
                // keyword is the only part kept.
                if (c.Take().type != T::Comma)
                    return false;
                continue;
            }
            return Keyword(kCursor, v);
        }
    }

    TokenCursor& c;
    DeclarationBlock& block;
};

// The longhands of a shorthand, in the order they are written.
struct Longhand {
    // A half-open range over an array owned elsewhere. Both pointers are null for an empty range,
    // over which a range-based for runs zero times.
    const P* first;
    const P* last;
    const P* begin() const { return first; }
    const P* end() const { return last; }
    size_t size() const { return size_t(last - first); }
};

// The result points into the array passed in, so the array must be static, as those in Longhands
// are; a plain local one would be gone when the function returns.
template <size_t N>
Longhand Of(const P (&a)[N])
{
    return Longhand{a, a + N};
}

// The order within each array matters to the users: FourSides hands out values by position, and
// the border branch of ReadShorthand splits the list into equal thirds.
Longhand Longhands(P id)
{
    switch (id) {
    case P::Margin: {
        static const P k[] = {P::MarginTop, P::MarginRight, P::MarginBottom, P::MarginLeft};
        return Of(k);
    }
    case P::Padding: {
        static const P k[] = {P::PaddingTop, P::PaddingRight, P::PaddingBottom, P::PaddingLeft};
        return Of(k);
    }
    case P::BorderWidth: {
        static const P k[] = {P::BorderTopWidth, P::BorderRightWidth, P::BorderBottomWidth, P::BorderLeftWidth};
        return Of(k);
    }
    case P::BorderStyle: {
        static const P k[] = {P::BorderTopStyle, P::BorderRightStyle, P::BorderBottomStyle, P::BorderLeftStyle};
        return Of(k);
    }
    case P::BorderColor: {
        static const P k[] = {P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor};
        return Of(k);
    }
    case P::BorderTop: {
        static const P k[] = {P::BorderTopWidth, P::BorderTopStyle, P::BorderTopColor};
        return Of(k);
    }
    case P::BorderRight: {
        static const P k[] = {P::BorderRightWidth, P::BorderRightStyle, P::BorderRightColor};
        return Of(k);
    }
    case P::BorderBottom: {
        static const P k[] = {P::BorderBottomWidth, P::BorderBottomStyle, P::BorderBottomColor};
        return Of(k);
    }
    case P::BorderLeft: {
        static const P k[] = {P::BorderLeftWidth, P::BorderLeftStyle, P::BorderLeftColor};
        return Of(k);
    }
    // Grouped by part and not by side: four widths, four styles, four colours. Listing it side by
    // side would give the wrong kind of value to most of the longhands.
    case P::Border: {
        static const P k[] = {P::BorderTopWidth, P::BorderRightWidth, P::BorderBottomWidth, P::BorderLeftWidth, P::BorderTopStyle, P::BorderRightStyle, P::BorderBottomStyle, P::BorderLeftStyle, P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor};
        return Of(k);
    }
    case P::Font: {
        static const P k[] = {P::FontStyle, P::FontWeight, P::FontSize, P::LineHeight, P::FontFamily};
        return Of(k);
    }
    case P::ListStyle: {
        static const P k[] = {P::ListStyleType, P::ListStylePosition, P::ListStyleImage};
        return Of(k);
    }
    case P::Background: {
        static const P k[] = {P::BackgroundColor, P::BackgroundImage, P::BackgroundRepeat};
        return Of(k);
    }
    case P::TextDecoration: {
        static const P k[] = {P::TextDecorationLine};
        return Of(k);
    }
    case P::Overflow: {
        static const P k[] = {P::OverflowX, P::OverflowY};
        return Of(k);
    }
    case P::BorderSpacing: {
        static const P k[] = {P::BorderSpacingX, P::BorderSpacingY};
        return Of(k);
    }
    // A property that is not a shorthand gets an empty range, so a loop over it pushes nothing.
    default:
        return Longhand{nullptr, nullptr};
    }
}

// The value of one longhand; the cursor must reach the end.
bool ReadLonghand(P id, ValueReader& r, CssValue* v)
{
    // This function does not test for the end itself: the caller does, which is what lets
    // FourSides call it again and again on one cursor. Margins, offsets, text-indent and
    // vertical-align use kNeg; paddings and sizes use kPct, since they can't be negative.
    constexpr unsigned kPct = kAllowPercent;
    constexpr unsigned kNeg = kAllowPercent | kAllowNegative;
    switch (id) {
    case P::Display:
        return r.Keyword(kDisplay, v);
    case P::Visibility:
        return r.Keyword(kVisibility, v);
    case P::Color:
    case P::BackgroundColor:
    case P::BorderTopColor:
    case P::BorderRightColor:
    case P::BorderBottomColor:
    case P::BorderLeftColor:
        return r.Color(v);
    case P::BackgroundImage:
    case P::ListStyleImage:
        return r.Image(v);
    case P::BackgroundRepeat: {
        if (!r.Keyword(kRepeat, v))
            return false;
        CssValue second;
        // A single word stands as it is. With two, "repeat no-repeat" gives x true and y false,
        // hence RepeatX, and "no-repeat no-repeat" gives NoRepeat.
        if (r.Keyword(kRepeat, &second)) {
            // Two values: horizontal then vertical.
            bool x = v->keyword == K(BackgroundRepeat::Repeat), y = second.keyword == K(BackgroundRepeat::Repeat);
            v->keyword = K(x && y ? BackgroundRepeat::Repeat
                    : x          ? BackgroundRepeat::RepeatX
                    : y          ? BackgroundRepeat::RepeatY
                                 : BackgroundRepeat::NoRepeat);
        }
        return true;
    }
    case P::FontFamily:
        return r.Families(v);
    case P::FontSize:
        return r.FontSize(v);
    case P::FontWeight:
        return r.Weight(v);
    case P::FontStyle:
        return r.FontStyleValue(v);
    case P::LineHeight:
        return r.LineHeight(v);
    case P::TextAlign:
        return r.Keyword(kTextAlign, v);
    case P::TextDecorationLine: {
        if (r.c.TakeIdent("none")) {
            *v = KeywordValue(0);
            return true;
        }
        uint8_t lines = 0;
        bool any = false;
        for (;;) {
            // The conditions are tried from top to bottom and stop at the first word that is
            // taken, so a pass consumes at most one word and yields its bit.
            uint8_t bit = r.c.TakeIdent("underline")      ? kDecorationUnderline
                : r.c.TakeIdent("overline")               ? kDecorationOverline
                : r.c.TakeIdent("line-through")           ? kDecorationLineThrough
                : r.c.TakeIdent("blink")                  ? uint8_t(0x80)
                                                          : uint8_t(0);
            if (bit == 0 || (lines & bit) != 0)
                break;
            // "underline overline" adds up to 1 | 2 = 3. The bit 0x80 for "blink" lives only
            // inside this loop and is masked out of the stored value.
            lines |= bit;
            any = true;
        }
        *v = KeywordValue(uint8_t(lines & 0x7f));
        // "blink" alone is valid and stores 0, the same as "none". If no word was found, *v has
        // still been set to 0, which matches the default that ReadTextDecoration starts with.
        return any;
    }
    case P::TextIndent:
        return r.LengthOr(kNeg, {}, v);
    case P::TextTransform:
        return r.Keyword(kTextTransform, v);
    case P::WhiteSpace:
        return r.Keyword(kWhiteSpace, v);
    case P::VerticalAlign:
        if (r.Keyword(kVerticalAlign, v))
            return true;
        if (!r.LengthOr(kNeg, {}, v))
            return false;
        // The kind is kLength here, and the keyword is set as well, so code that looks only at the
        // keyword also learns that a length was given.
        v->keyword = K(VerticalAlign::Length);
        return true;
    case P::MarginTop:
    case P::MarginRight:
    case P::MarginBottom:
    case P::MarginLeft:
    case P::Top:
    case P::Right:
    case P::Bottom:
    case P::Left:
        return r.LengthOr(kNeg, {{"auto", Length::kAuto}}, v);
    case P::PaddingTop:
    case P::PaddingRight:
    case P::PaddingBottom:
    case P::PaddingLeft:
        return r.LengthOr(kPct, {}, v);
    case P::BorderTopWidth:
    case P::BorderRightWidth:
    case P::BorderBottomWidth:
    case P::BorderLeftWidth:
        return r.BorderWidth(v);
    case P::BorderTopStyle:
    case P::BorderRightStyle:
    case P::BorderBottomStyle:
    case P::BorderLeftStyle:
        return r.Keyword(kBorderStyle, v);
    case P::Width:
    case P::Height:
        // The sizes that depend on content are accepted and treated as auto. In the maximum sizes
        // below, the same words mean no limit instead.
        return r.LengthOr(kPct, {{"auto", Length::kAuto}, {"min-content", Length::kAuto},
            {"max-content", Length::kAuto}, {"fit-content", Length::kAuto}, {"-webkit-fill-available", Length::kAuto},
            {"-moz-available", Length::kAuto}}, v);
    case P::MinWidth:
    case P::MinHeight:
        return r.LengthOr(kPct, {{"auto", Length::kAuto}, {"min-content", Length::kAuto},
            {"max-content", Length::kAuto}, {"fit-content", Length::kAuto}}, v);
    case P::MaxWidth:
    case P::MaxHeight:
        return r.LengthOr(kPct, {{"none", Length::kNone}, {"min-content", Length::kNone},
            {"max-content", Length::kNone}, {"fit-content", Length::kNone}}, v);
    case P::ListStyleType: {
        if (r.Keyword(kListStyleType, v))
            return true;
        // Other counter styles are valid names and fall back to decimal.
        if (r.c.Peek().type != T::Ident)
            return false;
        // Any identifier passes here, so ReadListStyle must try its other parts before it asks for
        // a type.
        r.c.Advance();
        *v = KeywordValue(K(ListStyleType::Decimal));
        return true;
    }
    case P::ListStylePosition:
        return r.Keyword(kListStylePosition, v);
    case P::Float:
        return r.Keyword(kFloat, v);
    case P::Clear:
        return r.Keyword(kClear, v);
    case P::Position:
        return r.Keyword(kPosition, v);
    case P::OverflowX:
    case P::OverflowY:
        return r.Keyword(kOverflow, v);
    case P::BoxSizing:
        return r.Keyword(kBoxSizing, v);
    case P::FlexDirection:
        return r.Keyword(kFlexDirection, v);
    case P::BorderCollapse:
        return r.Keyword(kBorderCollapse, v);
    case P::BorderSpacingX:
    case P::BorderSpacingY:
        return r.LengthOr(0, {}, v);
    case P::CaptionSide:
        return r.Keyword(kCaptionSide, v);
    case P::Cursor:
        return r.Cursor(v);
    // A percentage is turned into a fraction, 50% into 0.5, and values out of range are clamped
    // and not refused: "1.5" gives 1 and "-2" gives 0.
    case P::Opacity: {
        const CssToken& t = r.c.Peek();
        float n;
        if (t.type == T::Percentage) {
            r.c.Advance();
            n = float(t.number / 100);
        } else if (!ReadNumber(r.c, &n)) {
            return false;
        }
        v->kind = CssValue::kNumber;
        v->number = n < 0 ? 0 : n > 1 ? 1 : n;
        return true;
    }
    case P::Content:
        return r.Content(v);
    case P::ZIndex: {
        if (r.c.TakeIdent("auto")) {
            *v = LengthValue(Length::kAuto);
            return true;
        }
        const CssToken& t = r.c.Take();
        // Only integers are valid, so "1.5" is refused. The value is then stored as a float, which
        // holds integers exactly up to 16777216 in size.
        if (t.type != T::Number || !t.isInteger)
            return false;
        v->kind = CssValue::kNumber;
        v->number = float(t.number);
        return true;
    }
    default:
        return false;
    }
}

// The common way into the block for typed values. It also raises the flags that sum up the block,
// which it never lowers, so shorthand readers should push only when the whole value has been found
// valid.
void Push(DeclarationBlock& out, P id, const CssValue& v, bool important)
{
    Declaration d;
    d.id = id;
    d.important = important;
    d.value = v;
    out.decls.push_back(d);
    if (important)
        out.hasImportant = true;
    // One length with a vw or vh part is enough to mark the whole block.
    if (v.kind == CssValue::kLength && v.length.UsesViewport())
        out.usesViewport = true;
}

// Top, right, bottom, left from one to four values.
bool FourSides(P id, ValueReader& r, bool important, DeclarationBlock& out)
{
    auto sides = Longhands(id);
    // The grammar of the first side is used for all of them, so the four longhands must accept the
    // same values.
    P first = *sides.begin();
    CssValue v[4];
    int n = 0;
    while (n < 4 && !r.c.AtEnd()) {
        if (!ReadLonghand(first, r, &v[n]))
            return false;
        n++;
    }
    // A fifth value leaves the cursor short of the end and is refused here.
    if (n == 0 || !r.c.AtEnd())
        return false;
    // The order of these steps counts, since the left side copies the right one after that has
    // been filled. "1px" gives 1 1 1 1, "1px 2px" gives 1 2 1 2, and "1px 2px 3px" gives 1 2 3 2,
    // from the top clockwise.
    if (n < 2)
        v[1] = v[0];
    if (n < 3)
        v[2] = v[0];
    if (n < 4)
        v[3] = v[1];
    int i = 0;
    for (P side : sides)
        Push(out, side, v[i++], important);
    return true;
}

// Width, style and colour in any order, each at most once.
bool BorderParts(ValueReader& r, CssValue* width, CssValue* style, CssValue* color)
{
    // The defaults are stored before anything is read, because a border shorthand also resets the
    // parts it leaves out: "solid" alone gives 3px, solid and currentcolor.
    bool haveWidth = false, haveStyle = false, haveColor = false;
    *width = LengthValue(Length::kFixed);
    width->length.v[kUnitPx] = 3;   // medium
    *style = KeywordValue(K(BorderStyle::None));
    color->kind = CssValue::kCurrentColor;
    while (!r.c.AtEnd()) {
        // A part that has been read is not tried again, so in "1px 2px" the second length is
        // offered only as a style and a colour, and the declaration fails.
        if (!haveWidth && r.BorderWidth(width))
            haveWidth = true;
        else if (!haveStyle && r.Keyword(kBorderStyle, style))
            haveStyle = true;
        else if (!haveColor && r.Color(color))
            haveColor = true;
        else
            return false;
    }
    // A value without any part is invalid, even though the defaults are in place.
    return haveWidth || haveStyle || haveColor;
}

// Reads everything into local values and pushes the five longhands at the end, so parts not
// written are reset to normal, 400 and a normal line height. Size and family have no default and
// must be given.
bool ReadFont(ValueReader& r, bool important, DeclarationBlock& out)
{
    TokenCursor& c = r.c;
    static const char* const kSystemFonts[] = {"caption", "icon", "menu", "message-box", "small-caption",
        "status-bar"};
    CssValue style = KeywordValue(K(FontStyle::Normal)), weight, size, height = LengthValue(Length::kNormal),
             family;
    weight.kind = CssValue::kNumber;
    weight.number = 400;
    for (const char* s : kSystemFonts) {
        // A system font name must stand alone. It is not looked up: each of them gives the medium
        // size and the family "system-ui".
        if (c.TakeIdent(s)) {
            if (!c.AtEnd())
                return false;
            size = KeywordValue(K(FontSizeKeyword::Medium));
            family.kind = CssValue::kFamilies;
            family.index = out.Keep("system-ui");
            Push(out, P::FontStyle, style, important);
            Push(out, P::FontWeight, weight, important);
            Push(out, P::FontSize, size, important);
            Push(out, P::LineHeight, height, important);
            Push(out, P::FontFamily, family, important);
            return true;
        }
    }
    // Style, variant, weight and stretch in any order before the size;
    // "normal" fits any of them.
    bool haveStyle = false, haveWeight = false, haveVariant = false, haveStretch = false;
    // At most four words can precede the size. "italic bold 12px/1.5 Arial" takes one word in each
    // of the first two passes, finds no match in the third and leaves the loop with the cursor on
    // 12px.
    for (int i = 0; i < 4; i++) {
        if (c.TakeIdent("normal"))
            continue;
        if (!haveStyle && r.FontStyleValue(&style)) {
            haveStyle = true;
            continue;
        }
        // Saved because a number may have to be given back when nothing follows it.
        size_t at = c.pos;
        if (!haveWeight && r.Weight(&weight)) {
            // A number is a weight only when a size follows.
            if (c.Peek().type == T::EndOfFile) {
                c.pos = at;
                break;
            }
            haveWeight = true;
            continue;
        }
        // small-caps and the stretch words are checked for validity but produce no declaration.
        if (!haveVariant && c.TakeIdent("small-caps")) {
            haveVariant = true;
            continue;
        }
        static const char* const kStretch[] = {"ultra-condensed", "extra-condensed", "condensed",
            "semi-condensed", "semi-expanded", "expanded", "extra-expanded", "ultra-expanded"};
        bool stretched = false;
        for (const char* s : kStretch)
            if (!haveStretch && c.TakeIdent(s))
                stretched = true;
        if (stretched) {
            haveStretch = true;
            continue;
        }
        break;
    }
    if (!r.FontSize(&size))
        return false;
    // The line height is optional, but once the slash has been taken it must follow. Without a
    // slash the height stays normal.
    if (c.TakeDelim('/') && !r.LineHeight(&height))
        return false;
    if (!r.Families(&family) || !c.AtEnd())
        return false;
    Push(out, P::FontStyle, style, important);
    Push(out, P::FontWeight, weight, important);
    Push(out, P::FontSize, size, important);
    Push(out, P::LineHeight, height, important);
    Push(out, P::FontFamily, family, important);
    return true;
}

bool ReadListStyle(ValueReader& r, bool important, DeclarationBlock& out)
{
    // As with the other shorthands, these are the values that unwritten parts are reset to.
    CssValue type = KeywordValue(K(ListStyleType::Disc)), position = KeywordValue(K(ListStylePosition::Outside)),
             image = KeywordValue(0);
    bool haveType = false, havePosition = false, haveImage = false;
    int nones = 0;
    while (!r.c.AtEnd()) {
        // Must come before the other tries: "none" fits both the type and the image, and which of
        // them it means is only known when the rest has been read, so it is just counted here.
        if (r.c.TakeIdent("none")) {
            nones++;
            continue;
        }
        // The type comes last because its reader takes any identifier; tried first, it would turn
        // "inside" into a decimal list.
        if (!havePosition && r.Keyword(kListStylePosition, &position))
            havePosition = true;
        else if (!haveImage && r.Image(&image))
            haveImage = true;
        else if (!haveType && ReadLonghand(P::ListStyleType, r, &type))
            haveType = true;
        else
            return false;
    }
    // "none" sets whichever of type and image is not given otherwise.
    if (nones > 0) {
        // With both parts given there is nothing left for "none" to set.
        if (haveType && haveImage)
            return false;
        // The first "none" goes to the type if that is still open, and another may go to the
        // image, which is already none by default. So "none none" is valid, "square none" leaves
        // the type square, and three of them are refused.
        if (!haveType) {
            type = KeywordValue(K(ListStyleType::None));
            nones--;
        }
        if (nones > 0 && haveImage)
            return false;
        if (nones > 1)
            return false;
    }
    Push(out, P::ListStyleType, type, important);
    Push(out, P::ListStylePosition, position, important);
    Push(out, P::ListStyleImage, image, important);
    return true;
}

// Reduces a list of layers to one colour, one picture and one repeat mode. "url(a.png) no-repeat,
// url(b.png) red" gives a.png, NoRepeat and red.
bool ReadBackground(ValueReader& r, bool important, DeclarationBlock& out)
{
    TokenCursor& c = r.c;
    CssValue color = KeywordValue(0), image = KeywordValue(0), repeat = KeywordValue(K(BackgroundRepeat::Repeat));
    // Without a colour in the value the background becomes transparent, so the shorthand overrides
    // a colour set earlier.
    color.kind = CssValue::kColor;
    color.color = kTransparent;
    bool haveColor = false, haveImage = false, haveRepeat = false, first = true;
    static const char* const kWords[] = {"left", "right", "top", "bottom", "center", "scroll", "fixed", "local",
        "border-box", "padding-box", "content-box", "text", "auto", "cover", "contain"};
    for (;;) {
        if (c.AtEnd())
            break;
        if (c.Peek().type == T::Comma) {
            // Another layer: the colour may only be in the last one, the
            // picture drawn is the first layer's.
            if (haveColor)
                return false;
            c.Advance();
            first = false;
            // Each layer may have its own repeat, so the flag starts afresh. haveColor is not
            // reset, since a comma after a colour is an error.
            haveRepeat = false;
            continue;
        }
        CssValue v;
        if (!haveColor && r.Color(&v)) {
            color = v;
            haveColor = true;
            continue;
        }
        if (r.Image(&v)) {
            // Pictures of later layers are still parsed, so that a faulty one is noticed, but they
            // are dropped. Only within the first layer is a second picture refused.
            if (first) {
                if (haveImage)
                    return false;
                image = v;
                haveImage = true;
            }
            continue;
        }
        if (!haveRepeat && r.Keyword(kRepeat, &v)) {
            CssValue second;
            if (r.Keyword(kRepeat, &second)) {
                // The same combination of two words as for the longhand in ReadLonghand; a change
                // to one should be made to both.
                bool x = v.keyword == K(BackgroundRepeat::Repeat), y = second.keyword == K(BackgroundRepeat::Repeat);
                v.keyword = K(x && y ? BackgroundRepeat::Repeat
                        : x          ? BackgroundRepeat::RepeatX
                        : y          ? BackgroundRepeat::RepeatY
                                     : BackgroundRepeat::NoRepeat);
            }
            if (first)
                repeat = v;
            haveRepeat = true;
            continue;
        }
        // Position, size, attachment and boxes are read and not kept.
        bool word = false;
        // The test of word stops after one match, so a pass of the outer loop takes one word and
        // the following token is offered to the colour, picture and repeat readers again.
        for (const char* w : kWords)
            if (!word && c.TakeIdent(w))
                word = true;
        if (word || c.TakeDelim('/'))
            continue;
        SpecLength ignored;
        // Takes the lengths of positions and sizes, such as "50% -10px", one in each pass.
        if (ReadLength(c, kAllowPercent | kAllowNegative, &ignored))
            continue;
        return false;
    }
    Push(out, P::BackgroundColor, color, important);
    Push(out, P::BackgroundImage, image, important);
    Push(out, P::BackgroundRepeat, repeat, important);
    return true;
}

// Only the lines reach the block. Style, colour and thickness are read to judge whether the value
// is valid: "underline dotted red" gives a single declaration with the keyword 1.
bool ReadTextDecoration(ValueReader& r, bool important, DeclarationBlock& out)
{
    CssValue line = KeywordValue(0);
    bool haveLine = false, haveStyle = false, haveColor = false, haveThickness = false;
    static const char* const kStyles[] = {"solid", "double", "dotted", "dashed", "wavy"};
    while (!r.c.AtEnd()) {
        size_t at = r.c.pos;
        if (!haveLine && ReadLonghand(P::TextDecorationLine, r, &line)) {
            haveLine = true;
            continue;
        }
        // Put back so that the tries below see the same token that the line reader was offered.
        r.c.pos = at;
        bool style = false;
        for (const char* s : kStyles)
            if (!haveStyle && !style && r.c.TakeIdent(s))
                style = true;
        if (style) {
            haveStyle = true;
            continue;
        }
        CssValue ignored;
        if (!haveColor && r.Color(&ignored)) {
            haveColor = true;
            continue;
        }
        if (!haveThickness && r.LengthOr(kAllowPercent, {{"auto", Length::kAuto}, {"from-font", Length::kAuto}},
                                  &ignored)) {
            haveThickness = true;
            continue;
        }
        return false;
    }
    // At least one part is required. A style or colour alone is enough, and then the line is reset
    // to none.
    if (!haveLine && !haveStyle && !haveColor && !haveThickness)
        return false;
    Push(out, P::TextDecorationLine, line, important);
    return true;
}

bool ReadShorthand(P id, ValueReader& r, bool important, DeclarationBlock& out)
{
    switch (id) {
    case P::Margin:
    case P::Padding:
    case P::BorderWidth:
    case P::BorderStyle:
    case P::BorderColor:
        return FourSides(id, r, important, out);
    case P::BorderTop:
    case P::BorderRight:
    case P::BorderBottom:
    case P::BorderLeft:
    case P::Border: {
        CssValue width, style, color;
        if (!BorderParts(r, &width, &style, &color))
            return false;
        auto sides = Longhands(id);
        // For Border, n is 12: positions 0 to 3 get the width, 4 to 7 the style and 8 to 11 the
        // colour. For a single side, n is 3 and each part is used once.
        int i = 0;
        int n = int(sides.size());
        for (P side : sides) {
            // Longhands come as widths, then styles, then colours.
            const CssValue& v = i < n / 3 ? width : i < 2 * n / 3 ? style : color;
            Push(out, side, v, important);
            i++;
        }
        return true;
    }
    case P::Font:
        return ReadFont(r, important, out);
    case P::ListStyle:
        return ReadListStyle(r, important, out);
    case P::Background:
        return ReadBackground(r, important, out);
    case P::TextDecoration:
        return ReadTextDecoration(r, important, out);
    case P::Overflow: {
        CssValue x, y;
        if (!r.Keyword(kOverflow, &x))
            return false;
        // A single word counts for both axes, and with two the first is horizontal. A second word
        // that isn't a known keyword also ends up here, and the test for the end then refuses it.
        if (!r.Keyword(kOverflow, &y))
            y = x;
        if (!r.c.AtEnd())
            return false;
        Push(out, P::OverflowX, x, important);
        Push(out, P::OverflowY, y, important);
        return true;
    }
    case P::BorderSpacing: {
        CssValue x, y;
        if (!r.LengthOr(0, {}, &x))
            return false;
        // One length serves for both directions. This needs LengthOr to leave the cursor in place
        // when there is no second length.
        if (!r.LengthOr(0, {}, &y))
            y = x;
        if (!r.c.AtEnd())
            return false;
        Push(out, P::BorderSpacingX, x, important);
        Push(out, P::BorderSpacingY, y, important);
        return true;
    }
    default:
        return false;
    }
}

// The tokens are a flat list, so a var() nested in another function, as in calc(1px + var(--x)),
// is found too.
bool HoldsVar(const CssToken* tokens, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (tokens[i].type == T::Function && CssEqualsIgnoringCase(tokens[i].value, "var"))
            return true;
    return false;
}

}   // namespace

// On success it appends one declaration for a longhand, or one for each longhand of a shorthand;
// on failure decls is left as it was. It does not look for var(), so values that hold it must have
// been resolved or set aside before, as AddTokens does.
bool ParsePropertyValue(PropertyId id, const CssToken* tokens, size_t n, bool important, DeclarationBlock& out)
{
    TokenCursor c(tokens, n);
    // The mark to cut back to if a shorthand fails.
    size_t before = out.decls.size();
    // The keywords every property takes, alone.
    CssValue::Kind wide = CssValue::kKeyword;
    // kKeyword stands for "no wide keyword found". The two revert words are treated as unset.
    if (c.TakeIdent("inherit"))
        wide = CssValue::kInherit;
    else if (c.TakeIdent("initial"))
        wide = CssValue::kInitial;
    else if (c.TakeIdent("unset") || c.TakeIdent("revert") || c.TakeIdent("revert-layer"))
        wide = CssValue::kUnset;
    if (wide != CssValue::kKeyword) {
        // These words can't be mixed with other values, so "inherit 2px" is invalid.
        if (!c.AtEnd())
            return false;
        CssValue v;
        v.kind = wide;
        if (IsLonghand(id)) {
            Push(out, id, v, important);
        } else {
            // A shorthand never enters the block as such: "margin: inherit" becomes four
            // declarations, so a later margin-left can override just one of them.
            for (P longhand : Longhands(id))
                Push(out, longhand, v, important);
        }
        return true;
    }
    ValueReader r(c, out);
    if (!IsLonghand(id)) {
        if (ReadShorthand(id, r, important, out))
            return true;
        // Only the declarations are cut back. Texts kept during the attempt stay in strings, so
        // the indices of other values remain right.
        out.decls.resize(before);
        return false;
    }
    CssValue v;
    // Leftover tokens make the value invalid, so "block 3" is not read as "block".
    if (!ReadLonghand(id, r, &v) || !c.AtEnd())
        return false;
    Push(out, id, v, important);
    return true;
}

// Copies the text and returns its position. Values refer to strings by that position, so entries
// must not be removed or reordered while declarations use them. Equal texts are stored again and
// not shared.
uint32_t DeclarationBlock::Keep(std::string_view text)
{
    strings.emplace_back(text);
    return uint32_t(strings.size() - 1);
}

// Takes a value that is already tokenized. The start and end of the tokens are offsets into
// source, so source must be the very text they were made from.
bool DeclarationBlock::AddTokens(std::string_view name, const CssToken* tokens, size_t n, bool important,
    std::string_view source)
{
    PropertyId id = PropertyByName(name);
    if (id == PropertyId::Unknown)
        return false;
    // The written value without the blanks around it.
    size_t first = 0, last = n;
    // For " red " this leaves first = 1 and last = 2. A value of blanks alone ends with first
    // equal to last, which the steps below must allow for.
    while (first < last && tokens[first].type == T::Whitespace)
        first++;
    while (last > first && tokens[last - 1].type == T::Whitespace)
        last--;
    std::string_view text;
    // The first test protects tokens[last - 1] when nothing is left; the second keeps the end
    // within source. If either fails, the text stays empty.
    if (first < last && tokens[last - 1].end <= source.size())
        text = source.substr(tokens[first].start, tokens[last - 1].end - tokens[first].start);
    // Handled before the test for an empty value, because a custom property may be empty. Its
    // value is not parsed at all, only checked for broken strings and addresses.
    if (id == PropertyId::Custom) {
        for (size_t i = first; i < last; i++)
            if (tokens[i].type == T::BadString || tokens[i].type == T::BadUrl)
                return false;
        Declaration d;
        d.id = id;
        d.important = important;
        d.value.kind = CssValue::kString;
        // The value's index is that of the name, and the text lies at index + 1. The two calls
        // must stay together and in this order, since only the first index is recorded.
        d.value.index = Keep(name);
        Keep(text);
        decls.push_back(d);
        hasCustom = true;
        // This branch does not go through Push, so it has to keep the flag up to date itself.
        hasImportant = hasImportant || important;
        return true;
    }
    if (first == last)
        return false;
    if (HoldsVar(tokens + first, last - first)) {
        // Parsed once the element's custom properties are known; each
        // longhand of a shorthand refers to the whole text.
        CssValue v;
        v.kind = CssValue::kPending;
        // Records the property as it was written. For "margin: var(--m)" the four declarations
        // carry the ids of the sides, while keyword says Margin and index names the one shared
        // text. The ids must fit into 8 bits for this.
        v.keyword = uint8_t(id);
        v.index = Keep(text);
        if (IsLonghand(id)) {
            Push(*this, id, v, important);
        } else {
            for (P longhand : Longhands(id))
                Push(*this, longhand, v, important);
        }
        hasPending = true;
        return true;
    }
    return ParsePropertyValue(id, tokens + first, last - first, important, *this);
}

// For values that come as text. The text is not searched for an "!important" mark; the caller
// passes that in the flag.
bool DeclarationBlock::Add(std::string_view property, std::string_view value, bool important)
{
    CssTokenizer tokenizer(value);
    std::vector<CssToken> tokens;
    for (;;) {
        CssToken t = tokenizer.Next();
        // The end token is not stored, so the count handed on covers only tokens of the value.
        if (t.type == T::EndOfFile)
            break;
        tokens.push_back(t);
    }
    // Values keep copies of their texts: the tokenizer's views end here.
    return AddTokens(property, tokens.data(), tokens.size(), important, tokenizer.Source());
}

// Adds a value without parsing, as do the two methods below. The id is not checked, so the caller
// must name a longhand that takes this kind of value; the declaration is never important.
void DeclarationBlock::AddColor(PropertyId id, Rgba color)
{
    CssValue v;
    v.kind = CssValue::kColor;
    v.color = color;
    Push(*this, id, v, false);
}

void DeclarationBlock::AddPixels(PropertyId id, float px)
{
    CssValue v = LengthValue(Length::kFixed);
    v.length.v[kUnitPx] = px;
    Push(*this, id, v, false);
}

void DeclarationBlock::AddPercent(PropertyId id, float percent)
{
    CssValue v = LengthValue(Length::kFixed);
    // The number is the percentage itself, so 50 means half of the reference, in line with the
    // division by 100 in Length::Resolve.
    v.length.v[kUnitPercent] = percent;
    Push(*this, id, v, false);
}

void DeclarationBlock::ParseList(std::string_view text)
{
    // CssParser does the splitting into declarations and gets this block as their destination.
    CssParser::ParseDeclarationList(text, *this);
}
