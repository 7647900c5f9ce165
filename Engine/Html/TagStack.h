#pragma once

// The open-tag stack of the tree builder: opening tags only, bottom first,
// at most 199 entries. A push beyond that is reported and dropped, so that
// deeply nested pages still parse.

#include "Engine/Html/TagInfo.h"

#include <cstdint>
#include <string>

class TagStack {
public:
    static constexpr int32_t kCapacity = 200;

    TagStack() = default;
    ~TagStack();
    TagStack(const TagStack&) = delete;
    TagStack& operator=(const TagStack&) = delete;

    void push(const char* s);
    // push for a known record, without a name lookup.
    void PushKnown(const TagInfo* info);
    Tag* ElementAt(int pos) const;
    Tag* head() const;
    void pop();
    // ">%s" per entry, bottom first, then a line end when not empty.
    void dump() const;
    int32_t Size() const { return sp; }
    // The index of the topmost entry of this record, or -1.
    int Find(const TagInfo* info) const;

    const int32_t capacity = kCapacity;
    Tag* items[kCapacity] = {};   // owned, except the shared tags of PushKnown
    int32_t sp = 0;

private:
    void Pushed(Tag* t);

    // Entries per table record, so that a tag absent from the stack is
    // known without a scan (stray closing tags under deep nesting).
    uint16_t known[TagInfo::kCount] = {};
    // The dump line of the first lineEntries entries, and where each
    // entry's part of it ends (lineAt[0] = 0): a dump appends only what
    // was pushed since the last one.
    mutable std::string line;
    mutable uint32_t lineAt[kCapacity + 1] = {};
    mutable int32_t lineEntries = 0;
};
