/*
 * Runs a browser window: it builds the bars around the page view, and carries out the commands
 * that menus, buttons and other threads post to it. They arrive in MessageReceived, which hands
 * them to the page view or to a method here. A load goes from Load to SetUrl and the page view;
 * later messages report its end and the new location, and the field, buttons and visited pages
 * follow. The history is shared by the windows, so a new location updates the steps in each open
 * one. Closing passes through StartClosing, whether a message or the window system asks for it.
 */
#include "UI/VNWindow.h"

#include "Engine/Base/Trace.h"
#include "Engine/Browsing/History.h"
#include "Engine/Layout/PagePictures.h"
#include "Engine/Loading/Cache.h"
#include "Engine/Loading/Cookies.h"
#include "Engine/Loading/DownloadList.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/ResourceGetter.h"
#include "Engine/Loading/Url.h"
#include "Engine/Reader/DocFormater.h"
#include "Platform/Core/Path.h"
#include "Prefs/Model/Pref.h"
#include "Prefs/Window/PrefWindow.h"
#include "UI/AboutBox.h"
#include "UI/BookmarkFile.h"
#include "UI/CookiesWindow.h"
#include "UI/DesktopEntry.h"
#include "UI/DownloadsWindow.h"
#include "UI/FindBar.h"
#include "UI/HTMLView.h"
#include "UI/HistoryLinks.h"
#include "UI/HtmlScroll.h"
#include "UI/LinkBarView.h"
#include "UI/LoadProgress.h"
#include "UI/PageContextMenu.h"
#include "UI/PageFiles.h"
#include "UI/PagePrinter.h"
#include "UI/PageSource.h"
#include "UI/SharedFiles.h"
#include "UI/SourceWindow.h"
#include "UI/StatusBarView.h"
#include "UI/ToolBarView.h"
#include "UI/TypedLocation.h"
#include "UI/UiCodes.h"
#include "UI/UrlText.h"
#include "UI/Velnor.h"
#include "UI/VisitedPages.h"
#include "UI/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QFile>
#include <QPageSetupDialog>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QGuiApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <cstring>
#include <string>

namespace {

constexpr const char* kNoSearchPage =
    "No search page is set: choose one in Edit > Preferences... > General to search for words";

// A QPointer turns null when its window is deleted, so LastUsed cannot return a window that no
// longer exists. Open and changeEvent set it.
QPointer<VNWindow> lastUsed;

// The zoom steps, in percent.
constexpr int kZoomSteps[] = {67, 80, 90, 100, 110, 120, 133, 150, 170, 200, 240, 300};

void TraceCode(const char* where, uint32 code)
{
    if (!TraceOn(kTraceShell))
        return;
    char text[5];
    FourCCMemoryOrder(code, text);
    DiagErr("Message received %4s in %s\n", text, where);
}

}   // namespace

VNWindow::VNWindow(const QRect& frame) : QMainWindow(nullptr), BQtLooper("VNWindow")
{
    // Qt deletes the window once its close is accepted, so a plain pointer to it must not be kept
    // beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Velnor");
    setAcceptDrops(true);
    setGeometry(frame);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    toolBar = new ToolBarView(this, central);
    locationField = new UrlText(toolBar);
    toolBar->SetLocationField(locationField);
    column->addWidget(toolBar);
    findBar = new FindBar(central);
    column->addWidget(findBar);
    connect(findBar, &FindBar::Changed, this, [this] { FindInPage(FindMove::kTyped); });
    connect(findBar, &FindBar::Step, this, [this](bool forward) { FindInPage(forward ? FindMove::kForward : FindMove::kBackward); });
    connect(findBar, &FindBar::Closed, this, [this] { CloseFindBar(); });

    // Room for the scroll bar and the other bars is taken off, but a size never drops below 1: an
    // 800 by 600 frame gives 785 by 500, and one 15 wide gives 1.
    int w = frame.width() > 15 ? frame.width() - 15 : 1;
    int h = frame.height() > 100 ? frame.height() - 100 : 1;
    pageView = new HTMLView(this, w, h);
    scrollView = new HtmlScroll(pageView, central);
    column->addWidget(scrollView, 1);

    linkBar = new LinkBarView(central);
    column->addWidget(linkBar);
    statusBar = new StatusBarView(central);
    column->addWidget(statusBar);
    setCentralWidget(central);

    menus = new WindowMenus(menuBar(), this, this);
    // Escape leaves full screen.
    leaveFullScreen = new QAction(this);
    leaveFullScreen->setShortcut(QKeySequence(Qt::Key_Escape));
    // Enabled by FullScreen just while the window fills the screen. Otherwise Escape is left to
    // the widget that has the focus, such as the location field.
    leaveFullScreen->setEnabled(false);
    connect(leaveFullScreen, &QAction::triggered, this, [this] {
        if (fullScreen)
            PostMessage(ui::kFullScreen);
    });
    addAction(leaveFullScreen);
    locationField->AttachPopup(this);
    pageView->setFocus();
    pageView->SetStatusBarView(statusBar);
    progress = new LoadProgress(pageView, statusBar, this);
    pictureLayout.setSingleShot(true);
    pictureLayout.setInterval(kPictureLayoutMs);
    connect(&pictureLayout, &QTimer::timeout, this, [this] { LayOutForPictures(); });
    // The looper starts after the widgets are built, because the message handlers use them without
    // testing most for null.
    Run();
    UpdateNavControls();
}

