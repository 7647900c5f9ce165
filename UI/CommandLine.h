#pragma once

// The command line of the browser:
//   velnor [--pref KEY=VALUE]... [--auth USER:PASSWORD] [URL]
//   velnor --render OUT.png [--size WxH] [--timeout SECONDS] [--trace MASK]
//          [--pref KEY=VALUE]... [--click X,Y | --key KEYS]... [--scroll Y]
//          [--timing] [--window-shot WIN.png] [--pref-window NAME=VALUE]...
//          [--auth USER:PASSWORD] [--file NAME=PATH]... [--drag X,Y,X2,Y2]...
//          [--text OUT.txt] [--pdf OUT.pdf [--paper a4|letter]] [--copy OUT.txt]
//          [--shot-at MS OUT.png]... URL
//   velnor --install-desktop | --uninstall-desktop
// In the window mode exactly one URL is used; with none or several the
// start page opens. A bare path names a local file.

#include <string>
#include <utility>
#include <vector>

struct CommandLine {
    enum Mode { kWindow, kRender, kHelp, kVersion, kInstallDesktop, kUninstallDesktop, kError };

    // One --click or --key, run in the order given.
    struct Step {
        enum Kind { kClick, kKey, kDrag };
        Kind kind = kClick;
        int x = 0;          // kClick: the document pixel; kDrag: where it starts
        int y = 0;
        int x2 = 0;         // kDrag: where it ends
        int y2 = 0;
        std::string keys;   // kKey: text to type, or a key name ("Return", "Ctrl+Left")
    };

    Mode mode = kWindow;
    std::string error;            // kError: what was wrong
    std::vector<std::string> locations;
    std::string output;           // --render
    int width = 800;
    int height = 600;
    int timeoutSeconds = 30;
    bool traceGiven = false;
    unsigned long trace = 0;
    std::vector<std::pair<std::string, std::string>> prefs;
    std::vector<Step> steps;
    int scrollY = -1;             // --scroll: document y shown at the top
    bool timing = false;          // --timing: phase times on standard error
    std::string windowShot;       // --window-shot: the whole window as well
    // --shot-at: pictures of the page view at these times (ms after the
    // start), in the order given.
    struct Shot {
        int ms = 0;
        std::string path;
    };
    std::vector<Shot> shots;
    // --pref-window: controls of the preferences window to set, in order,
    // by object name, before OK is pressed (the page is rendered after).
    std::vector<std::pair<std::string, std::string>> prefWindow;
    // --auth: the answer whenever a server asks for a user name and
    // password (the password after the first ':').
    bool authGiven = false;
    std::string authUser;
    std::string authPassword;
    // --file: the file a headless run gives the file fields of that name
    // (set once the page is shown, before the clicks and keys; and what a
    // click on such a field chooses).
    std::vector<std::pair<std::string, std::string>> files;
    // Written after the clicks, keys and drags: the page's text as laid out
    // (--text), the page printed (--pdf, on A4 or US letter paper), the
    // clipboard's text (--copy).
    std::string textOutput;
    std::string pdfOutput;
    bool letterPaper = false;
    std::string copyOutput;

    // The one URL to open, or empty.
    std::string Location() const;
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// A location as typed: a path to an existing file (or one starting with
// "/", "./" or "../") becomes a file:// URL of its absolute path; a desktop
// link file gives its URL; anything else is returned unchanged.
std::string ToLocation(const char* argument);

extern const char* const kUsage;
extern const char* const kVersionText;
// What --help prints: kUsage, then every trace bit with its name and what
// it switches.
std::string HelpText();
