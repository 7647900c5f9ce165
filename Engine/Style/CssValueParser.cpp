/*
 * Reads lengths, numbers and colours by taking tokens from a shared cursor and writing a result
 * through an out pointer. calc() is evaluated by recursive descent: a sum calls products, a
 * product calls operands, and an operand calls the sum again for parentheses, with the result kept
 * per unit so that mixed units can be added. Colour functions first gather three or four typed
 * arguments, then convert each notation to 8-bit RGBA, the wide-gamut ones by way of linear light.
 * The cursor position is the one state the steps share, so each reader must leave it where the
 * next expects it.
 */
#include "Engine/Style/CssValueParser.h"

#include "Engine/Html/TagAttr.h"

#include <cmath>
#include <cstring>

// Default-constructed, so its type is EndOfFile. Raw() returns a reference to it past the last
// token, which lets callers test a type or value without a bounds check.
const CssToken TokenCursor::kEnd;

// The reference points into the token list or to kEnd, not into the cursor, so readers may call
// Advance() and go on using the token they peeked at.
const CssToken& TokenCursor::Peek()
{
    SkipBlanks();
    return Raw();
}

// At the end the position stays at n, so further calls keep returning kEnd. A caller that demands
// a closing parenthesis therefore fails by itself on a value that was cut short.
const CssToken& TokenCursor::Take()
{
    SkipBlanks();
    const CssToken& t = Raw();
    if (pos < n)
        pos++;
    return t;
}

void TokenCursor::SkipBlanks()
{
    while (pos < n && tokens[pos].type == CssTokenType::Whitespace)
        pos++;
}

bool TokenCursor::TakeIdent(std::string_view ident)
{
    const CssToken& t = Peek();
    if (t.type != CssTokenType::Ident || !CssEqualsIgnoringCase(t.value, ident))
        return false;
    // No bounds check is needed: kEnd is not an Ident, so a match means pos is below n.
    pos++;
    return true;
}

bool TokenCursor::TakeDelim(char c)
{
    if (!Peek().IsDelim(c))
        return false;
    pos++;
    return true;
}

// Counts nesting without comparing the kinds of bracket. For "f(a(b)c)" the depth runs 1, 2, 1, 0
// and the cursor stops after the last ")". If the first token opens nothing, the depth is not
// above 0 and just that one token is skipped.
void TokenCursor::SkipBlock()
{
    int depth = 0;
    while (pos < n) {
        CssTokenType t = tokens[pos++].type;
        if (t == CssTokenType::Function || t == CssTokenType::LeftParen || t == CssTokenType::LeftBracket ||
            t == CssTokenType::LeftBrace)
            depth++;
        else if (t == CssTokenType::RightParen || t == CssTokenType::RightBracket || t == CssTokenType::RightBrace)
            depth--;
        if (depth <= 0)
            return;
    }
}

// Absolute units fold into the pixel slot through scale: 12pt is 12 * 96 / 72 = 16 pixels.
// Relative units keep a slot of their own with scale 1, as no pixel size is known here. On failure
// neither output is written.
bool LengthUnitOf(std::string_view name, LengthUnit* unit, float* scale)
{
    static const struct {
        const char* name;
        LengthUnit unit;
        float scale;
    } kUnits[] = {
        {"px", kUnitPx, 1}, {"em", kUnitEm, 1}, {"rem", kUnitRem, 1}, {"ex", kUnitEx, 1}, {"ch", kUnitCh, 1},
        {"vw", kUnitVw, 1}, {"vh", kUnitVh, 1}, {"pt", kUnitPx, 96.0f / 72}, {"pc", kUnitPx, 16},
        {"in", kUnitPx, 96}, {"cm", kUnitPx, 96 / 2.54f}, {"mm", kUnitPx, 96 / 25.4f},
        {"q", kUnitPx, 96 / 101.6f},
    };
    for (const auto& u : kUnits) {
        if (CssEqualsIgnoringCase(name, u.name)) {
            *unit = u.unit;
            *scale = u.scale;
            return true;
        }
    }
    return false;
}

