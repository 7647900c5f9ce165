#include "UI/VNWindow.h"

#include "Engine/Base/Trace.h"
#include "Engine/Browsing/History.h"
#include "Engine/Layout/PagePictures.h"
#include "Engine/Loading/Cache.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/Url.h"
#include "Engine/Reader/DocFormater.h"
#include "Platform/Core/Node.h"
#include "Platform/Core/Path.h"
#include "Prefs/Model/Pref.h"
#include "Prefs/Window/PrefWindow.h"
#include "UI/BookmarkFile.h"
#include "UI/BookmarkMenu.h"
#include "UI/HTMLView.h"
#include "UI/HtmlScroll.h"
#include "UI/LinkBarView.h"
#include "UI/OpenedFile.h"
#include "UI/StatusBarView.h"
#include "UI/ToolBarView.h"
#include "UI/TypedLocation.h"
#include "UI/UiCodes.h"
#include "UI/UrlText.h"
#include "UI/Velnor.h"
#include "UI/VisitedPages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include <cstring>
#include <string>

namespace {

struct EncodingItem {
    const char* label;
    int32 encoding;
};

const EncodingItem kEncodings[] = {
    {"Central European (ISO 8859-2)", 1},
    {"Cyrillic (ISO 8859-5)", 4},
    {"Cyrillic (KOI8-R)", 16},
    {"Cyrillic (MS-DOS 866)", 18},
    {"Cyrillic (Windows 1251)", 17},
    {"Greek (ISO 8859-7)", 6},
    {"Japanese (Auto Detect)", 13},
    {"Japanese (Shift-JIS)", 11},
    {"Japanese (EUC)", 12},
    {"Unicode", 15},
    {"Western (ISO 8859-1)", 0},
    {"Western (Mac Roman)", 10},
};

QKeySequence Cmd(int key, bool shift = false)
{
    QKeyCombination combination(shift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier, Qt::Key(key));
    return QKeySequence(combination);
}

// A page title as a menu label: "&" stays a letter, and a long title is cut.
QString MenuLabel(const char* title)
{
    constexpr int kMaxLabel = 80;
    QString label = QString::fromUtf8(title ? title : "");
    if (label.size() > kMaxLabel)
        label = label.left(kMaxLabel - 1) + QChar(0x2026);
    return label.replace('&', "&&");
}

// Takes a drop as a copy or a link, never as a move (which would let the
// source delete what it gave). False, and the drop refused, when the
// source offers neither.
bool AcceptCopyOrLink(QDropEvent* event)
{
    Qt::DropAction action = event->proposedAction();
    if (action != Qt::CopyAction && action != Qt::LinkAction) {
        Qt::DropActions possible = event->possibleActions();
        if (possible & Qt::CopyAction)
            action = Qt::CopyAction;
        else if (possible & Qt::LinkAction)
            action = Qt::LinkAction;
        else {
            event->ignore();
            return false;
        }
    }
    event->setDropAction(action);
    event->accept();
    return true;
}

void TraceCode(const char* where, uint32 code)
{
    if (!TraceOn(ui::kTraceShell))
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

    BuildMenus();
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

QAction* VNWindow::AddItem(QMenu* menu, const char* label, BMessage* message, const QKeySequence& shortcut,
    bool enabled)
{
    QAction* item = menu->addAction(QString::fromUtf8(label));
    item->setData(int(itemMessages.size()));
    itemMessages.emplace_back(message);
    if (!shortcut.isEmpty())
        item->setShortcut(shortcut);
    item->setEnabled(enabled);
    connect(item, &QAction::triggered, this, [this, item] {
        const BMessage* m = ItemMessage(item);
        if (!m)
            return;
        BMessage copy(*m);
        copy.AddPointer("source", item);
        // Quit is the application's: it closes every window.
        Velnor* app = Velnor::Instance();
        if (m->what == B_QUIT_REQUESTED && app)
            app->PostMessage(&copy);
        else
            PostMessage(&copy);
    });
    return item;
}

const BMessage* VNWindow::ItemMessage(QAction* item) const
{
    bool ok = false;
    int index = item ? item->data().toInt(&ok) : -1;
    if (!ok || index < 0 || size_t(index) >= itemMessages.size())
        return nullptr;
    return itemMessages[size_t(index)].get();
}

QAction* VNWindow::FindItem(uint32 code) const
{
    std::vector<QMenu*> menus;
    for (QAction* top : menuBar()->actions())
        if (top->menu())
            menus.push_back(top->menu());
    for (size_t i = 0; i < menus.size(); i++) {
        for (QAction* item : menus[i]->actions()) {
            if (item->menu()) {
                menus.push_back(item->menu());
                continue;
            }
            const BMessage* m = ItemMessage(item);
            if (m && m->what == code)
                return item;
        }
    }
    return nullptr;
}

void VNWindow::BuildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName("MenuBar");
    auto msg = [](uint32 code) { return new BMessage(code); };

    QMenu* file = bar->addMenu("File");
    AddItem(file, "New", msg(ui::kNew), Cmd(Qt::Key_N));
    AddItem(file, "Open Location...", msg(ui::kOpenLocation), Cmd(Qt::Key_L));
    AddItem(file, "Open File...", msg(ui::kOpenFile), Cmd(Qt::Key_O), false);
    file->addSeparator();
    AddItem(file, "Save As", msg(ui::kSaveAs), Cmd(Qt::Key_S), false);
    AddItem(file, "Close", msg(ui::kClose), Cmd(Qt::Key_W));
    file->addSeparator();
    AddItem(file, "Page Setup", msg(ui::kPageSetup), Cmd(Qt::Key_P, true), false);
    AddItem(file, "Print", msg(ui::kPrint), Cmd(Qt::Key_P), false);
    file->addSeparator();
    AddItem(file, "About Velnor", msg(ui::kAbout), {}, false);
    file->addSeparator();
    AddItem(file, "Quit", msg(ui::kQuit), Cmd(Qt::Key_Q));

    QMenu* edit = bar->addMenu("Edit");
    AddItem(edit, "Find", msg(ui::kFind), Cmd(Qt::Key_F), false);
    AddItem(edit, "Find Again", msg(ui::kFindAgain), Cmd(Qt::Key_G), false);
    edit->addSeparator();
    AddItem(edit, "Preferences...", msg(ui::kPreferences));

    goMenu = bar->addMenu("Go");
    QAction* back = AddItem(goMenu, "Back", msg(ui::kBack), Cmd(Qt::Key_Left));
    back->setShortcuts({Cmd(Qt::Key_Left), QKeySequence(Qt::AltModifier | Qt::Key_Left)});
    QAction* forward = AddItem(goMenu, "Forward", msg(ui::kForward), Cmd(Qt::Key_Right));
    forward->setShortcuts({Cmd(Qt::Key_Right), QKeySequence(Qt::AltModifier | Qt::Key_Right)});
    AddItem(goMenu, "Home", msg(ui::kHome), Cmd(Qt::Key_H));
    AddItem(goMenu, "Search", msg(ui::kSearch), Cmd(Qt::Key_S, true));
    historyStart = goMenu->addSeparator();
    RefillGoMenu();
    // The folders are read again each time a menu opens.
    connect(goMenu, &QMenu::aboutToShow, this, &VNWindow::RefillGoMenu);

    bookmarksMenu = bar->addMenu("Bookmarks");
    AddItem(bookmarksMenu, "Add to Bookmarks", msg(ui::kAddBookmark), Cmd(Qt::Key_B), false);
    AddItem(bookmarksMenu, "Show Bookmarks", msg(ui::kShowBookmarks));
    bookmarksStart = bookmarksMenu->addSeparator();
    RefillBookmarksMenu();
    connect(bookmarksMenu, &QMenu::aboutToShow, this, &VNWindow::RefillBookmarksMenu);

    QMenu* view = bar->addMenu("View");
    AddItem(view, "Full Screen", msg(ui::kFullScreen), QKeySequence(Qt::Key_F11));
    leaveFullScreen = new QAction(this);
    leaveFullScreen->setShortcut(QKeySequence(Qt::Key_Escape));
    leaveFullScreen->setEnabled(false);
    connect(leaveFullScreen, &QAction::triggered, this, [this] {
        if (fullScreen)
            PostMessage(ui::kFullScreen);
    });
    addAction(leaveFullScreen);
    view->addSeparator();
    AddItem(view, "Download Window", msg(ui::kDownloadWindow), Cmd(Qt::Key_D, true), false);
    view->addSeparator();
    AddItem(view, "Show HTML", msg(ui::kShowHtml), Cmd(Qt::Key_H, true), false);
    AddItem(view, "Reload Page", msg(ui::kReload), Cmd(Qt::Key_R));
    view->addSeparator();
    encodingMenu = view->addMenu("Document Encoding");
    AddItem(encodingMenu, "Auto Detect", msg(ui::kAutoDetect), {}, false);
    encodingMenu->addSeparator();
    for (const EncodingItem& e : kEncodings) {
        auto* m = new BMessage(ui::kSetEncoding);
        m->AddInt32("encoding", e.encoding);
        QAction* item = AddItem(encodingMenu, e.label, m);
        item->setCheckable(true);
        item->setChecked(e.encoding == Pref::Default.Encoding());
    }

    QMenu* debug = bar->addMenu("Debug");
    debugItems[0] = AddItem(debug, "Force table borders", msg(ui::kForceTableBorders));
    debugItems[1] = AddItem(debug, "Export HTML to FWT file", msg(ui::kExportFwt));
    debugItems[2] = AddItem(debug, "No table background color", msg(ui::kNoTableBackground));
    for (QAction* item : debugItems)
        item->setCheckable(true);
    UpdateDebugMarks();
    // Another window may have changed the flags since.
    connect(debug, &QMenu::aboutToShow, this, &VNWindow::UpdateDebugMarks);
}

void VNWindow::UpdateDebugMarks()
{
    debugItems[0]->setChecked(TraceOn(ui::kTraceTableBorders));
    debugItems[1]->setChecked(TraceOn(ui::kTraceExportFwt));
    debugItems[2]->setChecked(!TraceOn(ui::kTraceBackgrounds));
}

void VNWindow::AddBookmarkItem(QMenu* menu, const char* title, const char* url)
{
    QAction* item = menu->addAction(MenuLabel(title));
    std::string target = url ? url : "";
    connect(item, &QAction::triggered, this, [this, target] {
        BMessage m(ui::kBookmark);
        m.AddString("url", target.c_str());
        PostMessage(&m);
    });
}

void VNWindow::RefillGoMenu()
{
    RebuildBookmarkMenu(goMenu, historyStart, VisitedPages::Folder().c_str(),
        [this](QMenu* menu, const char* title, const char* url) { AddBookmarkItem(menu, title, url); },
        BookmarkOrder::kNewestFirst);
}

void VNWindow::RefillBookmarksMenu()
{
    RebuildBookmarkMenu(bookmarksMenu, bookmarksStart, HostPath(ui::kBookmarksFolder).c_str(),
        [this](QMenu* menu, const char* title, const char* url) { AddBookmarkItem(menu, title, url); },
        BookmarkOrder::kByTitle);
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
    const char* title = url && shown == url ? pageView->GetDocument().title : nullptr;
    VisitedPages::Record(url, title);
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
    std::string path = WriteBookmark(HostPath(ui::kBookmarksFolder).c_str(), pageView->GetDocument().title, url.c_str());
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
        enableTrace.fetch_xor(ui::kTraceExportFwt);
        UpdateDebugMarks();
        break;
    case ui::kEnterUrl: {
        const char* text = LocationText();
        DiagErr("User asks %s\n", text);
        // What is typed is absolute, never relative to the page shown.
        Load(TypedLocation(text).c_str());
        UpdateNavControls();
        break;
    }
    case ui::kFontsChanged:
        ShowWithCurrentFonts();
        break;
    case ui::kNoTableBackground:
        enableTrace.fetch_xor(ui::kTraceBackgrounds);
        UpdateDebugMarks();
        pageView->Refresh();
        break;
    case ui::kDownloaded:
        DownloadEnded(message);
        break;
    case kMsgPicturesDecoded:
        pageView->PicturesDecoded();
        break;
    case ui::kForceTableBorders:
        enableTrace.fetch_xor(ui::kTraceTableBorders);
        UpdateDebugMarks();
        pageView->Refresh();
        break;
    case ui::kAbout:
        DiagErr("about VNWindow\n");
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
    case ui::kClose:
        PostMessage(B_QUIT_REQUESTED);
        break;
    case ui::kNew: {
        auto* w = new VNWindow(geometry().translated(30, 30));
        w->show();
        break;
    }
    case ui::kSearch:
        Load(Pref::Default.SearchPage());
        UpdateNavControls();
        break;
    case ui::kSetEncoding: {
        int32 encoding;
        if (message->FindInt32("encoding", &encoding) == B_OK)
            SetEncoding(uint32(encoding));
        void* source = nullptr;
        if (message->FindPointer("source", &source) == B_OK && source) {
            auto* chosen = static_cast<QAction*>(source);
            for (QAction* item : encodingMenu->actions())
                if (item != chosen && item->isChecked())
                    item->setChecked(false);
            chosen->setChecked(true);
        }
        break;
    }
    case ui::kFullScreen:
        FullScreen();
        break;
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
    prefs->show();
}

void VNWindow::DownloadEnded(BMessage* message)
{
    if (TraceOn(ui::kTraceShell))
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
    std::string dir = HostPath(Pref::Default.DownloadDirectory() ? Pref::Default.DownloadDirectory() : "/boot/home/");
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
    const char* name = nullptr;
    type_code type = 0;
    for (int32 i = 0; message->GetInfo(B_ANY_TYPE, i, &name, &type) == B_OK; i++)
        DiagErr("Data message : %s type %x\n", name, unsigned(type));
    const char* url = nullptr;
    entry_ref ref;
    if (message->FindString("be:url", &url) == B_OK && url) {
        DiagErr("Drag&drop url %s\n", url);
        locationField->setText(QString::fromUtf8(url));
        Load(url);
    } else if (message->FindRef("refs", &ref) == B_OK) {
        DiagErr("Drag&drop File %s\n", ref.Leaf().c_str());
        BNode node(ref.Path());
        std::vector<std::string> names;
        node.GetAttrNames(&names);
        for (const std::string& n : names)
            DiagErr("> Attr name: %s\n", n.c_str());
        OpenDroppedFile(ref.Path());
    }
    UpdateNavControls();
}

void VNWindow::OpenDroppedFile(const char* path)
{
    std::string target;
    FileKind kind = LocationOfFile(path, &target);
    if (kind == FileKind::kUnknown) {
        AlertUnknownFile(path);
        return;
    }
    if (target.empty())
        return;   // a bookmark without its URL
    DiagErr("> Attr name: %s\n", target.c_str());
    // As if typed: the field shows it, and it loads.
    locationField->setText(QString::fromStdString(target));
    Load(target.c_str());
}

void VNWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        AcceptCopyOrLink(event);
}

void VNWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        AcceptCopyOrLink(event);
}

void VNWindow::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    BMessage drop(ui::kDropMime);
    for (const QUrl& u : data->urls()) {
        if (u.isLocalFile()) {
            entry_ref ref(u.toLocalFile().toUtf8().constData());
            drop.AddRef("refs", &ref);
        } else {
            drop.AddString("be:url", u.toString().toUtf8().constData());
        }
    }
    if (data->urls().isEmpty() && data->hasText())
        drop.AddString("be:url", data->text().trimmed().toUtf8().constData());
    if (AcceptCopyOrLink(event))
        PostMessage(&drop);
}