VNWindow::~VNWindow()
{
    // The looper stops before its children go: nothing may be dispatched to
    // a half-destroyed window.
    Quit();
    // The page view (and with it the download worker, which posts to this
    // looper) goes while the looper part still exists.
    if (linkBar)
        linkBar->AddLinkFromDocument(nullptr);
    // Deleting the scroll view takes the page view along, so both pointers are cleared. ShownUrl
    // and LayOutForPictures test pageView for null and then do nothing with it.
    delete scrollView;
    scrollView = nullptr;
    pageView = nullptr;
}

// A window that is closing still exists until Qt deletes it, but it is not offered: a page opened
// in it would vanish with it.
VNWindow* VNWindow::LastUsed()
{
    VNWindow* w = lastUsed.data();
    return w && !w->IsClosing() ? w : nullptr;
}

VNWindow* VNWindow::Open(const VNWindow* from, const char* url)
{
    if (!from)
        from = LastUsed();
    // With no window to start from, Place gets a null frame and the remembered size; otherwise it
    // gets the frame of the window the new one comes after.
    QRect after = from ? from->geometry() : QRect();
    QScreen* screen = from && from->screen() ? from->screen() : QGuiApplication::primaryScreen();
    QSize remembered(Pref::Default.WindowWidth(), Pref::Default.WindowHeight());
    auto* w = new VNWindow(
        WindowPlacement::Place(from ? &after : nullptr, remembered, screen ? screen->availableGeometry() : QRect()));
    // Set here without waiting for the activation event, so that a second Open right after this
    // one takes this window as its starting point.
    lastUsed = w;
    w->show();
    w->raise();
    w->activateWindow();
    if (url) {
        // A new window says where it is going until the page is there.
        w->locationField->setText(QString::fromUtf8(url));
        w->locationField->setCursorPosition(0);
        w->SetUrl(url);
    }
    return w;
}

void VNWindow::SetUrl(const char* url)
{
    // Widgets belong to the GUI thread: from elsewhere the request travels
    // as a message.
    if (QThread::currentThread() != QObject::thread()) {
        // The message comes back through MessageReceived, whose kBookmark case calls Load and so
        // SetUrl again, this time on the GUI thread. A null location travels as empty text.
        BMessage m(ui::kBookmark);
        m.AddString("url", url ? url : "");
        PostMessage(&m);
        return;
    }
    // A failed lock drops the request; nothing is queued for later.
    if (!Lock())
        return;
    pageView->SetUrl(url);
    Unlock();
}

void VNWindow::Load(const char* location) { SetUrl(location); }

void VNWindow::Reload(const char* location)
{
    if (!Lock())
        return;
    pageView->SetUrl(location, HTMLFrame::kReload);
    Unlock();
}

// The returned pointer refers to locationCopy and holds until the next call, which replaces the
// bytes. Copy the text if it is needed longer.
const char* VNWindow::LocationText()
{
    locationCopy = locationField->text().toUtf8();
    return locationCopy.constData();
}

std::string VNWindow::ShownUrl() const { return pageView ? pageView->ShownLocation() : std::string(); }

// Finds the line a step would reach without moving the cursor. Lines run from newest to oldest, so
// back follows next and forward follows prev. With lines C, B, B, A, the cursor on the first B and
// B shown, back skips the second B and returns A. The result is null when no page is shown or no
// other line lies that way.
const History::HistLine* VNWindow::StepTarget(bool back) const
{
    // Another fragment of the page shown is a step of its own.
    std::string shown = ShownUrl();
    const History::HistLine* line = History::history.cursor;
    if (shown.empty() || !line)
        return nullptr;
    for (line = back ? line->next : line->prev; line; line = back ? line->next : line->prev)
        if (!line->url.String() || shown != line->url.String())
            return line;
    return nullptr;
}

bool VNWindow::Go(bool back)
{
    const History::HistLine* target = StepTarget(back);
    if (!target)
        return false;
    // Lines of the page shown here are stepped over, so that the frame's
    // one step lands on the target.
    History& history = History::history;
    // Ends because StepTarget found the target along the same links. With the cursor on the first
    // of two B lines and A as target, one Back reaches the second B, whose next is A; the page
    // view then makes the last step itself.
    while (history.cursor && (back ? history.cursor->next : history.cursor->prev) != target)
        back ? history.Back() : history.Forward();
    if (back)
        pageView->Back();
    else
        pageView->Forward();
    return true;
}

void VNWindow::UpdateEveryNavControls()
{
    // Top-level widgets include pop-ups and dialogs, which the cast filters out. Closing windows
    // are passed over too.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<VNWindow*>(w); window && !window->IsClosing())
            window->UpdateNavControls();
}

