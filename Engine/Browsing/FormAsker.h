#pragma once

// The questions a page's forms put to the person, asked by whoever the
// shell installs: the browser window's dialogs (a file chooser, "send the
// form again?", the unsecure form warning), or a headless run's fixed
// answers (the files --file names, yes to both questions, each answer said
// on standard error). Without an asker no file is chosen and both
// questions are answered yes, with one line each on standard error.
//
// Threads: Install before any window navigates; the questions come from
// window threads, which wait for the answer.

#include <string>

class FormAsker {
public:
    virtual ~FormAsker() = default;

    // A file for the file field named field: true with *path set when one
    // is chosen.
    virtual bool ChooseFile(const std::string& field, std::string* path) = 0;
    // The page shown at location was the answer to a form's POST: whether
    // to send the form again to read it again.
    virtual bool SendAgain(const std::string& location) = 0;
    // A form is about to go to location over plain http, where others on
    // the way can read it: whether to send it.
    virtual bool SendUnsecure(const std::string& location) = 0;

    // The asker from now on (not owned; null: the default answers).
    static void Install(FormAsker* asker);
    static FormAsker* Installed();

    // The questions, asked of the installed asker or answered by default.
    static bool AskFile(const std::string& field, std::string* path);
    static bool AskSendAgain(const std::string& location);
    static bool AskSendUnsecure(const std::string& location);
};
