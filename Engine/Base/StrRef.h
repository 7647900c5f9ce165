#pragma once

// StrRef: a reference-counted string shared by value. It holds a pointer to
// the character buffer (allocated as an array) and a pointer to a separately
// allocated counter. Sharing copies both pointers and increments the
// counter; Free decrements it and, when it falls to 0, frees the counter and
// then the buffer; in every case both pointers become null. A StrRef with a
// null counter refers to a string it does not own (a literal) and never
// frees it. Copying shares; destruction frees. The counter is atomic so
// that a string may be shared across threads.

#include <atomic>
#include <cstddef>
#include <cstdint>

class StrRef {
public:
    StrRef() = default;
    // A private copy of s (counter 1); null gives an empty StrRef.
    explicit StrRef(const char* s) { SetTo(s); }
    StrRef(const StrRef& other) { Share(other); }
    StrRef& operator=(const StrRef& other);
    StrRef(StrRef&& other) noexcept;
    StrRef& operator=(StrRef&& other) noexcept;
    ~StrRef() { Free(); }

    void Free();
    // Releases the current string, then makes a private copy (counter 1).
    void SetTo(const char* s);
    void SetTo(const char* s, size_t length);
    // Releases the current string, then shares other's (counter + 1).
    void Share(const StrRef& other);
    // Releases the current string, then refers to s without owning it.
    void SetLiteral(const char* s);

    const char* String() const { return string; }
    bool IsEmpty() const { return string == nullptr || string[0] == '\0'; }
    bool IsNull() const { return string == nullptr; }
    // The counter's value, 0 for a literal or an empty StrRef.
    int32_t Count() const { return counter ? counter->load() : 0; }
    bool IsLiteral() const { return string != nullptr && counter == nullptr; }

    char* string = nullptr;
    std::atomic<int32_t>* counter = nullptr;
};
