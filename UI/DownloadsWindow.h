#pragma once

// DownloadsWindow: View > Download Window. One window for the whole
// browser, listing the downloads of the run (DownloadList::Default),
// newest first: the file's name, its size (what has come of what was
// announced while it comes), its state ("Downloading", "Saved", "Failed:
// why") and a button that opens its folder with the desktop's file
// manager. It reads the list again while it is shown and when a download
// tells a window of its progress.
//
// Progressed is what a window does with such a notice
// (kMsgDownloadProgress): its status bar says how the download stands, a
// download just saved is opened with the desktop's program for it when the
// "launch downloaded files" preference is on (once), and the window, when
// open, shows the change.
//
// Escape and Ctrl+W close it. Open, it keeps the application running after
// the last browser window has closed; when it closes then, the browser
// quits.
//
// Object names (tests): "downloads_window", "download_list" (a table,
// one row per download, columns name, size, state and folder),
// "download_folder_<id>" (the buttons).
//
// Thread: the GUI thread. It deletes itself when closed.

#include "Platform/Core/SupportDefs.h"

#include <QPointer>
#include <QWidget>

class QTableWidget;
class QTimer;
class StatusBarView;

class DownloadsWindow : public QWidget {
    Q_OBJECT
public:
    // Opens the window (or raises the one open) near the window over.
    static DownloadsWindow* Open(QWidget* over);
    // The window open, or null.
    static DownloadsWindow* Instance();
    // A window's handling of a download's notice; bar may be null.
    static void Progressed(int32 id, StatusBarView* bar);

    // Fills the table from the list.
    void Refill();
    QTableWidget* List() const { return list; }

private:
    DownloadsWindow();

    QTableWidget* list = nullptr;
    QTimer* timer = nullptr;
};
