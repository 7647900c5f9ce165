#pragma once

// DropTarget: what a browser window does with what is dragged onto it.
// URLs and text are accepted as a copy or a link, never as a move (which
// would let the source delete what it gave). A drop becomes the window's
// 'MIME' message: "be:url" strings for URLs and text, "refs" entries for
// local files. When the window handles that message, LocationOf says what
// it opens.
//
// Thread: the GUI thread.

#include <string>

class BLooper;
class BMessage;
class QDragMoveEvent;
class QDropEvent;

class DropTarget {
public:
    explicit DropTarget(BLooper* window) : window(window) {}

    // The window's drag enter and drag move events (a drag enter event is
    // a drag move event).
    void DragMoved(QDragMoveEvent* event);
    // The window's drop event: the drop is posted to the window.
    void Dropped(QDropEvent* event);

    // The location a drop message opens: its first "be:url" (as it is,
    // even empty), else the location of its first file (a bookmark's URL,
    // an HTML or text file's file:// URL). False when it opens nothing: no
    // URL or file, a bookmark without its URL, or a file of another kind
    // (which gets an alert). The drop's fields and the file's attributes
    // are listed on standard error.
    static bool LocationOf(BMessage* message, std::string* location);

private:
    BLooper* window;   // not owned
};
