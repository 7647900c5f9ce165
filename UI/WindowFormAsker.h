#pragma once

// The forms' questions in a session with windows, each in a modal dialog
// over the active window: a file dialog for a file field, "send the form
// again?" before a POST's answer is read again, and the unsecure form
// warning before a form goes over plain http.
//
// Thread: the GUI thread (the window threads, which ask).

#include "Engine/Browsing/FormAsker.h"

class WindowFormAsker : public FormAsker {
public:
    bool ChooseFile(const std::string& field, std::string* path) override;
    bool SendAgain(const std::string& location) override;
    bool SendUnsecure(const std::string& location) override;
};
