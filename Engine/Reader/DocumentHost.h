#pragma once

// DocumentHost: the frame a formatter's document is shown in, as the
// formatter sees it: the surface the elements measure and draw on, the
// Document they fill in, and what the document tells its frame (status
// texts through User::Message, the end of each layout, a script's request
// for a new window). HTMLFrame is one; its navigation stays out of reach.
//
// Thread: the thread of the window that shows the document.

#include "Engine/Base/User.h"
#include "Engine/Forward.h"

class DocumentHost : public User {
public:
    virtual DrawingSurface& Surface() = 0;
    virtual Document& GetDocument() = 0;
    // After each layout: the positions of the elements are known now.
    virtual void DocumentLaidOut() {}
    // The page's style sheets have arrived, or the view's size changes what
    // they say: the page should be built again (not from within a call of
    // its formatter, which the rebuilding destroys).
    virtual void RestyleNeeded() {}
    // A script of the page asks for a new browser window on the absolute
    // location url; false when none opens.
    virtual bool OpenWindow(const char* url) = 0;
};