namespace {

// calc() and parentheses deeper than this make the value invalid: the
// reader recurses once per level.
constexpr int kMaxCalcDepth = 32;

// One calc() operand or result: a number, or a length summed over units.
struct CalcValue {
    // Tells which member counts: number when true, length when false. The other one stays zero, so
    // adding or scaling both needs no case distinction.
    bool isNumber = true;
    float number = 0;
    SpecLength length;
};

// Declared ahead because an operand in parentheses is itself a sum.
bool CalcSum(TokenCursor& c, int depth, CalcValue* out);

// Reads one number, percentage, length or parenthesised sum. Whatever out held before is
// discarded, and an unknown unit or any function but calc() makes the whole expression invalid.
bool CalcOperand(TokenCursor& c, int depth, CalcValue* out)
{
    const CssToken& t = c.Take();
    *out = CalcValue();
    switch (t.type) {
    case CssTokenType::Number:
        out->number = float(t.number);
        return true;
    case CssTokenType::Percentage:
        out->isNumber = false;
        // Percentages are kept as written, so 50% is stored as 50 and not as 0.5.
        out->length.v[kUnitPercent] = float(t.number);
        return true;
    case CssTokenType::Dimension: {
        LengthUnit unit;
        float scale;
        if (!LengthUnitOf(t.value, &unit, &scale))
            return false;
        out->isNumber = false;
        out->length.v[unit] = float(t.number * scale);
        return true;
    }
    case CssTokenType::Function:
        // A nested calc() means the same as plain parentheses, hence the shared case below. Its
        // token already includes the "(", so both start with the cursor on the first operand.
        if (!CssEqualsIgnoringCase(t.value, "calc"))
            return false;
        [[fallthrough]];
    case CssTokenType::LeftParen:
        // The depth is tested before descending, which bounds the stack used by input such as a
        // long run of "(".
        if (depth >= kMaxCalcDepth || !CalcSum(c, depth + 1, out))
            return false;
        return c.Take().type == CssTokenType::RightParen;
    default:
        return false;
    }
}

// Scales the number and all units alike. An infinite factor turns the zeros into NaN, which
// ReadCalc() rejects at the end.
void Scale(CalcValue* v, float k)
{
    v->number *= k;
    for (float& x : v->length.v)
        x *= k;
}

// Works from left to right, folding each factor into out: 12px / 2 * 3 becomes 6px, then 18px.
bool CalcProduct(TokenCursor& c, int depth, CalcValue* out)
{
    if (!CalcOperand(c, depth, out))
        return false;
    for (;;) {
        // The blanks before a "+" or "-" are the sum's to see.
        size_t at = c.pos;
        bool times = c.Peek().IsDelim('*');
        if (!times && !c.Peek().IsDelim('/')) {
            // Peek() has skipped blanks, and CalcSum() recognises its operator by the blanks
            // before it. Without going back, "1px + 2px" would look like "1px+ 2px" and be
            // refused.
            c.pos = at;
            return true;
        }
        c.Advance();
        CalcValue rhs;
        if (!CalcOperand(c, depth, &rhs))
            return false;
        if (times) {
            if (out->isNumber) {
                // With a number on the left the right side decides the kind of the result: for 2 *
                // 3px, k is 2, out becomes 3px and is scaled to 6px. Number times number takes the
                // same path.
                float k = out->number;
                *out = rhs;
                Scale(out, k);
            } else if (rhs.isNumber) {
                Scale(out, rhs.number);
            } else {
                return false;   // a length times a length
            }
        } else {
            // A divisor must be a plain number; zero is refused here, before the reciprocal is
            // taken.
            if (!rhs.isNumber || rhs.number == 0)
                return false;
            Scale(out, 1 / rhs.number);
        }
    }
}

// Adds unit by unit without converting: 100% - 2em + 4px ends as percent 100, em -2 and pixels 4.
bool CalcSum(TokenCursor& c, int depth, CalcValue* out)
{
    if (!CalcProduct(c, depth, out))
        return false;
    for (;;) {
        // "+" and "-" need blanks on both sides.
        size_t before = c.pos;
        c.SkipBlanks();
        const CssToken& op = c.Raw();
        bool plus = op.IsDelim('+');
        // Returning true here means that the sum ended, not that the input is valid. In "1px +2px"
        // the tokenizer reads "+2px" as one dimension, so the sum stops at 1px and the caller
        // fails for want of a ")".
        if ((!plus && !op.IsDelim('-')) || c.pos == before)
            return true;
        c.Advance();
        // Raw() is needed here, since Peek() would skip the very blank being tested for.
        if (c.Raw().type != CssTokenType::Whitespace)
            return false;
        CalcValue rhs;
        // Both sides must be of one kind: 1 + 2px is invalid, while 1px + 2% is a sum of lengths.
        if (!CalcProduct(c, depth, &rhs) || rhs.isNumber != out->isNumber)
            return false;
        float k = plus ? 1 : -1;
        out->number += k * rhs.number;
        for (int i = 0; i < kUnitCount; i++)
            out->length.v[i] += k * rhs.length.v[i];
    }
}

bool ReadCalc(TokenCursor& c, CalcValue* out)
{
    // The cursor is past the function token.
    if (!CalcSum(c, 0, out))
        return false;
    if (c.Take().type != CssTokenType::RightParen)
        return false;
    // Finite operands can still overflow in products and sums, so the finished result is checked
    // once here instead of after each step.
    for (float v : out->length.v)
        if (!std::isfinite(v))
            return false;
    return std::isfinite(out->number);
}

}   // namespace

