/*
 * Splits one token of a tag, such as WIDTH="50%", into a name and a value, and converts the value
 * on request. The constructor strips quotes, decodes character references and maps the name to an
 * entry of attrNames where one fits. The Read methods share one pattern: they return false when
 * the attribute has another name, and on success they store the result and set read. Equal short
 * values can share storage through an AttrValueCache, which the tokenizer passes in for the length
 * of a parse.
 */
#include "Engine/Html/TagAttr.h"

#include "Engine/Base/Hex.h"
#include "Engine/Base/Trace.h"
#include "Engine/Html/CharRefs.h"
#include "Engine/Html/FirstLetterIndex.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

// Order matters, because CanonicalName accepts a prefix and the first fitting entry wins. A name
// must stand before longer ones that begin with it: were BORDERCOLOR ahead of BORDER, the token
// "border" would resolve to BORDERCOLOR.
const char* const TagAttr::attrNames[TagAttr::kNameCount + 1] = {
    "WIDTH", "HEIGHT", "VALIGN", "ALIGN", "SIZE", "HSPACE", "VSPACE", "MAXLENGTH", "MAXSIZE", "LENGTH",
    "MARGINHEIGHT", "MARGINWIDTH", "TOPMARGIN", "LEFTMARGIN", "RIGHTMARGIN", "CLEAR", "COLSPAN",
    "ROWSPAN", "CELLPADDING", "CELLSPACING", "SCROLLING", "BORDER", "BORDERCOLOR", "FRAMEBORDER",
    "FRAMESPACING", "ALT", "HREF", "SRC", "REL", "REV", "TARGET", "NAME", "VALUE", "ID", "COLOR",
    "BGCOLOR", "TEXT", "LINK", "VLINK", "ALINK", "STYLE", "FACE", "LANGUAGE", "CLASS", "ONLOAD",
    "ONUNLOAD", "ONMOUSEOVER", "ONMOUSEOUT", "ONCLICK", "ONCHANGE", "ONSUBMIT", "ONFOCUS", "CONTENT",
    "CONTENT-TYPE", "HTTP-EQUIV", "BACKGROUND", "TYPE", "METHOD", "ACTION", "TABINDEX", "USEMAP",
    "SHAPE", "COORDS", "TITLE", nullptr,
};

namespace {

// The first entry of attrNames that begins with the len characters at
// token, ignoring case. Entries are grouped by their first letter (in table
// order within a group), so only a few are compared.
const char* CanonicalName(const char* token, size_t len)
{
    static const FirstLetterIndex<TagAttr::kNameCount> index([](int i) { return TagAttr::attrNames[i]; });
    if (len == 0) {
        // An empty name begins every entry.
        return TagAttr::attrNames[0];
    }
    int c = index.Letter(token);
    for (int k = index.start[c]; k < index.start[c + 1]; k++) {
        const char* candidate = TagAttr::attrNames[index.order[k]];
        // Compares only the token's len characters, so a shortened name is accepted as well: "col"
        // gives COLSPAN, the first entry that begins with it.
        if (strncasecmp(candidate, token, len) == 0)
            return candidate;
    }
    return nullptr;
}

}   // namespace

// Takes 0xRRGGBB and ignores higher bits: 0xFF8000 gives red 255, green 128, blue 0.
void Int2Color(unsigned int value, rgb_color* out)
{
    out->red = static_cast<uint8_t>((value >> 16) & 0xFF);
    out->green = static_cast<uint8_t>((value >> 8) & 0xFF);
    out->blue = static_cast<uint8_t>(value & 0xFF);
    out->alpha = 0;
}

// Each hash has exactly one slot. An equal value there is shared; a different one is replaced by
// the new value, so a collision costs a lost sharing and nothing else. Values longer than kLongest
// bypass the slots and are not hashed.
void AttrValueCache::SetValue(StrRef& out, const char* v, size_t n)
{
    if (n > kLongest) {
        out.SetTo(v, n);
        return;
    }
    // FNV-1a over the bytes.
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; i++)
        h = (h ^ static_cast<unsigned char>(v[i])) * 16777619u;
    Slot& slot = slots[h % kSlots];
    // The lengths are compared first, so memcmp stays within the stored string.
    if (!slot.value.IsNull() && slot.length == n && std::memcmp(slot.value.String(), v, n) == 0) {
        out.Share(slot.value);
        return;
    }
    out.SetTo(v, n);
    slot.value.Share(out);
    slot.length = n;
}

void AttrValueCache::Clear()
{
    for (Slot& slot : slots) {
        slot.value.Free();
        slot.length = 0;
    }
}

TagAttr::TagAttr(const char* token, TagAttr* n) : TagAttr(token, n, nullptr) {}

TagAttr::TagAttr(const char* token, TagAttr* n, AttrValueCache* cache) : next(n)
{
    if (token == nullptr)
        token = "";
    const char* eq = std::strchr(token, '=');
    // With no '=' or nothing after it, the whole token becomes the value and no name is set:
    // NOWRAP is kept as the value "NOWRAP".
    if (eq == nullptr || eq[1] == '\0') {
        value.SetTo(token);
        return;
    }
    size_t len = static_cast<size_t>(eq - token);
    const char* v = eq + 1;
    // The opening and closing quotes are removed independently, so a value with a quote at one end
    // only loses that one. The length test covers a value that was a single quote.
    if (*v == '"' || *v == '\'')
        v++;
    size_t vlen = std::strlen(v);
    if (vlen > 0 && (v[vlen - 1] == '"' || v[vlen - 1] == '\''))
        vlen--;
    // The value as the page means it, its character references replaced.
    std::string decoded;
    // decoded is declared outside this block because v points into it until the value has been
    // stored below.
    if (std::memchr(v, '&', vlen) != nullptr) {
        CharRefs::Decode(v, vlen, CharRefs::Context::kAttribute, &decoded);
        v = decoded.c_str();
        vlen = decoded.size();
    }
    if (cache != nullptr)
        cache->SetValue(value, v, vlen);
    else
        value.SetTo(v, vlen);
    // A known name points into the static table and is not owned. An unknown one is copied, since
    // in the token it runs on into '=' and the value.
    if (const char* known = CanonicalName(token, len)) {
        name = known;
        return;
    }
    if (TraceOn(kTraceAttributes))
        DiagErr("Warning: attribute [%s] unknown\n", token);
    ownedName = strndup(token, len);
    name = ownedName;
}

