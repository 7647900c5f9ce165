#pragma once

// Parsed attributes and the decoders element classes read them with, the
// colour constants and the named colours.

#include "Engine/Base/DocRef.h"
#include "Engine/Base/RunArena.h"
#include "Engine/Base/StrRef.h"

#include <cstdint>

struct rgb_color {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t alpha;
    bool operator==(const rgb_color& o) const
    {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    bool operator!=(const rgb_color& o) const { return !(*this == o); }
};

constexpr rgb_color kWhite = {255, 255, 255, 0};
constexpr rgb_color kLightGray = {235, 235, 235, 0};
constexpr rgb_color kGray = {200, 200, 200, 0};
constexpr rgb_color kDarkGray = {128, 128, 128, 0};
constexpr rgb_color kBlack = {0, 0, 0, 0};
constexpr rgb_color kLinkColor = {0, 0, 255, 0};
constexpr rgb_color kRed = {255, 0, 0, 0};
constexpr rgb_color kDarkRed = {128, 0, 0, 0};
constexpr rgb_color kGreen = {0, 128, 0, 0};
constexpr rgb_color kBlue = {0, 0, 255, 0};
constexpr rgb_color kLightBlue = {255, 160, 255, 0};   // a light violet, kept as named
constexpr rgb_color kYellow = {255, 255, 0, 0};
constexpr rgb_color kMagenta = {255, 0, 255, 0};

struct NamedColor {
    const char* name;
    rgb_color color;
};
// "black" ... "magenta", then the HTML and CSS colour keywords
// (NamedColors.cpp); ends with a null name.
extern const NamedColor namedColors[];

enum Alignment { kAlignCenter = 0, kAlignTop = 1, kAlignLeft = 2, kAlignRight = 3 };

// red = bits 16-23, green = 8-15, blue = 0-7, alpha 0.
void Int2Color(unsigned int value, rgb_color* out);

// The values of the latest attributes of a document, so that an attribute
// whose value was just seen shares it (one string, counted) instead of
// copying it: pages repeat values (align=center, target=_top, the same
// face) over and over. Holds references until cleared. One thread.
class AttrValueCache {
public:
    static constexpr int kSlots = 64;
    static constexpr size_t kLongest = 32;   // longer values are not kept

    // Shares into out a kept value equal to the n bytes at v, or makes out
    // a copy of them and keeps it.
    void SetValue(StrRef& out, const char* v, size_t n);
    void Clear();

private:
    struct Slot {
        StrRef value;
        size_t length = 0;
    };
    Slot slots[kSlots];
};

// One attribute of a tag; a tag's attributes form a list from the last
// written to the first. Owns its name when it is not a table name, and its
// value (shared through StrRef).
class TagAttr : public DocObject {
public:
    static constexpr int kNameCount = 64;
    // kNameCount canonical names followed by a null pointer.
    static const char* const attrNames[kNameCount + 1];

    // token is one attribute as the tokenizer cut it ("NAME=value",
    // "NAME=\"quoted value\"", "NAME='quoted value'", "CHECKED"). The value
    // is kept without its quotes and with its character references
    // replaced as in an attribute (CharRefs); a token without a value is
    // kept as written.
    TagAttr(const char* token, TagAttr* next);
    // The same, sharing equal values through cache (may be null).
    TagAttr(const char* token, TagAttr* next, AttrValueCache* cache);
    ~TagAttr();
    TagAttr(const TagAttr&) = delete;
    TagAttr& operator=(const TagAttr&) = delete;

    // Sizes read by ReadSize and ReadDim stay within this many pixels
    // either way, so layout arithmetic on them cannot overflow.
    static constexpr int kMaxDimension = 100000;

    // Each decoder returns false, changing nothing, unless this attribute's
    // name equals attrName ignoring case.
    bool ReadColor(const char* attrName, rgb_color* out) const;
    bool ReadSize(const char* attrName, int* out) const;
    bool ReadAlignment(const char* attrName, Alignment* out) const;
    bool ReadDim(const char* attrName, int* out, bool* isPercent, int reference) const;
    bool Is(const char* attrName) const;
    void DebugRead() const { read = true; }

    const char* name = nullptr;   // a table name, or ownedName; null without "="
    StrRef value;

private:
    char* ownedName = nullptr;   // malloc

public:
    DocRef<TagAttr> next;   // the attribute read before this one; the list owner frees it
    mutable bool read = false;
};