// The toolbar buttons and menu items take their state from the same StepTarget that Go uses, so an
// enabled one has a line to go to. It has to be called after a change of the history or of the
// page shown.
void VNWindow::UpdateNavControls()
{
    bool back = StepTarget(true) != nullptr;
    bool forward = StepTarget(false) != nullptr;
    KnownOutput(KnownStream::kErr, "*** Updating nav.controls: Back (%u), Fwd (%u)\n", unsigned(back),
        unsigned(forward));
    toolBar->SetEnabled(ui::kBack, back);
    toolBar->SetEnabled(ui::kForward, forward);
    if (QAction* item = FindItem(ui::kBack))
        item->setEnabled(back);
    if (QAction* item = FindItem(ui::kForward))
        item->setEnabled(forward);
}

// Brings the field, link bar, menu items and toolbar in line with the page shown. The document is
// read from the page view, so the new page must be in place by then. A null url is shown as empty
// text. The search for the find bar's words is queued, so it runs after the current message has
// been handled.
void VNWindow::UrlChanged(const char* url)
{
    // What a person is typing stays: a load that ends meanwhile does not
    // overwrite it.
    if (!(locationField->isModified() && locationField->hasFocus())) {
        locationField->setText(QString::fromUtf8(url ? url : ""));
        locationField->setCursorPosition(0);
        locationField->setModified(false);
    }
    if (linkBar) {
        linkBar->AddLinkFromDocument(&pageView->GetDocument());
        linkBar->update();
    }
    if (QAction* next = FindItem(ui::kNextPage))
        next->setEnabled(!LinkBarView::Related(&pageView->GetDocument(), "next").isEmpty());
    if (QAction* previous = FindItem(ui::kPreviousPage))
        previous->setEnabled(!LinkBarView::Related(&pageView->GetDocument(), "prev").isEmpty());
    DiagErr("Url changed to %s\n", url ? url : "");
    // The words searched for are looked for on the new page too.
    if (findBar->isVisible() && !findBar->Text().isEmpty())
        QMetaObject::invokeMethod(this, [this] { FindInPage(FindMove::kTyped); }, Qt::QueuedConnection);
    toolBar->SetDocumentIcon(pageView->GetDocument().icon);
    // A page is shown: it can be saved and bookmarked.
    toolBar->SetEnabled(ui::kSave, true);
    if (QAction* add = FindItem(ui::kAddBookmark))
        add->setEnabled(true);
}

void VNWindow::RecordVisit(const char* url)
{
    // The title belongs to the page shown, which a later page may have
    // replaced since the notice was posted.
    std::string shown = ShownUrl();
    std::string title = url && shown == url ? pageView->PageTitle() : std::string();
    // A link for the history menu is added just when Record accepts the visit, so a refused
    // location leaves no link either.
    if (VisitedPages::Record(url, title.empty() ? nullptr : title.c_str()) && url != nullptr)
        HistoryLinks::Add(url);
}

void VNWindow::Search(const std::string& words)
{
    const char* page = Pref::Default.SearchPage();
    if (!page || !page[0]) {
        // Nothing is loaded: no made-up host is asked for the words.
        statusBar->SetText(kNoSearchPage);
        DiagErr("%s\n", kNoSearchPage);
        return;
    }
    Load(SearchLocation(page, words).c_str());
}

void VNWindow::FocusLocationField()
{
    locationField->setFocus(Qt::ShortcutFocusReason);
    locationField->selectAll();
}

void VNWindow::AddToBookmarks()
{
    std::string url = ShownUrl();
    if (url.empty()) {
        statusBar->SetText("Nothing to bookmark");
        return;
    }
    std::string title = pageView->PageTitle();
    // WriteBookmark returns the path of the file it wrote, and an empty path means it failed. An
    // untitled page passes null for the title.
    std::string path = WriteBookmark(HostPath(ui::kBookmarksFolder).c_str(), title.empty() ? nullptr : title.c_str(),
        url.c_str());
    // The status line names the file without its folder: "/x/Bookmarks/News" is shown as "News". A
    // path with no slash would be shown whole, since npos + 1 is 0.
    std::string text = path.empty() ? std::string("Could not add ") + url + " to Bookmarks"
                                    : "Added to Bookmarks: " + path.substr(path.rfind('/') + 1);
    statusBar->SetText(text.c_str());
    DiagErr("%s\n", text.c_str());
}

// Starting a load enables Stop and begins the progress display; the end just disables Stop here.
void VNWindow::IsDownloading(bool downloading)
{
    toolBar->SetEnabled(ui::kStop, downloading);
    if (downloading)
        progress->Started();
}

void VNWindow::StopLoading()
{
    // When the page view had nothing to stop, the status line and the field are left as they are.
    if (!pageView->Stop())
        return;
    progress->Stopped();
    statusBar->SetText("Stopped");
    // The field names the page shown, unless a person is typing there.
    if (!locationField->isModified() || !locationField->hasFocus()) {
        locationField->setText(QString::fromStdString(ShownUrl()));
        locationField->setCursorPosition(0);
        locationField->setModified(false);
    }
}

