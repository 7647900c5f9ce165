#pragma once

// The global history of pages shown, shared by every window. Back and
// Forward move a cursor; recording never removes lines.
//
// Thread: window threads only (all windows dispatch on the GUI thread).

#include "Engine/Base/StrRef.h"

class History {
public:
    static History history;

    struct HistLine {
        HistLine* next = nullptr;   // older
        HistLine* prev = nullptr;   // newer
        StrRef url;
    };

    History() = default;
    ~History();
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    void Add(const StrRef* url);
    bool HasBack() const;
    bool HasForward() const;
    StrRef* Back();
    StrRef* Forward();
    void Query(const char* pattern) const;
    // Forgets every line (tests).
    void Clear();

    HistLine* head = nullptr;
    HistLine* cursor = nullptr;
};
