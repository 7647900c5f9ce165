#pragma once

// The tag vocabulary: the static tag table whose columns drive the tree
// builder and the line layout, the parsed tag, and the table-nesting class.

#include "Engine/Base/RunArena.h"

#include <cstdint>
#include <cstring>

struct TagInfo {
    // Upper-case name behind one prefix character: "/" for tags written
    // with a closing form, a blank for the others.
    const char* name;
    int32_t breakBefore;   // extra pixels of a line break before an opening tag; -1 none
    int32_t breakAfter;    // after a closing tag or an empty element; -1 none
    int32_t kind;          // 0 container, 1 empty, 2 container with implicit end
    int32_t nestable;      // 0: a new one closes an identical one on top of the stack

    static constexpr int kCount = 116;
    // kCount records and a terminator whose name is null.
    static const TagInfo tagInfos[kCount + 1];

    // The record whose name (without its prefix) equals name ignoring case;
    // the first match wins. Null when unknown.
    static const TagInfo* Find(const char* name);
};

// A parsed tag. Owns text (malloc).
class Tag : public DocObject {
public:
    // From a tag token: a leading "/" makes a closing tag. An unknown name
    // is reported and kept in upper case; a closing empty tag is reported.
    explicit Tag(const char* s);
    // A tag of a known record, without a lookup or messages.
    Tag(const TagInfo* info, bool closing);
    // The tag of a known record shared by every element and stack that
    // holds one (never freed, never changed): pages hold a tag per element.
    static Tag* Known(const TagInfo* info, bool closing);
    // As the constructor from a token, but a known tag is the shared one.
    static Tag* Make(const char* s);
    ~Tag();
    Tag(const Tag&) = delete;
    Tag& operator=(const Tag&) = delete;

    // The whole table name when closing ("/B", " BR"), the name without
    // prefix otherwise; text for unknown tags; "UnknowClosingTag" without
    // either.
    const char* Name() const;
    // The name without the closing mark: table name without prefix, or text.
    const char* BareName() const;
    // Whether both name the same tag, opening or closing: known names are
    // equal exactly when their table records are, and an unknown name never
    // equals a known one.
    bool SameName(const Tag& o) const
    {
        if (info != nullptr || o.info != nullptr)
            return info == o.info;
        return std::strcmp(BareName(), o.BareName()) == 0;
    }

    char* text = nullptr;            // owned (malloc); upper-case copy for unknown names
    bool closing = false;
    bool shared = false;             // one of the Known tags: not to be freed
    const TagInfo* info = nullptr;   // not owned (static table)
};

// "TABLE" 4; "TBODY", "THEAD", "TFOOT" 3; "TR" 2; "TH", "TD" 1; else 0.
// Case-sensitive.
int getTagClass(const char* name);
// getTagClass of a record's name (0 for null), without comparing names.
int TagClassOf(const TagInfo* info);