void VNWindow::PictureArrived(bool reformat)
{
    // A wish to reformat is kept until the next layout. If one picture needs it and a later one
    // does not, the shared layout still reformats.
    pictureReformat = pictureReformat || reformat;
    // The last of them is laid out at once; while more are on their way
    // one layout waits for the others that come meanwhile.
    ResourceGetter* getter = pageView->Getter();
    // More is expected while the cache has an overflow, the getter has queued requests or pictures
    // are being decoded.
    const bool more = Cache::cache.OverflowCount() > 0 || (getter && getter->CountQueued() > 0)
        || pageView->PicturesDecoding();
    if (!more) {
        pictureLayout.stop();
        LayOutForPictures();
    } else if (!pictureLayout.isActive()) {
        // A running timer is not started again, so a steady stream of pictures cannot put the
        // layout off without end. With three pictures, the first starts the timer, the second
        // leaves it alone, and the third, if nothing else is expected, stops it and is laid out at
        // once.
        pictureLayout.start();
    }
}

void VNWindow::LayOutForPictures()
{
    if (!pageView)
        return;
    // The flag is taken and cleared before the layout runs, so that a request made during it stays
    // for the next one.
    bool reformat = pictureReformat;
    pictureReformat = false;
    if (reformat)
        pageView->Refresh();
    else
        pageView->Redraw();
}

// Returns the encoding in use before, or 0 without a page view. The choice is given to the page
// view before the reload, which has to read the page with it, and is then stored as the
// preference.
uint32 VNWindow::SetEncoding(uint32 encoding)
{
    if (!pageView)
        return 0;
    uint32 previous = pageView->SourceEncoding();
    pageView->SetSourceEncoding(encoding);
    // The page is read again in the chosen encoding, whatever it declares.
    pageView->ChooseEncoding(encoding);
    Reload(TypedLocation(LocationText()).c_str());
    Pref::Default.SetEncoding(int(encoding));
    return previous;
}

void VNWindow::FullScreen()
{
    if (!fullScreen) {
        // The frame must be saved before showFullScreen changes it, as it is what the way back
        // restores.
        savedFrame = geometry();
        QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        QRect area = s ? s->geometry() : QRect(0, 0, 800, 600);
        showFullScreen();
        setGeometry(area);
    } else {
        showNormal();
        setGeometry(savedFrame);
    }
    // The flag changes last. While full screen is being left, resizeEvent still sees it set and
    // does not record a passing size; on the way in, the window state that showFullScreen sets
    // does the same.
    fullScreen = !fullScreen;
    leaveFullScreen->setEnabled(fullScreen);
}

void VNWindow::StartClosing()
{
    Velnor* app = Velnor::Instance();
    // This window and its location pop-up are the last two. An application
    // that is quitting already closes every window itself.
    if (app && !app->IsQuitting() && app->CountWindows() <= 2)
        app->PostMessage(ui::kQuit);
    // LastUsed, QuitRequested and closeEvent read this flag. Once it is set, StartClosing is not
    // run again, so the application is asked to quit at most once by this window.
    closing = true;
}

// Handles a close asked for by message. The queued close() reaches closeEvent, which finds closing
// set and just accepts. A second request before that returns at once and queues nothing.
bool VNWindow::QuitRequested()
{
    if (closing)
        return true;
    StartClosing();
    // The window closes once the current message is handled.
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
    return true;
}

void VNWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        lastUsed = this;
    QMainWindow::changeEvent(event);
}

void VNWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The next session's first window takes the size a person last gave
    // a window (not a full screen or maximised one).
    Velnor* app = Velnor::Instance();
    if (app && app->Interactive() && !fullScreen && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        Pref::Default.SetWindowWidth(event->size().width());
        Pref::Default.SetWindowHeight(event->size().height());
    }
}

// A close from the window system arrives here first, with closing still unset, so the bookkeeping
// of StartClosing is done now. The location pop-up is a top-level window of its own and is hidden
// explicitly.
void VNWindow::closeEvent(QCloseEvent* event)
{
    if (!closing)
        StartClosing();
    locationField->HidePopup();
    event->accept();
}

