#pragma once

// VNWindow: one browser window. A main window with the menu bar, the
// toolbar carrying the location field, the page view in its scroll view,
// the link bar and the status bar; and the looper the page's frame and its
// download worker post to ('CURL', 'ULDD'). Menu items and toolbar buttons
// post their messages to it; MessageReceived runs on the GUI thread with
// the window locked.
//
// Closing: QuitRequested always agrees; when at most two windows of the
// application remain (this one and its location pop-up) it posts '_QRQ'
// to the application, which ends the process. File > Quit asks the
// application itself, which closes every window.
//
// Back and Forward are enabled only when the step would change what this
// window shows: the window shows a page, and the history holds another one
// in that direction (lines of the page shown here are stepped over).

#include "Engine/Browsing/History.h"
#include "Platform/Core/Message.h"
#include "Platform/Core/QtLooper.h"
#include "UI/DropTarget.h"
#include "UI/WindowMenus.h"

#include <QMainWindow>
#include <QTimer>

#include <memory>
#include <string>

class FindBar;
class HTMLView;
class HtmlScroll;
class LinkBarView;
class LoadProgress;
class QAction;
class QMenu;
class QPrinter;
class StatusBarView;
class ToolBarView;
class UrlText;

class VNWindow : public QMainWindow, public BQtLooper {
    Q_OBJECT
public:
    // frame: the window's geometry on the screen. The window is not shown.
    explicit VNWindow(const QRect& frame);
    ~VNWindow() override;

    // A new window, shown and raised, placed after from (or after the
    // browser window used last; the first one as WindowPlacement says),
    // loading url when it is not null.
    static VNWindow* Open(const VNWindow* from, const char* url);
    // The browser window shown or activated last that is still open, or null.
    static VNWindow* LastUsed();

    // Loads url in the page under the window's lock; from a thread other
    // than the GUI thread the request is posted to the window.
    void SetUrl(const char* url);
    void UpdateNavControls();
    // The keyboard focus goes to the location field, its text selected.
    void FocusLocationField();
    // UpdateNavControls in every browser window: the history is shared.
    static void UpdateEveryNavControls();
    // The Debug items' marks from the process-wide flags.
    void UpdateDebugMarks() { menus->UpdateDebugMarks(); }
    void UrlChanged(const char* url);
    void IsDownloading(bool downloading);
    // Returns the previous source encoding.
    uint32 SetEncoding(uint32 encoding);
    void FullScreen();
    bool IsFullScreen() const { return fullScreen; }
    bool QuitRequested() override;
    void MessageReceived(BMessage* message) override;

    // The find bar, open with the keyboard focus in it.
    void OpenFindBar();
    FindBar* Finder() const { return findBar; }
    // A window of its own on url, placed after this one (Ctrl+click, the
    // middle button, the context menu).
    void OpenLinkInNewWindow(const char* url);
    // The context menu for what lies under the view point (the page
    // view's coordinates), at the screen point.
    void ShowContextMenu(QPoint viewPoint, QPoint screenPoint);
    // One zoom step in (1) or out (-1), or actual size (0); the status bar
    // says where it stands.
    void ZoomStep(int direction);
    // Writes the page's text as laid out to path (a line feed ends it).
    bool WritePageText(const char* path);
    // Prints the page into a PDF file of A4 (or US letter) pages.
    bool WritePdf(const char* path, bool letter);

    // Where saved pages go first: the download directory of the
    // preferences, else the user's.
    std::string SaveFolder() const;

    HTMLView* PageView() const { return pageView; }
    ToolBarView* ToolBar() const { return toolBar; }
    UrlText* LocationField() const { return locationField; }
    StatusBarView* StatusBar() const { return statusBar; }
    LinkBarView* LinkBar() const { return linkBar; }
    // The first menu item whose message has the code, or null.
    QAction* FindItem(uint32 code) const { return menus->FindItem(code); }
    // The message of a menu item (null for separators and submenus).
    const BMessage* ItemMessage(QAction* item) const { return menus->ItemMessage(item); }
    QMenu* EncodingMenu() const { return menus->EncodingMenu(); }
    QMenu* GoMenu() const { return menus->GoMenu(); }
    QMenu* BookmarksMenu() const { return menus->BookmarksMenu(); }
    QAction* DebugItem(int index) const { return menus->DebugItem(index); }
    bool IsClosing() const { return closing; }
    LoadProgress* Progress() const { return progress; }
    // A layout or redraw asked for by arriving pictures is waiting for its
    // turn (they are made at most once per kPictureLayoutMs).
    bool PictureLayoutPending() const { return pictureLayout.isActive(); }
    static constexpr int kPictureLayoutMs = 50;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Load(const char* location);
    // Loads location even when it names the page shown (Reload, a change of
    // encoding or fonts).
    void Reload(const char* location);
    const char* LocationText();
    // 'MIME' and 'DATA': what was dropped on the window opens as if typed.
    void HandleDrop(BMessage* message);
    // The URL this window shows, its fragment included; empty before its
    // first page.
    std::string ShownUrl() const;
    // The nearest history line in that direction whose page is not the
    // one shown here; null when there is none or nothing is shown.
    const History::HistLine* StepTarget(bool back) const;
    bool Go(bool back);
    // Loads the search page for words (the page alone when empty); says
    // how to choose one when none is set, and loads nothing.
    void Search(const std::string& words);
    // 'fnew': a window after this one on what the "New windows" preference
    // says (this page, the home page or nothing), the focus in its
    // location field.
    void OpenNewWindow();
    void AddToBookmarks();
    void RecordVisit(const char* url);
    // 'FoCh': the page shown is drawn again with the fonts now in force.
    void ShowWithCurrentFonts();
    // A new preferences window, shown; "Clear now" empties the disk cache.
    void OpenPreferences();
    void DownloadEnded(BMessage* message);
    // Arriving pictures ask for a layout (reformat) or a redraw: one of
    // them is made when the coalescing timer fires.
    void PictureArrived(bool reformat);
    void LayOutForPictures();
    // Stop and Escape: the load stops and the field shows the page shown.
    void StopLoading();
    // File > Save As and the toolbar's Save: asks where, then writes.
    void SavePage();
    void OpenFile();
    void ShowSource();
    void PageSetup();
    void Print(bool preview);
    // A search from the find bar: the words typed (from where the search
    // stands), or a step forward or back; with the bar closed, the last
    // words searched for.
    enum class FindMove { kTyped, kForward, kBackward };
    void FindInPage(FindMove move);
    void CloseFindBar();
    // Marks the window closing; the last window also asks the application
    // to quit.
    void StartClosing();

    bool fullScreen = false;
    QRect savedFrame;            // invalid until the first entry
    bool closing = false;
    ToolBarView* toolBar = nullptr;
    UrlText* locationField = nullptr;
    HTMLView* pageView = nullptr;
    HtmlScroll* scrollView = nullptr;
    StatusBarView* statusBar = nullptr;
    LinkBarView* linkBar = nullptr;
    WindowMenus* menus = nullptr;        // a Qt child of the window
    QAction* leaveFullScreen = nullptr;  // Escape, enabled in full screen
    DropTarget drops{this};
    QByteArray locationCopy;
    LoadProgress* progress = nullptr;   // a Qt child of the window
    QTimer pictureLayout;
    bool pictureReformat = false;
    FindBar* findBar = nullptr;
    // The words last searched for, with the bar open or not (Find Again).
    QString findWords;
    bool findMatchCase = false;
    std::unique_ptr<QPrinter> printer;   // made by the first Page Setup or Print
};