// Plain tokens are checked against flags before the cursor moves. A calc() has to be evaluated
// first, so its percentage check comes afterwards and a refusal leaves the cursor past it.
bool ReadLength(TokenCursor& c, unsigned flags, SpecLength* out)
{
    const CssToken& t = c.Peek();
    SpecLength length;
    if (t.type == CssTokenType::Number) {
        // A bare number passes only as zero, and then the default-constructed length is the
        // result.
        if (t.number != 0)
            return false;
        c.Advance();
        *out = length;
        return true;
    }
    if (t.type == CssTokenType::Percentage) {
        if ((flags & kAllowPercent) == 0 || ((flags & kAllowNegative) == 0 && t.number < 0))
            return false;
        c.Advance();
        length.v[kUnitPercent] = float(t.number);
        *out = length;
        return true;
    }
    if (t.type == CssTokenType::Dimension) {
        LengthUnit unit;
        float scale;
        if (!LengthUnitOf(t.value, &unit, &scale) || ((flags & kAllowNegative) == 0 && t.number < 0))
            return false;
        c.Advance();
        length.v[unit] = float(t.number * scale);
        if (!std::isfinite(length.v[unit]))
            return false;
        *out = length;
        return true;
    }
    if (t.type == CssTokenType::Function && CssEqualsIgnoringCase(t.value, "calc")) {
        c.Advance();
        CalcValue v;
        // calc() must yield a length here: calc(0) is a number and is refused, although a plain 0
        // is accepted.
        if (!ReadCalc(c, &v) || v.isNumber)
            return false;
        if ((flags & kAllowPercent) == 0 && v.length.HasPercent())
            return false;
        // Negative results are clamped where they are used, as the
        // standard says for calc().
        *out = v.length;
        return true;
    }
    return false;
}

