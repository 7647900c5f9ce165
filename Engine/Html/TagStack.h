#pragma once

// The open-tag stack of the tree builder: opening tags only, bottom first,
// at most 199 entries. A push beyond that is reported and dropped, so that
// deeply nested pages still parse.

#include "Engine/Html/TagInfo.h"

#include <cstdint>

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
    int Find(const TagInfo* info) const
    {
        for (int i = sp - 1; i >= 0; i--)
            if (items[i]->info == info)
                return i;
        return -1;
    }

    const int32_t capacity = kCapacity;
    Tag* items[kCapacity] = {};   // owned, except the shared tags of PushKnown
    int32_t sp = 0;
};
