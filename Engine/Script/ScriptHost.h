#pragma once

// ScriptHost: what a page's scripts reach outside their interpreter: the
// text the document is read from (document.write), the page's location,
// new browser windows (window.open), and the person reading the page (a
// status text). The page's formatter is one.
//
// Thread: the thread that reads and shows the document.

#include "Engine/Forward.h"

class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    // Text the parser reads next, written depth scripts deep.
    virtual void InsertText(const char* text, int length, int depth) = 0;
    // Whether the document is shown: windows open only from a page shown.
    virtual bool IsShown() const = 0;
    // The location of the page, or null.
    virtual const Url* PageUrl() const = 0;
    // A new browser window on the absolute location url; false when none opens.
    virtual bool OpenWindow(const char* url) = 0;
    // Tells the person text (the status bar), at once or as soon as the
    // document is shown.
    virtual void ShowStatus(const char* text) = 0;
};