void VNWindow::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case ui::kBack:
        // The test serves the trace line: Go makes the same check and returns false when there is
        // no step, which the forward case relies on.
        if (StepTarget(true)) {
            KnownOutput(KnownStream::kOut, "######## Going back\n");
            Go(true);
            UpdateNavControls();
        } else {
            KnownOutput(KnownStream::kOut, "######## No history to go back\n");
        }
        break;
    case ui::kHome:
        Load(Velnor::StartPage().c_str());
        UpdateNavControls();
        break;
    case ui::kForward:
        Go(false);
        UpdateNavControls();
        break;
    case ui::kReloadButton:
    case ui::kReload:
        // The cache is emptied before the reload, so that the page and its pictures are not taken
        // from it again.
        Cache::cache.ClearAll();
        Reload(TypedLocation(LocationText()).c_str());
        break;
    case ui::kCurrentUrl: {
        const char* url = nullptr;
        // The field and bars are updated first, then the visit is recorded. A message without
        // "URL" does neither, but the history buttons are still brought up to date.
        if (message->FindString("URL", &url) == B_OK) {
            UrlChanged(url);
            RecordVisit(url);
        }
        // Where the shared history now stands changes every window's steps.
        UpdateEveryNavControls();
        break;
    }
    case ui::kDropData:
    case ui::kDropMime:
        HandleDrop(message);
        break;
    case ui::kExportFwt:
        // fetch_xor flips this one trace bit and leaves the others alone. The cases for table
        // backgrounds and borders also refresh the page, because their bits change how it looks.
        enableTrace.fetch_xor(kTraceExportFwt);
        UpdateDebugMarks();
        break;
    case ui::kEnterUrl: {
        // What was typed is asked for: the page that comes may replace it.
        locationField->setModified(false);
        const char* text = LocationText();
        DiagErr("User asks %s\n", text);
        // What is typed is absolute, never relative to the page shown; words
        // are searched for.
        TypedText typed = ReadTyped(text);
        if (typed.kind == TypedText::kWords)
            Search(typed.text);
        else if (typed.kind == TypedText::kLocation)
            Load(typed.text.c_str());
        UpdateNavControls();
        break;
    }
    case ui::kFontsChanged:
        ShowWithCurrentFonts();
        break;
    case kMsgStylesArrived:
        ShowWithCurrentFonts();
        break;
    case ui::kPageStyle:
        // Styles are applied when a page is built: it is built again.
        Pref::Default.SetUseStyleSheets(!Pref::Default.UseStyleSheets());
        ShowWithCurrentFonts();
        break;
    case ui::kNoTableBackground:
        enableTrace.fetch_xor(kTraceBackgrounds);
        UpdateDebugMarks();
        pageView->Refresh();
        break;
    case ui::kPrintTraces:
        SetDiagOutEnabled(!DiagOutEnabled());
        UpdateDebugMarks();
        break;
    case ui::kDownloaded:
        DownloadEnded(message);
        break;
    case kMsgPicturesDecoded:
        // Must come before PictureArrived, which asks the page view whether pictures are still
        // being decoded to choose between a layout now and one by the timer.
        pageView->PicturesDecoded();
        PictureArrived(true);
        break;
    case ui::kForceTableBorders:
        enableTrace.fetch_xor(kTraceTableBorders);
        UpdateDebugMarks();
        pageView->Refresh();
        break;
    case ui::kAbout:
        AboutBox::Show(this);
        break;
    case ui::kBookmark: {
        const char* url = nullptr;
        // Serves bookmarks and also the locations SetUrl sends over from other threads.
        if (message->FindString("url", &url) == B_OK && url) {
            Load(url);
            UpdateNavControls();
        }
        break;
    }
    case ui::kAddBookmark:
        AddToBookmarks();
        break;
    case ui::kOpenLocation:
        FocusLocationField();
        break;
    case ui::kShowBookmarks: {
        std::string folder = HostPath(ui::kBookmarksFolder);
        // The folder is made first so that the file manager has something to open for a user
        // without bookmarks. Mode 0700 keeps it to that user.
        create_directory(folder.c_str(), 0700);
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder))))
            DiagErr("VNWindow: no file manager opened %s\n", folder.c_str());
        break;
    }
    case ui::kPreferences:
        OpenPreferences();
        break;
    case ui::kShowCookies:
        (new CookiesWindow(this))->show();
        break;
    case ui::kClearCookies:
        CookiesMgr::Default.Clear();
        statusBar->SetText("Cookies cleared");
        break;
    case ui::kClose:
        PostMessage(B_QUIT_REQUESTED);
        break;
    case ui::kNew:
        OpenNewWindow();
        break;
    case ui::kNextPage:
    case ui::kPreviousPage: {
        QString target = LinkBarView::Related(&pageView->GetDocument(), message->what == ui::kNextPage ? "next" : "prev");
        if (!target.isEmpty()) {
            Load(target.toUtf8().constData());
            UpdateNavControls();
        }
        break;
    }
    case ui::kSearch: {
        // The words typed in the location field, or none (the search page
        // itself) when it shows the page's location.
        std::string typed = locationField->text().trimmed().toStdString();
        Search(typed == ShownUrl() ? std::string() : typed);
        UpdateNavControls();
        break;
    }
    case ui::kSetEncoding: {
        // Without a value here, it is used just when FindInt32 reports success.
        int32 encoding;
        if (message->FindInt32("encoding", &encoding) == B_OK)
            SetEncoding(uint32(encoding));
        void* source = nullptr;
        // The sender may add the menu item that was chosen as "source"; the menus then mark that
        // item. Without it the encoding still changes.
        if (message->FindPointer("source", &source) == B_OK && source)
            menus->MarkEncoding(static_cast<QAction*>(source));
        break;
    }
    case ui::kFullScreen:
        FullScreen();
        break;
    case ui::kDownloadWindow:
        DownloadsWindow::Open(this);
        break;
    case kMsgDownloadProgress: {
        int32 id = 0;
        if (message->FindInt32("id", &id) == B_OK)
            DownloadsWindow::Progressed(id, statusBar);
        break;
    }
    case ui::kStop:
        StopLoading();
        break;
    case ui::kLocationEscape:
        // StopLoading leaves the field alone when nothing was loading or a person is typing, so
        // the location is put back separately below.
        StopLoading();
        // The page's location comes back, whatever was typed.
        locationField->setText(QString::fromStdString(ShownUrl()));
        locationField->setCursorPosition(0);
        locationField->setModified(false);
        break;
    case kMsgShowWholePage:
        pageView->CheckUrl();
        break;
    case ui::kSave:
    case ui::kSaveAs:
        SavePage();
        break;
    case ui::kOpenFile:
        OpenFile();
        break;
    case ui::kShowHtml:
        ShowSource();
        break;
    case ui::kPageSetup:
        PageSetup();
        break;
    case ui::kPrint:
        Print(false);
        break;
    case ui::kPrintPreview:
        Print(true);
        break;
    case ui::kCopy:
        if (!pageView->CopySelection(QClipboard::Clipboard))
            statusBar->SetText("Nothing selected to copy");
        break;
    case ui::kSelectAll:
        pageView->SelectAll();
        break;
    case ui::kFind:
        OpenFindBar();
        break;
    case ui::kFindAgain:
        FindInPage(FindMove::kForward);
        break;
    case ui::kFindPrevious:
        FindInPage(FindMove::kBackward);
        break;
    case ui::kZoomIn:
        ZoomStep(1);
        break;
    case ui::kZoomOut:
        ZoomStep(-1);
        break;
    case ui::kZoomReset:
        ZoomStep(0);
        break;
    default:
        TraceCode("VN Window", message->what);
        // Codes without a case here, B_QUIT_REQUESTED among them, go on to the looper's own
        // handling.
        BQtLooper::MessageReceived(message);
        break;
    }
}

