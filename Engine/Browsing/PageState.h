#pragma once

// PageState: what a history line keeps of its page when the page is left,
// so that Back and Forward bring it back as it was: the state of its form
// controls (what was typed, checked and chosen), and for the answer to a
// form's POST the answer itself (shown again without sending the form) and
// the form as it was sent (for Reload, which asks before sending it again).
//
// Thread: the window threads, like the history.

#include "Engine/Layout/FormControl.h"
#include "Engine/Loading/Resource.h"

#include <string>
#include <vector>

// A form's POST as it went: where, its body and the body's type.
struct SentForm {
    std::string location;
    std::string body;
    std::string type;
};

struct PageState {
    PageState() = default;
    PageState(const PageState&) = delete;
    PageState& operator=(const PageState&) = delete;
    ~PageState()
    {
        if (answer != nullptr)
            answer->Release();
    }
    // Holds a reference to r (the page a POST brought).
    void KeepAnswer(Resource* r)
    {
        if (r != nullptr)
            r->Acquire();
        if (answer != nullptr)
            answer->Release();
        answer = r;
    }

    std::vector<ControlState> controls;
    bool posted = false;          // the page answered a POST: sent holds it
    SentForm sent;
    Resource* answer = nullptr;   // a reference held
};
