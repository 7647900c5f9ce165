#pragma once

// The forms' questions in a headless run, answered without asking: a file
// field gets the file --file names for it (or none), a POST's answer is
// sent again for Reload, and a form goes over plain http; each answer is
// one line on standard error.
//
// Thread: the GUI thread (the window thread, which asks).

#include "Engine/Browsing/FormAsker.h"

#include <string>
#include <utility>
#include <vector>

class HeadlessFormAsker : public FormAsker {
public:
    // files: --file NAME=PATH, in order (a later one for a name wins).
    explicit HeadlessFormAsker(std::vector<std::pair<std::string, std::string>> files);
    bool ChooseFile(const std::string& field, std::string* path) override;
    bool SendAgain(const std::string& location) override;
    bool SendUnsecure(const std::string& location) override;

private:
    std::vector<std::pair<std::string, std::string>> files;
};