// The preference decides what the new window loads. A blank page, or a clone of a window that
// shows nothing, leaves url empty; Open then gets null and loads nothing. The location field takes
// the focus in each case, ready for typing.
void VNWindow::OpenNewWindow()
{
    std::string url;
    switch (Pref::Default.NewWindowAction()) {
    case kCloneWindow:
        url = ShownUrl();
        break;
    case kHomePage:
        url = Velnor::StartPage();
        break;
    case kBlankPage:
        break;
    }
    VNWindow* w = Open(this, url.empty() ? nullptr : url.c_str());
    w->FocusLocationField();
}

void VNWindow::ShowWithCurrentFonts()
{
    pageView->SetSourceEncoding(pageView->SourceEncoding());
    const Url* shown = pageView->GetDocument().url.get();
    // With no resource there is nothing to build the page from, and the page shown stays as it is.
    Resource* page = shown ? shown->GetResource() : nullptr;
    if (!page)
        return;
    // Text is measured when a page is built, so the page is built again
    // from the resource it shows. This is no navigation: the history keeps
    // one entry, and a location typed but not entered is not followed. (A
    // page no longer in the cache, after "Clear now", is also queued for a
    // download in the background; the page built is the one shown.)
    auto again = std::make_unique<Url>(shown->String(), nullptr, true, false);
    // The new Url gets the resource before it is handed over, so the page is built from what is
    // already there. release() gives up ownership to the page view.
    again->SetResource(page);
    pageView->ModifyUrl(again.release());
}

void VNWindow::OpenPreferences()
{
    auto* prefs = new PrefWindow([] { Cache::cache.ClearAll(); });
    // A preferences window keeps the application running after the last
    // browser window has closed; when it goes too, nothing is left open.
    if (Velnor* app = Velnor::Instance())
        connect(prefs, &QObject::destroyed, app, [app] {
            // The last browser window does not count the application out while preferences are
            // open, so this check is made again when the dialog is destroyed.
            if (app->CountWindows() == 0)
                app->PostMessage(ui::kQuit);
        });
    // "Make Velnor the default browser" needs the desktop to know this
    // browser: the user's entry is installed first when it has none.
    prefs->SetDesktopEntryInstaller([](std::string* why) {
        return DesktopEntry::Install(DesktopEntry::UserDataFolder(), SharedFiles::Executable(), nullptr, why);
    });
    // The Display tab opens on the fonts of the page shown here.
    if (!ShownUrl().empty())
        prefs->ShowDisplayEncoding(pageView->DisplayEncoding());
    // The dialog stays above this window without belonging to it: closing
    // the window leaves the dialog open.
    prefs->winId();
    // winId() above makes Qt create the native window; before that windowHandle() would be null
    // and there would be nothing to set a transient parent on.
    if (QWindow* own = windowHandle(); own && prefs->windowHandle())
        prefs->windowHandle()->setTransientParent(own);
    prefs->show();
}

void VNWindow::DownloadEnded(BMessage* message)
{
    if (TraceOn(kTraceShell))
        DiagOut("######## Message REFORMAT received in VN Window\n");
    // The frame judges what came: the page, a redirect, or a failure page
    // with its line in the status bar.
    const char* url = nullptr;
    const char* reason = nullptr;
    if (message->FindString("url", &url) != B_OK)
        url = nullptr;
    if (message->FindString("reason", &reason) != B_OK)
        reason = nullptr;
    const bool navigation = pageView->IsWaiting() && url && pageView->PendingLocation()
        && std::strcmp(url, pageView->PendingLocation()) == 0;
    pageView->DownloadEnded(url, reason);
    bool reformat = false;
    if (message->FindBool("reformat", &reformat) != B_OK)
        reformat = false;
    if (navigation) {
        if (reformat)
            pageView->Refresh();
        else
            pageView->Redraw();
        return;
    }
    // Pictures (and style sheets) arriving one by one: one layout for all
    // that come within a short while.
    PictureArrived(reformat);
}

