#include "Engine/Base/StrRef.h"

#include <cstring>

StrRef& StrRef::operator=(const StrRef& other)
{
    Share(other);
    return *this;
}

StrRef::StrRef(StrRef&& other) noexcept : string(other.string), counter(other.counter)
{
    other.string = nullptr;
    other.counter = nullptr;
}

StrRef& StrRef::operator=(StrRef&& other) noexcept
{
    if (this != &other) {
        Free();
        string = other.string;
        counter = other.counter;
        other.string = nullptr;
        other.counter = nullptr;
    }
    return *this;
}

void StrRef::Free()
{
    if (counter) {
        // fetch_sub returns the value before the decrement: 1 means this
        // was the last holder.
        if (counter->fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete counter;
            delete[] string;
        }
    }
    counter = nullptr;
    string = nullptr;
}

void StrRef::SetTo(const char* s)
{
    if (!s) {
        Free();
        return;
    }
    SetTo(s, std::strlen(s));
}

void StrRef::SetTo(const char* s, size_t length)
{
    if (!s) {
        Free();
        return;
    }
    // Copy before releasing: s may point into the string being released.
    char* copy = new char[length + 1];
    std::memcpy(copy, s, length);
    copy[length] = '\0';
    Free();
    string = copy;
    counter = new std::atomic<int32_t>(1);
}

void StrRef::Share(const StrRef& other)
{
    if (this == &other)
        return;
    // Take the new reference first, so that sharing a string this StrRef
    // already holds never frees it in between.
    char* s = other.string;
    std::atomic<int32_t>* c = other.counter;
    if (c)
        c->fetch_add(1, std::memory_order_relaxed);
    Free();
    string = s;
    counter = c;
}

void StrRef::SetLiteral(const char* s)
{
    Free();
    string = const_cast<char*>(s);
}
