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
    Tag* ElementAt(int pos) const;
    Tag* head() const;
    void pop();
    // ">%s" per entry, bottom first, then a line end when not empty.
    void dump() const;
    int32_t Size() const { return sp; }

    const int32_t capacity = kCapacity;
    Tag* items[kCapacity] = {};   // owned
    int32_t sp = 0;
};