std::string VNWindow::SaveFolder() const
{
    const char* chosen = Pref::Default.DownloadDirectory();
    // A folder set in the preferences wins; an unset or empty one falls back to the user's
    // download folder.
    return chosen && chosen[0] ? HostPath(chosen) : UserDownloadDirectory();
}

void VNWindow::SavePage()
{
    std::string said;
    // The text in said is what the status bar shows afterwards; when it stays empty the earlier
    // status line is kept.
    PageFiles::SaveWithDialog(this, pageView, SaveFolder(), &said);
    if (!said.empty())
        statusBar->SetText(said.c_str());
}

void VNWindow::OpenFile()
{
    // From the folder of the local page shown, else the home folder.
    std::string folder = QDir::homePath().toStdString();
    if (const Url* shown = pageView->GetDocument().url.get(); shown && std::string(shown->Scheme()) == "file:") {
        QString path = QUrl(QString::fromUtf8(shown->String())).toLocalFile();
        if (!path.isEmpty())
            folder = QFileInfo(path).absolutePath().toStdString();
    }
    std::string location = PageFiles::AskFileToOpen(this, folder);
    if (location.empty())
        return;
    locationField->setText(QString::fromStdString(location));
    Load(location.c_str());
    UpdateNavControls();
}

void VNWindow::ShowSource()
{
    Resource* page = pageView->PageResource();
    std::string source;
    // The bytes are turned into text with the encoding the formatter used, or 0 when there is no
    // formatter. No page and a failed conversion give the same status line.
    if (!page || !PageSourceText(page, pageView->Formatter() ? pageView->Formatter()->Encoding() : 0, &source)) {
        statusBar->SetText("No page source to show");
        return;
    }
    auto* w = new SourceWindow(QString::fromUtf8(source.data(), int(source.size())), QString::fromStdString(ShownUrl()));
    // The source window has this window's size and sits 30 pixels lower and to the right, so that
    // this one stays visible behind it.
    QRect at = geometry().translated(30, 30);
    w->resize(at.size());
    w->move(at.topLeft());
    w->show();
}

void VNWindow::PageSetup()
{
    // The printer is created on first use and kept by the window, so paper and margins chosen here
    // also hold for Print, which shares it.
    if (!printer)
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPageSetupDialog dialog(printer.get(), this);
    dialog.exec();
}

