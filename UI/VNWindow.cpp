#include "UI/VNWindow.h"

#include "Engine/Base/Trace.h"
#include "Engine/Browsing/History.h"
#include "Engine/Layout/PagePictures.h"
#include "Engine/Loading/Cache.h"
#include "Engine/Loading/Cookies.h"
#include "Engine/Loading/DownloadList.h"
#include "Engine/Loading/Resource.h"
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
#include "UI/HTMLView.h"
#include "UI/HistoryLinks.h"
#include "UI/HtmlScroll.h"
#include "UI/LinkBarView.h"
#include "UI/SharedFiles.h"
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
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <string>

namespace {

constexpr const char* kNoSearchPage =
    "No search page is set: choose one in Edit > Preferences... > General to search for words";

QPointer<VNWindow> lastUsed;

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
    leaveFullScreen->setEnabled(false);
    connect(leaveFullScreen, &QAction::triggered, this, [this] {
        if (fullScreen)
            PostMessage(ui::kFullScreen);
    });
    addAction(leaveFullScreen);
    locationField->AttachPopup(this);
    pageView->setFocus();
    pageView->SetStatusBarView(statusBar);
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
    delete scrollView;
    scrollView = nullptr;
    pageView = nullptr;
}

VNWindow* VNWindow::LastUsed()
{
    VNWindow* w = lastUsed.data();
    return w && !w->IsClosing() ? w : nullptr;
}

VNWindow* VNWindow::Open(const VNWindow* from, const char* url)
{
    if (!from)
        from = LastUsed();
    QRect after = from ? from->geometry() : QRect();
    QScreen* screen = from && from->screen() ? from->screen() : QGuiApplication::primaryScreen();
    QSize remembered(Pref::Default.WindowWidth(), Pref::Default.WindowHeight());
    auto* w = new VNWindow(
        WindowPlacement::Place(from ? &after : nullptr, remembered, screen ? screen->availableGeometry() : QRect()));
    lastUsed = w;
    w->show();
    w->raise();
    w->activateWindow();
    if (url)
        w->SetUrl(url);
    return w;
}

void VNWindow::SetUrl(const char* url)
{
    // Widgets belong to the GUI thread: from elsewhere the request travels
    // as a message.
    if (QThread::currentThread() != QObject::thread()) {
        BMessage m(ui::kBookmark);
        m.AddString("url", url ? url : "");
        PostMessage(&m);
        return;
    }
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

const char* VNWindow::LocationText()
{
    locationCopy = locationField->text().toUtf8();
    return locationCopy.constData();
}

std::string VNWindow::ShownUrl() const { return pageView ? pageView->ShownLocation() : std::string(); }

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
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<VNWindow*>(w); window && !window->IsClosing())
            window->UpdateNavControls();
}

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

void VNWindow::UrlChanged(const char* url)
{
    locationField->setText(QString::fromUtf8(url ? url : ""));
    locationField->setCursorPosition(0);
    if (linkBar) {
        linkBar->AddLinkFromDocument(&pageView->GetDocument());
        linkBar->update();
    }
    if (QAction* next = FindItem(ui::kNextPage))
        next->setEnabled(!LinkBarView::Related(&pageView->GetDocument(), "next").isEmpty());
    if (QAction* previous = FindItem(ui::kPreviousPage))
        previous->setEnabled(!LinkBarView::Related(&pageView->GetDocument(), "prev").isEmpty());
    DiagErr("Url changed to %s\n", url ? url : "");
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
    std::string path = WriteBookmark(HostPath(ui::kBookmarksFolder).c_str(), title.empty() ? nullptr : title.c_str(),
        url.c_str());
    std::string text = path.empty() ? std::string("Could not add ") + url + " to Bookmarks"
                                    : "Added to Bookmarks: " + path.substr(path.rfind('/') + 1);
    statusBar->SetText(text.c_str());
    DiagErr("%s\n", text.c_str());
}