bool ReadNumber(TokenCursor& c, float* out)
{
    const CssToken& t = c.Peek();
    if (t.type == CssTokenType::Number) {
        c.Advance();
        *out = float(t.number);
        return std::isfinite(*out);
    }
    if (t.type == CssTokenType::Function && CssEqualsIgnoringCase(t.value, "calc")) {
        c.Advance();
        CalcValue v;
        // The mirror of the test in ReadLength(): calc(2 * 3) gives 6, calc(2px) is refused.
        if (!ReadCalc(c, &v) || !v.isNumber)
            return false;
        *out = v.number;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Colours

namespace {

// Clamps a fraction and rounds it to a byte: 0.5 * 255 = 127.5 becomes 128. Colours outside the
// sRGB range are clipped here, channel by channel.
uint8_t Channel(double v)   // 0..1
{
    // Written as a negation so that NaN also gives 0 and never reaches the integer conversion.
    if (!(v > 0))
        return 0;
    if (v >= 1)
        return 255;
    return uint8_t(std::lround(v * 255));
}

bool HexColor(std::string_view h, Rgba* out)
{
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        // Setting this bit folds "A" to "F" onto lower case; digits were handled above.
        c = char(c | 0x20);
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    int d[8];
    // The length must be checked before the loop, as d holds eight digits.
    if (h.size() != 3 && h.size() != 4 && h.size() != 6 && h.size() != 8)
        return false;
    for (size_t i = 0; i < h.size(); i++)
        if ((d[i] = hex(h[i])) < 0)
            return false;
    // A short form doubles each digit, and d * 17 equals d * 16 + d: "8" gives 136, the same as
    // "88". Without alpha digits the colour is opaque.
    if (h.size() <= 4) {
        *out = Rgba{uint8_t(d[0] * 17), uint8_t(d[1] * 17), uint8_t(d[2] * 17),
            uint8_t(h.size() == 4 ? d[3] * 17 : 255)};
    } else {
        *out = Rgba{uint8_t(d[0] * 16 + d[1]), uint8_t(d[2] * 16 + d[3]), uint8_t(d[4] * 16 + d[5]),
            uint8_t(h.size() == 8 ? d[6] * 16 + d[7] : 255)};
    }
    return true;
}

// The system colours of a light theme.
const struct {
    const char* name;
    Rgba color;
} kSystemColors[] = {
    {"canvas", {255, 255, 255, 255}}, {"canvastext", {0, 0, 0, 255}}, {"linktext", {0, 0, 238, 255}},
    {"visitedtext", {85, 26, 139, 255}}, {"activetext", {255, 0, 0, 255}},
    {"buttonface", {240, 240, 240, 255}}, {"buttontext", {0, 0, 0, 255}}, {"buttonborder", {118, 118, 118, 255}},
    {"field", {255, 255, 255, 255}}, {"fieldtext", {0, 0, 0, 255}}, {"graytext", {109, 109, 109, 255}},
    {"highlight", {51, 153, 255, 255}}, {"highlighttext", {255, 255, 255, 255}}, {"mark", {255, 255, 0, 255}},
    {"marktext", {0, 0, 0, 255}}, {"window", {255, 255, 255, 255}}, {"windowtext", {0, 0, 0, 255}},
    {"buttonshadow", {160, 160, 160, 255}}, {"threeddarkshadow", {105, 105, 105, 255}},
};

// The order decides which entry wins: the special cases come first, then the reader's table up to
// its null name, then the system colours. out is written only on a match.
bool NamedColorOf(std::string_view name, Rgba* out)
{
    if (CssEqualsIgnoringCase(name, "transparent")) {
        *out = kTransparent;
        return true;
    }
    // The reader's table keeps a lighter gray among its first names for the
    // design's attributes; style sheets mean the standard one. Its table
    // predates rebeccapurple.
    if (CssEqualsIgnoringCase(name, "gray")) {
        *out = Rgba{128, 128, 128, 255};
        return true;
    }
    if (CssEqualsIgnoringCase(name, "rebeccapurple")) {
        *out = Rgba{102, 51, 153, 255};
        return true;
    }
    for (const NamedColor* n = namedColors; n->name != nullptr; n++) {
        if (CssEqualsIgnoringCase(name, n->name)) {
            *out = Rgba{n->color.red, n->color.green, n->color.blue, 255};
            return true;
        }
    }
    for (const auto& s : kSystemColors) {
        if (CssEqualsIgnoringCase(name, s.name)) {
            *out = s.color;
            return true;
        }
    }
    return false;
}

// One argument of a colour function: a number, a percentage, an angle
// (as degrees) or "none" (0).
struct ColorArg {
    // The type is kept beside the value because the callers decide which kinds each position
    // allows and what 100% stands for.
    enum Type { kNumber, kPercent, kAngle, kNone } type = kNumber;
    double value = 0;
};

bool ReadColorArg(TokenCursor& c, ColorArg* a)
{
    const CssToken& t = c.Take();
    *a = ColorArg();
    if (t.type == CssTokenType::Number) {
        a->value = t.number;
    } else if (t.type == CssTokenType::Percentage) {
        a->type = ColorArg::kPercent;
        a->value = t.number;
    } else if (t.type == CssTokenType::Dimension) {
        static const struct {
            const char* unit;
            // Factors to degrees: 0.5turn gives 180, and so does 200grad.
            double degrees;
        } kAngles[] = {{"deg", 1}, {"rad", 180 / M_PI}, {"grad", 0.9}, {"turn", 360}};
        for (const auto& u : kAngles) {
            if (CssEqualsIgnoringCase(t.value, u.unit)) {
                a->type = ColorArg::kAngle;
                a->value = t.number * u.degrees;
                return true;
            }
        }
        return false;
    } else if (t.type == CssTokenType::Ident && CssEqualsIgnoringCase(t.value, "none")) {
        a->type = ColorArg::kNone;
    } else {
        return false;
    }
    return std::isfinite(a->value);
}

// Reads the arguments of a colour function and its ")": three or four,
// separated by commas (legacy, without "none") or by blanks with "/"
// before the alpha.
bool ColorArgs(TokenCursor& c, ColorArg args[4], int* count, bool* legacy)
{
    if (!ReadColorArg(c, &args[0]))
        return false;
    int n = 1;
    *legacy = c.Peek().type == CssTokenType::Comma;
    if (*legacy) {
        while (c.Peek().type == CssTokenType::Comma) {
            c.Advance();
            // The count is tested first, so a fifth argument is refused before anything is written
            // past args[3].
            if (n == 4 || !ReadColorArg(c, &args[n]) || args[n].type == ColorArg::kNone)
                return false;
            n++;
        }
        // The first argument was read before the notation was known, so its "none" can be refused
        // only now.
        if (args[0].type == ColorArg::kNone)
            return false;
    } else {
        for (; n < 3; n++)
            if (!ReadColorArg(c, &args[n]))
                return false;
        if (c.TakeDelim('/')) {
            if (!ReadColorArg(c, &args[3]))
                return false;
            n = 4;
        }
    }
    *count = n;
    // Legacy lists may stop early, so the minimum of three is checked here; the blank-separated
    // form has ensured it already.
    return n >= 3 && c.Take().type == CssTokenType::RightParen;
}

// Accepts 0.5 and 50% alike and clamps to 0..1; "none" is fully transparent. Angles must be
// refused by the caller.
double Alpha(const ColorArg& a)
{
    if (a.type == ColorArg::kNone)
        return 0;
    double v = a.type == ColorArg::kPercent ? a.value / 100 : a.value;
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

// A hue in degrees from a number or an angle.
double Hue(const ColorArg& a)
{
    double h = a.type == ColorArg::kNone ? 0 : a.value;
    // fmod keeps the sign of its input, so -90 stays -90 and is moved to 270 by the next line; 450
    // becomes 90. Callers refuse percentages beforehand.
    h = std::fmod(h, 360);
    return h < 0 ? h + 360 : h;
}

// Decodes an sRGB component to linear light. The curve is mirrored for negative input, which
// colours outside the gamut produce and which pow() could not take.
double Linear(double v)
{
    double a = std::fabs(v);
    double r = a <= 0.04045 ? a / 12.92 : std::pow((a + 0.055) / 1.055, 2.4);
    return v < 0 ? -r : r;
}

// The inverse of Linear(), mirrored in the same way; the clamp to 0..1 is left to Channel().
double Gamma(double v)
{
    double a = std::fabs(v);
    double r = a <= 0.0031308 ? 12.92 * a : 1.055 * std::pow(a, 1 / 2.4) - 0.055;
    return v < 0 ? -r : r;
}

// Alpha is a coverage and not a light value, so it bypasses the gamma curve.
Rgba FromLinearSrgb(double r, double g, double b, double alpha)
{
    return Rgba{Channel(Gamma(r)), Channel(Gamma(g)), Channel(Gamma(b)), Channel(alpha)};
}

// The matrix yields linear sRGB, so the result must still be gamma-encoded.
Rgba FromXyzD65(double x, double y, double z, double alpha)
{
    double r = 3.2409699419045226 * x - 1.5373831775700939 * y - 0.4986107602930034 * z;
    double g = -0.9692436362808796 * x + 1.8759675015077202 * y + 0.0415550574071756 * z;
    double b = 0.0556300796969936 * x - 0.2039769588889765 * y + 1.0569715142428786 * z;
    return FromLinearSrgb(r, g, b, alpha);
}

// The matrix in FromXyzD65() assumes a D65 white, so D50 values have to be adapted before it is
// applied.
Rgba FromXyzD50(double x, double y, double z, double alpha)
{
    // Bradford adaptation to D65.
    double x65 = 0.955473421488075 * x - 0.02309845494876471 * y + 0.06325924320057072 * z;
    double y65 = -0.0283697093338637 * x + 1.0099953980813041 * y + 0.021041441191917323 * z;
    double z65 = 0.012314014864481998 * x - 0.020507649298898964 * y + 1.330365926242124 * z;
    return FromXyzD65(x65, y65, z65, alpha);
}

Rgba FromLab(double l, double a, double b, double alpha)
{
    // The limits of the CIE curve: their product is 8, so lightness above 8 takes the cube and
    // darker values the straight segment.
    constexpr double kE = 216.0 / 24389, kK = 24389.0 / 27;
    double fy = (l + 16) / 116, fx = a / 500 + fy, fz = fy - b / 200;
    double x = fx * fx * fx > kE ? fx * fx * fx : (116 * fx - 16) / kK;
    double y = l > kK * kE ? fy * fy * fy : l / kK;
    double z = fz * fz * fz > kE ? fz * fz * fz : (116 * fz - 16) / kK;
    // The factors scale to the D50 white point. Lightness 100 with a and b at 0 gives x = y = z =
    // 1 before them, and so exactly that white.
    return FromXyzD50(x * 0.3457 / 0.3585, y, z * (1 - 0.3457 - 0.3585) / 0.3585, alpha);
}

// Undoes the cube root of the cone responses, then goes straight to linear sRGB without passing
// through XYZ. For l = 1 and a = b = 0 all three cubes are 1 and each row sums to about 1, which
// is white.
Rgba FromOklab(double l, double a, double b, double alpha)
{
    double l_ = l + 0.3963377774 * a + 0.2158037573 * b;
    double m_ = l - 0.1055613458 * a - 0.0638541728 * b;
    double s_ = l - 0.0894841775 * a - 1.2914855480 * b;
    double L = l_ * l_ * l_, M = m_ * m_ * m_, S = s_ * s_ * s_;
    return FromLinearSrgb(4.0767416621 * L - 3.3077115913 * M + 0.2309699292 * S,
        -1.2684380046 * L + 2.6097574011 * M - 0.3413193965 * S,
        -0.0041960863 * L - 0.7034186147 * M + 1.7076147010 * S, alpha);
}

Rgba FromHsl(double h, double s, double l, double alpha)
{
    // One curve serves all channels, shifted by n. For hue 120, s = 1 and l = 0.5, k is 4, 0 and 8
    // for red, green and blue, giving 0, 1 and 0: pure green.
    auto f = [&](double n) {
        double k = std::fmod(n + h / 30, 12);
        double a = s * std::fmin(l, 1 - l);
        return l - a * std::fmax(-1, std::fmin(std::fmin(k - 3, 9 - k), 1));
    };
    return Rgba{Channel(f(0)), Channel(f(8)), Channel(f(4)), Channel(alpha)};
}

// A component as a fraction: numbers over range, percentages over 100.
double Fraction(const ColorArg& a, double range)
{
    if (a.type == ColorArg::kNone)
        return 0;
    return a.type == ColorArg::kPercent ? a.value / 100 : a.value / range;
}

bool ColorFunction(std::string_view name, TokenCursor& c, Rgba* out)
{
    ColorArg args[4];
    int count;
    bool legacy;
    auto is = [&](const char* n) { return CssEqualsIgnoringCase(name, n); };
    // Handled before the shared argument reading, because its first argument is an identifier that
    // ReadColorArg() would refuse.
    if (is("color")) {
        // color(space c1 c2 c3 [/ alpha])
        const CssToken& space = c.Take();
        if (space.type != CssTokenType::Ident)
            return false;
        std::string_view s = space.value;
        if (!ColorArgs(c, args, &count, &legacy) || legacy || (count == 4 && args[3].type == ColorArg::kAngle))
            return false;
        for (int i = 0; i < 3; i++)
            if (args[i].type == ColorArg::kAngle)
                return false;
        double v[3];
        for (int i = 0; i < 3; i++)
            v[i] = Fraction(args[i], 1);
        double alpha = count == 4 ? Alpha(args[3]) : 1;
        if (CssEqualsIgnoringCase(s, "srgb"))
            *out = Rgba{Channel(v[0]), Channel(v[1]), Channel(v[2]), Channel(alpha)};
        else if (CssEqualsIgnoringCase(s, "srgb-linear"))
            *out = FromLinearSrgb(v[0], v[1], v[2], alpha);
        else if (CssEqualsIgnoringCase(s, "display-p3")) {
            // display-p3 uses the same transfer curve as sRGB, so Linear() decodes it; the matrix
            // below then leads to XYZ.
            double r = Linear(v[0]), g = Linear(v[1]), b = Linear(v[2]);
            *out = FromXyzD65(0.4865709486482162 * r + 0.26566769316909306 * g + 0.1982172852343625 * b,
                0.2289745640697488 * r + 0.6917385218365064 * g + 0.079286914093745 * b,
                0.0451133818589026 * g + 1.043944368900976 * b, alpha);
        } else if (CssEqualsIgnoringCase(s, "xyz") || CssEqualsIgnoringCase(s, "xyz-d65"))
            *out = FromXyzD65(v[0], v[1], v[2], alpha);
        else if (CssEqualsIgnoringCase(s, "xyz-d50"))
            *out = FromXyzD50(v[0], v[1], v[2], alpha);
        else
            return false;
        return true;
    }
    if (!ColorArgs(c, args, &count, &legacy))
        return false;
    if (count == 4 && args[3].type == ColorArg::kAngle)
        return false;
    double alpha = count == 4 ? Alpha(args[3]) : 1;
    if (is("rgb") || is("rgba")) {
        // With commas, the three channels must be all numbers or all percentages; the
        // blank-separated form may mix them.
        if (legacy && (args[0].type != args[1].type || args[1].type != args[2].type))
            return false;
        double v[3];
        for (int i = 0; i < 3; i++) {
            if (args[i].type == ColorArg::kAngle)
                return false;
            v[i] = Fraction(args[i], 255);
        }
        *out = Rgba{Channel(v[0]), Channel(v[1]), Channel(v[2]), Channel(alpha)};
        return true;
    }
    if (is("hsl") || is("hsla") || is("hwb")) {
        if (args[0].type == ColorArg::kPercent)
            return false;
        for (int i = 1; i < 3; i++)
            if (args[i].type == ColorArg::kAngle || (legacy && args[i].type != ColorArg::kPercent))
                return false;
        double a = Fraction(args[1], 100), b = Fraction(args[2], 100);
        if (is("hwb")) {
            if (legacy)
                return false;
            // Whiteness and blackness that fill the whole leave no room for the hue, so their
            // ratio gives a gray: 60% and 60% make 0.6 / 1.2 = 0.5, or 128.
            if (a + b >= 1) {
                uint8_t gray = Channel(a / (a + b));
                *out = Rgba{gray, gray, gray, Channel(alpha)};
                return true;
            }
            Rgba pure = FromHsl(Hue(args[0]), 1, 0.5, 1);
            // Shrinks the pure hue to the share left over and lifts it by the whiteness. Red with
            // 20% white and 20% black has channels 0.6 + 0.2 = 0.8 and 0.2, so 204, 51, 51.
            auto mix = [&](uint8_t v) { return Channel(v / 255.0 * (1 - a - b) + a); };
            *out = Rgba{mix(pure.r), mix(pure.g), mix(pure.b), Channel(alpha)};
            return true;
        }
        *out = FromHsl(Hue(args[0]), std::fmin(std::fmax(a, 0), 1), std::fmin(std::fmax(b, 0), 1), alpha);
        return true;
    }
    // The notations from here on have no comma form.
    if (legacy)
        return false;
    bool lab = is("lab"), lch = is("lch"), oklab = is("oklab"), oklch = is("oklch");
    if (!lab && !lch && !oklab && !oklch)
        return false;
    double lightRange = lab || lch ? 100 : 1;
    // Numbers are taken as they are, percentages scaled to the range: 50% is 50 for lab() and
    // lch(), but 0.5 for oklab() and oklch().
    double l = Fraction(args[0], 1) * (args[0].type == ColorArg::kPercent ? lightRange : 1);
    // The value that 100% stands for on the colour axes: lab(50 -50% 0) has a = -62.5.
    double chromaRange = lab ? 125 : lch ? 150 : 0.4;
    auto chroma = [&](const ColorArg& a) {
        return a.type == ColorArg::kPercent ? a.value / 100 * chromaRange : a.type == ColorArg::kNone ? 0 : a.value;
    };
    // The third argument is a hue in lch() and oklch(), where an angle is fine and a percentage is
    // not; in the other two it is an axis with the opposite rule.
    if (args[0].type == ColorArg::kAngle || args[1].type == ColorArg::kAngle ||
        (!(lch || oklch) && args[2].type == ColorArg::kAngle) || ((lch || oklch) && args[2].type == ColorArg::kPercent))
        return false;
    double x = chroma(args[1]), y;
    if (lch || oklch) {
        double h = Hue(args[2]) * M_PI / 180;
        // Polar to rectangular: chroma 50 at 90 degrees gives a near 0 and b = 50. y has to be
        // computed first, since the next line overwrites the chroma in x.
        y = x * std::sin(h);
        x = x * std::cos(h);
    } else {
        y = chroma(args[2]);
    }
    *out = lab || lch ? FromLab(l, x, y, alpha) : FromOklab(l, x, y, alpha);
    return true;
}

}   // namespace

// Names and hex colours move the cursor only once they are recognised, so a caller can try another
// reading of the same token. A colour function is entered before it is checked, so its failure
// leaves the cursor inside or past it.
bool ReadColor(TokenCursor& c, Rgba* out, bool* current)
{
    const CssToken& t = c.Peek();
    *current = false;
    if (t.type == CssTokenType::Ident) {
        if (CssEqualsIgnoringCase(t.value, "currentcolor")) {
            c.Advance();
            *current = true;
            return true;
        }
        if (!NamedColorOf(t.value, out))
            return false;
        c.Advance();
        return true;
    }
    if (t.type == CssTokenType::Hash) {
        if (!HexColor(t.value, out))
            return false;
        c.Advance();
        return true;
    }
    if (t.type == CssTokenType::Function) {
        std::string_view name = t.value;
        c.Advance();
        return ColorFunction(name, c, out);
    }
    return false;
}