void VNWindow::Print(bool preview)
{
    // Pages are printed from the finished layout, so nothing is printed until the formatter has
    // completed it.
    if (!pageView->Formatter() || !pageView->Formatter()->IsFormatted()) {
        statusBar->SetText("Nothing to print");
        return;
    }
    if (!printer)
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(QString::fromStdString(pageView->PageTitle().empty() ? ShownUrl() : pageView->PageTitle()));
    if (preview) {
        QPrintPreviewDialog dialog(printer.get(), this);
        // The preview emits paintRequested whenever it needs its pages, also after a changed
        // setting, so the page is printed again for each request.
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintPage(pageView, p); });
        dialog.exec();
        return;
    }
    QPrintDialog dialog(printer.get(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    int pages = 0;
    bool ok = PrintPage(pageView, printer.get(), &pages);
    std::string text = ok ? "Printed " + std::to_string(pages) + (pages == 1 ? " page" : " pages") : "Could not print";
    statusBar->SetText(text.c_str());
}

bool VNWindow::WritePdf(const char* path, bool letter)
{
    QPdfWriter writer(QString::fromUtf8(path));
    writer.setPageSize(QPageSize(letter ? QPageSize::Letter : QPageSize::A4));
    writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    // In dots per inch. With 15 mm margins an A4 page 210 mm wide leaves 180 mm, about 2126 dots,
    // for the text.
    writer.setResolution(300);
    writer.setCreator("Velnor");
    writer.setTitle(QString::fromStdString(pageView->PageTitle()));
    int pages = 0;
    if (!PrintPage(pageView, &writer, &pages))
        return false;
    DiagErr("velnor: %d %s printed to %s\n", pages, pages == 1 ? "page" : "pages", path);
    return true;
}

bool VNWindow::WritePageText(const char* path) { return PageFiles::WriteText(pageView, path); }

void VNWindow::OpenLinkInNewWindow(const char* url)
{
    if (!url || !url[0])
        return;
    Open(this, url);
}

void VNWindow::ShowContextMenu(QPoint viewPoint, QPoint screenPoint) { ShowPageContextMenu(this, viewPoint, screenPoint); }

// Moves to the next step beyond the present zoom, which need not be a step itself: from 125, in
// gives 133 and out gives 120. At 300 or 67 the zoom stays at that end, and direction 0 gives 100.
void VNWindow::ZoomStep(int direction)
{
    int now = pageView->ZoomPercent();
    int next = 100;
    if (direction > 0) {
        next = kZoomSteps[std::size(kZoomSteps) - 1];
        for (int step : kZoomSteps)
            if (step > now) {
                next = step;
                break;
            }
    } else if (direction < 0) {
        // There is no break here: the steps ascend, so the last one below the present zoom is the
        // nearest.
        next = kZoomSteps[0];
        for (int step : kZoomSteps)
            if (step < now)
                next = step;
    }
    pageView->SetZoom(next);
    std::string text = "Zoom " + std::to_string(next) + " %";
    statusBar->SetText(text.c_str());
    DiagErr("%s\n", text.c_str());
}

void VNWindow::OpenFindBar()
{
    // Selected words are the ones to find.
    std::string selected = pageView->SelectedText();
    // A selection of 200 bytes or more, or one over several lines, is taken as text to copy and
    // leaves the find field unchanged.
    if (!selected.empty() && selected.size() < 200 && selected.find('\n') == std::string::npos) {
        // The bar's signals are held back while its text is set, so that Changed does not start a
        // search before the one at the end.
        QSignalBlocker quiet(findBar);
        findBar->findChild<QLineEdit*>("FindText")->setText(QString::fromStdString(selected));
    }
    findBar->Open();
    FindInPage(FindMove::kTyped);
}

void VNWindow::CloseFindBar()
{
    // The page no longer shows the matches; the words stay for Find Again.
    if (DocFormater* f = pageView->Formatter())
        f->Find().Clear();
    pageView->update();
    pageView->setFocus();
}

// Takes the words from the bar while it is visible, else the words kept from the last time, so
// Find Again works with the bar closed. With neither, it opens the bar. It then searches or steps,
// shows the count and brings the match into view.
void VNWindow::FindInPage(FindMove move)
{
    DocFormater* f = pageView->Formatter();
    if (findBar->isVisible()) {
        findWords = findBar->Text();
        findMatchCase = findBar->MatchCase();
    } else if (findWords.isEmpty()) {
        OpenFindBar();
        return;
    }
    if (!f || !f->IsFormatted())
        return;
    const PageText& text = f->Text();
    PageFind& find = f->Find();
    TextFold::Case how = findMatchCase ? TextFold::kMatchCase : TextFold::kIgnoreCase;
    const std::string words = findWords.toStdString();
    // A search is needed when the words or the case rule changed, or when there are no matches, as
    // after CloseFindBar cleared them. Otherwise Find Again steps through the matches already
    // found.
    bool fresh = find.Query() != words || find.CaseRule() != how || find.Matches().empty();
    bool wrapped = false;
    if (fresh || move == FindMove::kTyped) {
        // From where the search stood, else from the top of what is shown.
        uint32_t from = 0;
        // The old match is read before Search replaces the list. When "ca" stands at offset 40 and
        // "t" is typed, the search for "cat" goes on from 40 and not from the top of the page.
        if (const PageFind::Match* m = find.CurrentMatch()) {
            from = m->from;
        } else {
            QPoint top = pageView->VisibleDocumentRect().topLeft();
            PageText::Position at;
            if (text.PositionAt(pageView, top.x(), top.y(), &at))
                from = text.Offset(at);
        }
        find.Search(text, words, how);
        find.GoFrom(from, &wrapped);
        // GoFrom has chosen a match by position; a backward move goes one further, to the match
        // before it.
        if (move == FindMove::kBackward)
            find.Step(PageFind::kBackward, &wrapped);
    } else {
        find.Step(move == FindMove::kBackward ? PageFind::kBackward : PageFind::kForward, &wrapped);
    }
    // Matches are numbered from 0 and the bar counts from 1, so index 2 of 7 matches is shown as 3
    // of 7.
    int current = find.Current() + 1;
    int count = int(find.Count());
    findBar->ShowCount(current, count);
    if (!words.empty())
        DiagErr("Find \"%s\": %d of %d\n", words.c_str(), current, count);
    if (const PageFind::Match* m = find.CurrentMatch()) {
        // The index is held to the last piece, so that an offset at the very end of the text
        // cannot read past the list.
        const PageText::Piece& piece = text.Pieces()[std::min(text.PieceAt(m->from), text.Pieces().size() - 1)];
        const DocElem* e = piece.element;
        pageView->ShowDocumentBox(e->x, e->y, e->w, e->h);
        if (wrapped) {
            const char* note = move == FindMove::kBackward ? "Reached the top of the page, continued from the bottom"
                                                           : "Reached the end of the page, continued from the top";
            statusBar->SetText(note);
        }
    } else if (!words.empty()) {
        std::string note = "\"" + words + "\" is not on this page";
        statusBar->SetText(note.c_str());
    }
    pageView->update();
}

void VNWindow::HandleDrop(BMessage* message)
{
    // As if typed: the field shows it, and it loads.
    std::string location;
    // A drop that yields no location leaves the field and the page as they are.
    if (DropTarget::LocationOf(message, &location)) {
        locationField->setText(QString::fromStdString(location));
        Load(location.c_str());
    }
    UpdateNavControls();
}

// Entering and moving go through the same DragMoved, so one rule decides in both whether the drop
// is accepted.
void VNWindow::dragEnterEvent(QDragEnterEvent* event) { drops.DragMoved(event); }

void VNWindow::dragMoveEvent(QDragMoveEvent* event) { drops.DragMoved(event); }

void VNWindow::dropEvent(QDropEvent* event) { drops.Dropped(event); }