void VNWindow::IsDownloading(bool downloading) { toolBar->SetEnabled(ui::kStop, downloading); }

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
        savedFrame = geometry();
        QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        QRect area = s ? s->geometry() : QRect(0, 0, 800, 600);
        showFullScreen();
        setGeometry(area);
    } else {
        showNormal();
        setGeometry(savedFrame);
    }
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
    closing = true;
}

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
        Cache::cache.ClearAll();
        Reload(TypedLocation(LocationText()).c_str());
        break;
    case ui::kCurrentUrl: {
        const char* url = nullptr;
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
        enableTrace.fetch_xor(kTraceExportFwt);
        UpdateDebugMarks();
        break;
    case ui::kEnterUrl: {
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
        pageView->PicturesDecoded();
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
        int32 encoding;
        if (message->FindInt32("encoding", &encoding) == B_OK)
            SetEncoding(uint32(encoding));
        void* source = nullptr;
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
        pageView->Stop();
        statusBar->SetText("Stopped");
        break;
    case ui::kSave:
        SavePage();
        break;
    default:
        TraceCode("VN Window", message->what);
        BQtLooper::MessageReceived(message);
        break;
    }
}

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
    Resource* page = shown ? shown->GetResource() : nullptr;
    if (!page)
        return;
    // Text is measured when a page is built, so the page is built again
    // from the resource it shows. This is no navigation: the history keeps
    // one entry, and a location typed but not entered is not followed. (A
    // page no longer in the cache, after "Clear now", is also queued for a
    // download in the background; the page built is the one shown.)
    auto again = std::make_unique<Url>(shown->String(), nullptr, true, false);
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
    pageView->DownloadEnded(url, reason);
    bool reformat = false;
    if (message->FindBool("reformat", &reformat) != B_OK)
        reformat = false;
    if (reformat)
        pageView->Refresh();
    else
        pageView->Redraw();
}

void VNWindow::SavePage()
{
    Resource* r = pageView->PageResource();
    const Url* url = pageView->GetDocument().url.get();
    if (!r || !url) {
        statusBar->SetText("Nothing to save");
        return;
    }
    const char* chosen = Pref::Default.DownloadDirectory();
    std::string dir = chosen && chosen[0] ? HostPath(chosen) : UserDownloadDirectory();
    create_directory(dir.c_str(), 0755);
    std::string leaf = url->File();
    size_t q = leaf.find_first_of("?#");
    if (q != std::string::npos)
        leaf.erase(q);
    size_t slash = leaf.rfind('/');
    if (slash != std::string::npos)
        leaf.erase(0, slash + 1);
    if (leaf.empty() || leaf == "." || leaf == "..")
        leaf = "index.html";
    std::string path = dir + (dir.empty() || dir.back() != '/' ? "/" : "") + leaf;
    bool ok = false;
    if (r->Data()) {
        ok = r->SaveToFile(path.c_str());
    } else if (const char* file = r->CachedFile()) {
        QFile::remove(QString::fromStdString(path));
        ok = QFile::copy(QString::fromUtf8(file), QString::fromStdString(path));
    }
    std::string text = (ok ? "Saved to " : "Could not save to ") + path;
    statusBar->SetText(text.c_str());
    DiagErr("%s\n", text.c_str());
}

void VNWindow::HandleDrop(BMessage* message)
{
    // As if typed: the field shows it, and it loads.
    std::string location;
    if (DropTarget::LocationOf(message, &location)) {
        locationField->setText(QString::fromStdString(location));
        Load(location.c_str());
    }
    UpdateNavControls();
}

void VNWindow::dragEnterEvent(QDragEnterEvent* event) { drops.DragMoved(event); }

void VNWindow::dragMoveEvent(QDragMoveEvent* event) { drops.DragMoved(event); }

void VNWindow::dropEvent(QDropEvent* event) { drops.Dropped(event); }
