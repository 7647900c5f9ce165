#pragma once

// DocRef<T>: a link to a document object (an element, tag, attribute,
// style or band) in 32 bits: its offset in the DocHeap range, in units of
// 8 bytes; 0 is null. It reads and writes like a T*: it converts to and
// from one, and compares with pointers, nullptr and other links. Only
// objects of the range can be linked to (a bug otherwise).

#include "Engine/Base/Assert.h"
#include "Engine/Base/DocHeap.h"

#include <cstddef>
#include <cstdint>

template <typename T> class DocRef {
public:
    DocRef() = default;
    DocRef(std::nullptr_t) {}
    DocRef(T* p) : offset(Encode(p)) {}
    DocRef& operator=(T* p)
    {
        offset = Encode(p);
        return *this;
    }
    DocRef& operator=(std::nullptr_t)
    {
        offset = 0;
        return *this;
    }

    T* get() const
    {
        return offset != 0 ? reinterpret_cast<T*>(DocHeap::base + (uintptr_t(offset) << DocHeap::kRefShift))
                           : nullptr;
    }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

    friend bool operator==(DocRef a, DocRef b) { return a.offset == b.offset; }
    friend bool operator!=(DocRef a, DocRef b) { return a.offset != b.offset; }
    friend bool operator==(DocRef a, std::nullptr_t) { return a.offset == 0; }
    friend bool operator!=(DocRef a, std::nullptr_t) { return a.offset != 0; }
    friend bool operator==(std::nullptr_t, DocRef b) { return b.offset == 0; }
    friend bool operator!=(std::nullptr_t, DocRef b) { return b.offset != 0; }
    friend bool operator==(DocRef a, T* p) { return a.get() == p; }
    friend bool operator!=(DocRef a, T* p) { return a.get() != p; }
    friend bool operator==(T* p, DocRef b) { return p == b.get(); }
    friend bool operator!=(T* p, DocRef b) { return p != b.get(); }
    friend bool operator==(DocRef a, const T* p) { return a.get() == p; }
    friend bool operator!=(DocRef a, const T* p) { return a.get() != p; }
    friend bool operator==(const T* p, DocRef b) { return p == b.get(); }
    friend bool operator!=(const T* p, DocRef b) { return p != b.get(); }

private:
    static uint32_t Encode(const T* p)
    {
        if (p == nullptr)
            return 0;
        const char* c = reinterpret_cast<const char*>(p);
        VN_ASSERT("Engine/DocRef", DocHeap::Contains(c) && (c - DocHeap::base) % (1 << DocHeap::kRefShift) == 0);
        return uint32_t(uintptr_t(c - DocHeap::base) >> DocHeap::kRefShift);
    }

    uint32_t offset = 0;
};
