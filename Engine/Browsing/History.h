#pragma once

// The global history of pages shown, shared by every window. Back and
// Forward move a cursor; recording never removes lines.
//
// Thread: window threads only (all windows dispatch on the GUI thread).

#include "Engine/Base/StrRef.h"

#include <memory>

struct PageState;

class History {
public:
    static History history;

    struct HistLine {
        HistLine* next = nullptr;   // older
        HistLine* prev = nullptr;   // newer
        StrRef url;
        int scrollY = 0;   // where the page was scrolled when it was left
        // What else of the page was kept when it was left (its forms, a
        // POST's answer); null when nothing.
        std::shared_ptr<PageState> state;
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
    // The cursor's line keeps y as its scroll position when it records url
    // (the page being left); otherwise nothing changes.
    void RememberScroll(const char* url, int y);
    // The scroll position of the cursor's line, 0 when there is none.
    int CursorScroll() const { return cursor ? cursor->scrollY : 0; }
    // The cursor's line keeps state when it records url (the page being
    // left); otherwise nothing changes.
    void RememberState(const char* url, std::shared_ptr<PageState> state);
    // The state of the cursor's line, or null.
    std::shared_ptr<PageState> CursorState() const { return cursor ? cursor->state : nullptr; }
    // Forgets every line (tests).
    void Clear();

    HistLine* head = nullptr;
    HistLine* cursor = nullptr;
};