// Frees only the copy made for an unknown name; name itself may point into the static table.
TagAttr::~TagAttr() { std::free(ownedName); }

bool TagAttr::Is(const char* attrName) const
{
    return name != nullptr && attrName != nullptr && strcasecmp(name, attrName) == 0;
}

namespace {

// A signed decimal number: leading blanks and a sign allowed; stops at the
// first non-digit; no digits give 0. Saturates instead of overflowing.
int ReadDecimal(const char* s)
{
    if (s == nullptr)
        return 0;
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\f' || *s == '\v')
        s++;
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    long long n = 0;
    while (*s >= '0' && *s <= '9') {
        // Past this bound further digits are skipped. n stays below 10 to the 12th, so it cannot
        // overflow, and it is already far beyond the int range, so the result still saturates.
        if (n < 100000000000LL)
            n = n * 10 + (*s - '0');
        s++;
    }
    if (negative)
        n = -n;
    if (n > 2147483647LL)
        n = 2147483647LL;
    if (n < -2147483647LL)
        n = -2147483647LL;
    return static_cast<int>(n);
}

}   // namespace

// A value that starts with '#' is read as hexadecimal only. Any other is tried as a colour name
// first and as bare hexadecimal digits after that. On failure out is left untouched.
bool TagAttr::ReadColor(const char* attrName, rgb_color* out) const
{
    if (!Is(attrName))
        return false;
    const char* v = value.String();
    if (v == nullptr)
        return false;
    if (*v == '\'')
        v++;
    if (*v == '\0')
        return false;
    const char* hex = v;
    if (*v == '#') {
        hex = v + 1;
    } else {
        // The longest name the value starts with ("blueviolet" before
        // "blue").
        const NamedColor* found = nullptr;
        size_t foundLength = 0;
        for (const NamedColor* c = namedColors; c->name != nullptr; c++) {
            size_t n = std::strlen(c->name);
            // Matches a name at the start of the value and ignores what follows, so a longer name
            // has to beat a shorter one whatever the order of the table.
            if (n > foundLength && strncasecmp(v, c->name, n) == 0) {
                found = c;
                foundLength = n;
            }
        }
        if (found != nullptr) {
            *out = found->color;
            read = true;
            return true;
        }
    }
    if (HexDigitValue(*hex) >= 0) {
        unsigned int n = 0;
        for (const char* p = hex; HexDigitValue(*p) >= 0; p++)
            n = (n << 4) | static_cast<unsigned int>(HexDigitValue(*p));
        Int2Color(n, out);
        read = true;
        return true;
    }
    DiagErr("ERROR : TagAttr::ReadColor not a hexa color : %s %c[=%d]\n", v, *hex, static_cast<int>(*hex));
    return false;
}

// A value without digits counts as 0 and still succeeds; false means only that the attribute has
// another name.
bool TagAttr::ReadSize(const char* attrName, int* out) const
{
    if (!Is(attrName))
        return false;
    *out = std::clamp(ReadDecimal(value.String()), -kMaxDimension, kMaxDimension);
    read = true;
    return true;
}

// The whole word must match, ignoring case. An unknown word returns false with out and read
// unchanged, so the caller's default stands.
bool TagAttr::ReadAlignment(const char* attrName, Alignment* out) const
{
    if (!Is(attrName))
        return false;
    const char* v = value.String() ? value.String() : "";
    Alignment a;
    if (strcasecmp(v, "TOP") == 0)
        a = kAlignTop;
    else if (strcasecmp(v, "CENTER") == 0)
        a = kAlignCenter;
    else if (strcasecmp(v, "RIGHT") == 0)
        a = kAlignRight;
    else if (strcasecmp(v, "LEFT") == 0)
        a = kAlignLeft;
    else
        return false;
    *out = a;
    read = true;
    return true;
}

// Reads a plain number, or a percentage that is resolved at once against reference: "50%" with a
// reference of 640 stores 320 and sets isPercent.
bool TagAttr::ReadDim(const char* attrName, int* out, bool* isPercent, int reference) const
{
    if (!Is(attrName))
        return false;
    const char* v = value.String() ? value.String() : "";
    int n = std::clamp(ReadDecimal(v), -kMaxDimension, kMaxDimension);
    size_t len = std::strlen(v);
    if (len > 0 && v[len - 1] == '%') {
        *isPercent = true;
        // Multiplied in 64 bits because reference times n may exceed an int. The result is clamped
        // again, as a large reference can take it past kMaxDimension.
        long long scaled = static_cast<long long>(reference) * n / 100;
        *out = static_cast<int>(std::clamp<long long>(scaled, -kMaxDimension, kMaxDimension));
    } else {
        *isPercent = false;
        *out = n;
    }
    read = true;
    return true;
}
