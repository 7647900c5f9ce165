#pragma once

// WindowMenus: the menu bar of one browser window (File, Edit, Go,
// Bookmarks, View with Document Encoding, Debug, Help). Every item carries a
// message that is posted to the window when the item is chosen; Quit goes
// to the application, which closes every window. File > Work Offline
// switches the browser's online flag itself (object name
// "WorkOfflineItem"). The Go and Bookmarks menus
// list the files of their folders, read again each time one opens; the
// Debug items' marks show the process-wide trace flags they toggle.
//
// Owned by its window as a Qt child; the menus belong to the window's menu
// bar. Thread: the GUI thread.

#include "Platform/Core/Message.h"

#include <QKeySequence>
#include <QObject>

#include <memory>
#include <vector>

class BLooper;
class QAction;
class QMenu;
class QMenuBar;
class QWidget;

class WindowMenus : public QObject {
    Q_OBJECT
public:
    // Fills bar; window receives the items' messages.
    WindowMenus(QMenuBar* bar, BLooper* window, QWidget* parent);
    ~WindowMenus() override;

    // The first item whose message has the code, or null.
    QAction* FindItem(uint32 code) const;
    // The message of an item (null for separators and submenus).
    const BMessage* ItemMessage(QAction* item) const;
    QMenu* EncodingMenu() const { return encodingMenu; }
    QMenu* GoMenu() const { return goMenu; }
    QMenu* BookmarksMenu() const { return bookmarksMenu; }
    // 0 Force table borders, 1 Export HTML to FWT file, 2 No table
    // background color, 3 Print traces (standard output on or off).
    QAction* DebugItem(int index) const { return debugItems[index]; }
    QAction* PageStyleItem() const { return pageStyleItem; }
    // The Debug items' marks from the process-wide flags.
    void UpdateDebugMarks();
    // An encoding was chosen: its item alone is marked.
    void MarkEncoding(QAction* chosen);

private:
    QAction* AddItem(QMenu* menu, const char* label, BMessage* message, const QKeySequence& shortcut = {},
        bool enabled = true);
    void AddBookmarkItem(QMenu* menu, const char* title, const char* url);
    void RefillGoMenu();
    void RefillBookmarksMenu();

    QMenuBar* bar;     // not owned
    BLooper* window;   // not owned
    QMenu* encodingMenu = nullptr;
    QMenu* goMenu = nullptr;
    QMenu* bookmarksMenu = nullptr;
    QAction* debugItems[4] = {};
    QAction* pageStyleItem = nullptr;
    QAction* historyStart = nullptr;     // the Go menu's separator before the pages visited
    QAction* bookmarksStart = nullptr;   // the Bookmarks menu's separator before the bookmarks
    // The message of every item, indexed by the item's data.
    std::vector<std::unique_ptr<BMessage>> itemMessages;
};
