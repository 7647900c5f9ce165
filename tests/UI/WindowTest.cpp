#include "Engine/Base/Trace.h"
#include "Engine/Browsing/History.h"
#include "Platform/Core/Message.h"
#include "Prefs/Model/Pref.h"
#include "UI/BookmarkMenu.h"
#include "UI/DropDownListWindow.h"
#include "UI/HTMLView.h"
#include "UI/LinkBarView.h"
#include "UI/StatusBarView.h"
#include "UI/ToolBarView.h"
#include "UI/ToolView.h"
#include "UI/UiCodes.h"
#include "UI/UrlListView.h"
#include "UI/UrlText.h"
#include "UI/VNWindow.h"
#include "Platform/Core/Node.h"
#include "tests/Support/TestPaths.h"
#include "tests/Support/TestPictures.h"
#include "tests/UI/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QMimeData>
#include <QUrl>
#include <QMenuBar>
#include <QPointer>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedTrace = enableTrace.load();
        savedEncoding = Pref::Default.Encoding();
        History::history.Clear();
        // Nothing leaves the machine: remote locations are never fetched.
        Pref::Default.SetOnline(false);
        window = new VNWindow(QRect(10, 30, 600, 400));
        window->show();
        dir = MakeTempDir("velnor-window");
    }
    void TearDown() override
    {
        delete window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        History::history.Clear();
        enableTrace.store(savedTrace);
        Pref::Default.SetEncoding(savedEncoding);
        Pref::Default.SetOnline(true);
    }
    std::string Page(const char* name, const char* title)
    {
        std::string path = dir + "/" + name;
        WriteFile(path, std::string("<html><head><title>") + title + "</title></head><body><p>" + title
                + " <a href=\"other.html\">link</a></p></body></html>");
        return "file://" + path;
    }
    // Loads url and waits until the window shows it.
    bool LoadAndWait(const std::string& url)
    {
        window->SetUrl(url.c_str());
        return WaitFor([&] { return window->LocationField()->text().toStdString() == url; });
    }
    void Dispatch(uint32 code)
    {
        BMessage m(code);
        window->MessageReceived(&m);
    }
    bool ButtonEnabled(uint32 code) { return window->ToolBar()->Button(code)->IsEnabled(); }

    uint32_t savedTrace = 0;
    int savedEncoding = 0;
    QPointer<VNWindow> window;
    std::string dir;
};

}   // namespace

TEST_F(WindowTest, MenusCarryLabelsCodesAndShortcuts)
{
    const struct {
        uint32 code;
        const char* label;
        const char* shortcut;
        bool enabled;
    } kItems[] = {
        {ui::kNew, "New", "Ctrl+N", true},
        {ui::kOpenLocation, "Open Location...", "Ctrl+L", false},
        {ui::kOpenFile, "Open File...", "Ctrl+O", false},
        {ui::kSaveAs, "Save As", "Ctrl+S", false},
        {ui::kClose, "Close", "Ctrl+W", true},
        {ui::kPageSetup, "Page Setup", "Ctrl+Shift+P", false},
        {ui::kPrint, "Print", "Ctrl+P", false},
        {ui::kAbout, "About Velnor", "", false},
        {ui::kQuit, "Quit", "Ctrl+Q", true},
        {ui::kFind, "Find", "Ctrl+F", false},
        {ui::kFindAgain, "Find Again", "Ctrl+G", false},
        {ui::kPreferences, "Preferences...", "", true},
        {ui::kHome, "Home", "Ctrl+H", true},
        {ui::kSearch, "Search", "Ctrl+Shift+S", true},
        {ui::kAddBookmark, "Add to Bookmarks", "Ctrl+B", false},
        {ui::kShowBookmarks, "Show Bookmarks", "", true},
        {ui::kFullScreen, "Full Screen", "", true},
        {ui::kDownloadWindow, "Download Window", "Ctrl+Shift+D", false},
        {ui::kShowHtml, "Show HTML", "Ctrl+Shift+H", false},
        {ui::kReload, "Reload Page", "Ctrl+R", true},
        {ui::kAutoDetect, "Auto Detect", "", false},
        {ui::kForceTableBorders, "Force table borders", "", true},
        {ui::kExportFwt, "Export HTML to FWT file", "", true},
        {ui::kNoTableBackground, "No table background color", "", true},
    };
    for (auto& c : kItems) {
        SCOPED_TRACE(c.label);
        QAction* item = window->FindItem(c.code);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text().toStdString(), c.label);
        EXPECT_EQ(item->shortcut().toString().toStdString(), c.shortcut);
        EXPECT_EQ(item->isEnabled(), c.enabled);
    }
    EXPECT_EQ(window->FindItem(ui::kBack)->shortcut().toString(), "Ctrl+Left");
    EXPECT_EQ(window->FindItem(ui::kForward)->shortcut().toString(), "Ctrl+Right");

    QStringList menus;
    for (QAction* a : window->menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus.join(","), "File,Edit,Go,Bookmarks,View,Debug");
    // Twelve encodings behind Auto Detect and a separator.
    EXPECT_EQ(window->EncodingMenu()->actions().size(), 14);
}

TEST_F(WindowTest, DebugItemsToggleProcessWideFlags)
{
    const struct {
        uint32 code;
        uint32 bit;
        int item;
        bool checkedWhenSet;
    } kFlags[] = {
        {ui::kForceTableBorders, ui::kTraceTableBorders, 0, true},
        {ui::kExportFwt, ui::kTraceExportFwt, 1, true},
        {ui::kNoTableBackground, ui::kTraceBackgrounds, 2, false},
    };
    for (auto& f : kFlags) {
        SCOPED_TRACE(f.item);
        bool before = TraceOn(f.bit);
        Dispatch(f.code);
        EXPECT_NE(TraceOn(f.bit), before);
        EXPECT_EQ(window->DebugItem(f.item)->isChecked(), TraceOn(f.bit) == f.checkedWhenSet);
        Dispatch(f.code);
        EXPECT_EQ(TraceOn(f.bit), before);
        EXPECT_EQ(window->DebugItem(f.item)->isChecked(), TraceOn(f.bit) == f.checkedWhenSet);
    }
}

TEST_F(WindowTest, ChoosingAnEncodingMarksOnlyThatItem)
{
    QAction* greek = nullptr;
    QAction* western = nullptr;
    for (QAction* a : window->EncodingMenu()->actions()) {
        if (a->text() == "Greek (ISO 8859-7)")
            greek = a;
        if (a->text() == "Western (ISO 8859-1)")
            western = a;
    }
    ASSERT_TRUE(greek && western);
    greek->trigger();
    window->DispatchPending();
    int checked = 0;
    for (QAction* a : window->EncodingMenu()->actions())
        checked += a->isChecked();
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(greek->isChecked());
    EXPECT_EQ(Pref::Default.Encoding(), 6);
    EXPECT_EQ(window->PageView()->SourceEncoding(), 6u);
    EXPECT_EQ(window->PageView()->DisplayEncoding(), kGreek);
    western->trigger();
    window->DispatchPending();
    EXPECT_TRUE(western->isChecked());
    EXPECT_FALSE(greek->isChecked());
}

TEST_F(WindowTest, BackAndForwardFollowTheHistory)
{
    EXPECT_FALSE(ButtonEnabled(ui::kBack));
    EXPECT_FALSE(ButtonEnabled(ui::kForward));
    std::string first = Page("first.html", "First");
    std::string second = Page("second.html", "Second");
    ASSERT_TRUE(LoadAndWait(first));
    ASSERT_TRUE(LoadAndWait(second));
    EXPECT_TRUE(ButtonEnabled(ui::kBack));
    EXPECT_TRUE(window->FindItem(ui::kBack)->isEnabled());
    EXPECT_FALSE(ButtonEnabled(ui::kForward));
    EXPECT_FALSE(window->FindItem(ui::kForward)->isEnabled());

    Dispatch(ui::kBack);
    ASSERT_TRUE(WaitFor([&] { return window->LocationField()->text().toStdString() == first; }));
    EXPECT_FALSE(ButtonEnabled(ui::kBack));
    EXPECT_TRUE(ButtonEnabled(ui::kForward));
    EXPECT_TRUE(window->FindItem(ui::kForward)->isEnabled());

    Dispatch(ui::kBack);   // at the oldest entry: nothing changes
    QCoreApplication::processEvents();
    EXPECT_EQ(window->LocationField()->text().toStdString(), first);

    Dispatch(ui::kForward);
    ASSERT_TRUE(WaitFor([&] { return window->LocationField()->text().toStdString() == second; }));
    EXPECT_TRUE(ButtonEnabled(ui::kBack));
    EXPECT_FALSE(ButtonEnabled(ui::kForward));
}

TEST_F(WindowTest, LocationFieldEnterTabEscapeAndThePopup)
{
    UrlText* field = window->LocationField();
    field->setFocus();
    for (QChar c : QString("iana"))
        PressKey(field, 0, Qt::NoModifier, QString(c));
    EXPECT_EQ(field->text(), "iana");
    ASSERT_NE(field->List(), nullptr);
    EXPECT_EQ(field->List()->Count(), 2) << "typing narrows the choices";
    EXPECT_TRUE(field->PopupVisible());

    PressKey(field, Qt::Key_Escape);
    PressKey(field, Qt::Key_Escape);
    PressKey(field, Qt::Key_Escape);
    EXPECT_FALSE(field->PopupVisible());
    EXPECT_EQ(field->text(), "iana") << "Escape changes nothing else";

    PressKey(field, Qt::Key_Tab);
    EXPECT_EQ(field->text(), "http://www.iana.org/");
    EXPECT_EQ(field->cursorPosition(), field->text().size());
    EXPECT_FALSE(field->hasSelectedText());

    PressKey(field, Qt::Key_Backspace);
    EXPECT_EQ(field->List()->Count(), 2) << "deleting matches again";
    PressKey(field, Qt::Key_Down);
    PressKey(field, Qt::Key_Down);
    PressKey(field, Qt::Key_Down);
    EXPECT_EQ(field->List()->Selection(), 1) << "the selection stays within the choices";
    PressKey(field, Qt::Key_Up);
    PressKey(field, Qt::Key_Up);
    EXPECT_EQ(field->List()->Selection(), 0);
    PressKey(field, Qt::Key_Down);

    int queued = window->CountQueued();
    PressKey(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "http://www.iana.org/domains/") << "Enter in the list takes the choice";
    EXPECT_FALSE(field->PopupVisible());
    EXPECT_EQ(field->selectedText(), field->text());
    EXPECT_EQ(window->CountQueued(), queued + 1) << "one 'EURL'";
    window->DispatchPending();
    ASSERT_NE(window->PageView()->PendingLocation(), nullptr);
    EXPECT_STREQ(window->PageView()->PendingLocation(), "http://www.iana.org/domains/");
    Dispatch(ui::kStop);
    EXPECT_EQ(window->PageView()->PendingLocation(), nullptr);
    EXPECT_STREQ(window->StatusBar()->Text(), "Stopped");

    field->setText("");
    field->DisplayMatch(true);
    EXPECT_EQ(field->List()->Count(), 6) << "an empty text matches the six built-in locations";
}

TEST_F(WindowTest, HistoryPagesAreChoices)
{
    std::string first = Page("remembered.html", "Remembered");
    ASSERT_TRUE(LoadAndWait(first));
    UrlText* field = window->LocationField();
    field->setText("remembered");
    field->DisplayMatch(true);
    ASSERT_EQ(field->List()->Count(), 1);
    EXPECT_EQ(field->List()->FirstChoice(), first);
}

TEST_F(WindowTest, FailedLoadsShowAPageThatSaysWhy)
{
    std::string first = Page("kept.html", "Kept");
    ASSERT_TRUE(LoadAndWait(first));
    const struct {
        std::string url;
        const char* reason;
    } kCases[] = {
        {"file://" + dir + "/missing.html", "There is no such file"},
        {"file://" + dir, "This is a folder, not a file"},
        {"mailto://someone@127.0.0.1", "This browser cannot fetch mailto: locations"},
        {"http://127.0.0.1:1/offline.html", "The browser is offline"},
    };
    for (auto& c : kCases) {
        SCOPED_TRACE(c.url);
        window->SetUrl(c.url.c_str());
        std::string line = "Could not load " + c.url + ": " + c.reason;
        ASSERT_TRUE(WaitFor([&] { return window->StatusBar()->Text() == line; })) << window->StatusBar()->Text();
        EXPECT_FALSE(window->PageView()->IsWaiting());
        EXPECT_EQ(window->PageView()->Failure(), c.reason);
        EXPECT_FALSE(ButtonEnabled(ui::kStop));
        // The failure page is the page now: the location field names what
        // failed, so Reload tries it again.
        EXPECT_TRUE(WaitFor([&] { return window->LocationField()->text().toStdString() == c.url; }));
        EXPECT_TRUE(window->windowTitle().startsWith("Page not loaded")) << window->windowTitle().toStdString();
    }
}

TEST_F(WindowTest, TypedLocationsAreAbsolute)
{
    std::string shown = Page("shown.html", "Shown");
    std::string other = Page("other.html", "Other");
    const struct {
        std::string typed;
        std::string loaded;
    } kCases[] = {
        {"127.0.0.1:1/x.html", "http://127.0.0.1:1/x.html"},   // not a file beside the page shown
        {other.substr(7), other},                              // a path from the root
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(LoadAndWait(shown));
        window->LocationField()->setText(QString::fromStdString(c.typed));
        Dispatch(ui::kEnterUrl);
        // Offline, the http location ends on its failure page, which names it.
        EXPECT_TRUE(WaitFor([&] { return window->LocationField()->text().toStdString() == c.loaded; }))
            << window->LocationField()->text().toStdString();
    }
}

TEST_F(WindowTest, PointerOverALinkShowsItsTargetAndAClickFollowsIt)
{
    std::string target = Page("target.html", "Target");
    std::string path = dir + "/links.html";
    WriteFile(path, "<html><body><a href=\"target.html\">a link at the top of the page</a></body></html>");
    std::string url = "file://" + path;
    ASSERT_TRUE(LoadAndWait(url));
    HTMLView* view = window->PageView();
    view->Settle();
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 6), view->mapToGlobal(QPointF(20, 6)), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    EXPECT_STREQ(window->StatusBar()->Text(), "link to target.html");
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 6), view->mapToGlobal(QPointF(20, 6)), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &press);
    EXPECT_TRUE(WaitFor([&] { return window->LocationField()->text().toStdString() == target; }));
}

TEST_F(WindowTest, FullScreenTwiceRestoresTheFrame)
{
    QRect before = window->geometry();
    window->FullScreen();
    EXPECT_TRUE(window->IsFullScreen());
    QCoreApplication::processEvents();
    window->FullScreen();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->IsFullScreen());
    EXPECT_EQ(window->geometry(), before);
}

TEST_F(WindowTest, NewOpensAWindowOffsetBy30)
{
    Dispatch(ui::kNew);
    VNWindow* other = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<VNWindow*>(w); v && v != window)
            other = v;
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->geometry(), window->geometry().translated(30, 30));
    EXPECT_EQ(other->PageView()->Formatter(), nullptr) << "no page until a location is given";
    delete other;
}

TEST_F(WindowTest, DroppedUrlsAndBookmarksLoad)
{
    BMessage url(ui::kDropMime);
    url.AddString("be:url", "http://www.example.org/dropped");
    window->MessageReceived(&url);
    EXPECT_EQ(window->LocationField()->text(), "http://www.example.org/dropped");
    ASSERT_NE(window->PageView()->PendingLocation(), nullptr);
    Dispatch(ui::kStop);

    std::string link = dir + "/bookmark.desktop";
    WriteFile(link, "[Desktop Entry]\nType=Link\nName=Ex\nURL=http://www.example.org/marked\n");
    entry_ref ref(link.c_str());
    BMessage file(ui::kDropMime);
    file.AddRef("refs", &ref);
    window->MessageReceived(&file);
    EXPECT_EQ(window->LocationField()->text(), "http://www.example.org/marked");
    Dispatch(ui::kStop);

    std::string plain = dir + "/plain.txt";
    WriteFile(plain, "nothing here");
    entry_ref plainRef(plain.c_str());
    BMessage other(ui::kDropMime);
    other.AddRef("refs", &plainRef);
    window->MessageReceived(&other);
    EXPECT_EQ(window->PageView()->PendingLocation(), nullptr) << "a plain file loads nothing";
}

TEST_F(WindowTest, SaveWritesThePageIntoTheDownloadDirectory)
{
    std::string downloads = dir + "/downloads";
    std::string saved = Pref::Default.DownloadDirectory() ? Pref::Default.DownloadDirectory() : "";
    Pref::Default.SetDownloadDirectory(downloads.c_str());
    EXPECT_FALSE(ButtonEnabled(ui::kSave)) << "nothing to save before a page";
    std::string first = Page("saved.html", "Saved");
    ASSERT_TRUE(LoadAndWait(first));
    EXPECT_TRUE(ButtonEnabled(ui::kSave));
    Dispatch(ui::kSave);
    Pref::Default.SetDownloadDirectory(saved.c_str());
    std::ifstream in(downloads + "/saved.html");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<title>Saved</title>"), std::string::npos);
    EXPECT_EQ(std::string(window->StatusBar()->Text()), "Saved to " + downloads + "/saved.html");
}

TEST_F(WindowTest, DesktopDropBecomesADropMessage)
{
    std::string page = Page("dropped.html", "Dropped");
    QMimeData data;
    data.setUrls({QUrl(QString::fromStdString(page)), QUrl("http://127.0.0.1:1/remote")});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    // The remote URL is the message's "be:url", which wins over the file.
    window->DispatchPending();
    EXPECT_EQ(window->LocationField()->text(), "http://127.0.0.1:1/remote");
    Dispatch(ui::kStop);
}

TEST_F(WindowTest, DownloadWithoutReformatFieldRedraws)
{
    std::string first = Page("redraw.html", "Redraw");
    ASSERT_TRUE(LoadAndWait(first));
    BMessage done(ui::kDownloaded);
    window->MessageReceived(&done);   // no "reformat": a redraw, the page stays
    EXPECT_EQ(window->LocationField()->text().toStdString(), first);
    EXPECT_FALSE(window->PageView()->IsWaiting());
}

TEST(BookmarkMenuTest, ItemsThenSeparatorThenSubfolders)
{
    std::string dir = MakeTempDir("velnor-bookmarks");
    ASSERT_FALSE(dir.empty());
    WriteFile(dir + "/one.desktop", "[Desktop Entry]\nType=Link\nName=One\nURL=http://one.example/\n");
    WriteFile(dir + "/two", "x");
    BNode two((dir + "/two").c_str());
    bool attrs = two.WriteAttr("META:url", B_STRING_TYPE, 0, "http://two.example/", 20) > 0
        && two.WriteAttr("META:title", B_STRING_TYPE, 0, "Two", 4) > 0;
    WriteFile(dir + "/junk.txt", "not a bookmark");
    WriteFile(dir + "/app.desktop", "[Desktop Entry]\nType=Application\nName=App\nExec=true\n");
    ASSERT_EQ(mkdir((dir + "/Sub").c_str(), 0755), 0);
    WriteFile(dir + "/Sub/three.desktop", "[Desktop Entry]\nType=Link\nName=Three\nURL=http://three.example/\n");

    QMenu menu;
    std::vector<std::string> added;
    BuildBookmarkMenu(&menu, dir.c_str(), [&](QMenu* m, const char* title, const char* url) {
        added.push_back(std::string(title) + "=" + url);
        m->addAction(QString::fromUtf8(title));
    });
    size_t expected = attrs ? 3u : 2u;
    ASSERT_EQ(added.size(), expected);
    QList<QAction*> items = menu.actions();
    // The bookmarks of the folder, a separator, the submenu.
    ASSERT_EQ(items.size(), int(expected) + 1);
    EXPECT_TRUE(items[items.size() - 2]->isSeparator());
    ASSERT_NE(items.back()->menu(), nullptr);
    EXPECT_EQ(items.back()->text(), "Sub");
    EXPECT_EQ(added.back(), "Three=http://three.example/");
    if (!attrs)
        GTEST_SKIP() << "the temporary folder does not keep extended attributes";

    QMenu none;
    BuildBookmarkMenu(&none, (dir + "/no-such-folder").c_str(), [](QMenu*, const char*, const char*) {});
    EXPECT_TRUE(none.actions().isEmpty());
}

// Threaded, but named to stay out of the ThreadSanitizer run for now: Qt's
// uninstrumented Gui library reports races of its own there (it passes
// once libQt6Gui.so and libQt6Widgets.so are suppressed like libQt6Core.so).
TEST(WindowThreadTest, SetUrlFromAnotherThreadIsPosted)
{
    Pref::Default.SetOnline(false);
    History::history.Clear();
    std::string dir = MakeTempDir("velnor-thread");
    std::string path = dir + "/threaded.html";
    WriteFile(path, "<p>loaded from another thread</p>");
    std::string url = "file://" + path;
    auto* window = new VNWindow(QRect(10, 30, 600, 400));
    window->show();
    std::thread other([&] { window->SetUrl(url.c_str()); });
    other.join();
    EXPECT_TRUE(WaitFor([&] { return window->LocationField()->text().toStdString() == url; }));
    delete window;
    History::history.Clear();
    Pref::Default.SetOnline(true);
}

TEST_F(WindowTest, TitleLinksAndIconOfAPageReachTheWindow)
{
    WriteTestFile(dir, "icon.png", EncodePicture(SolidPicture(32, 32, 0xFF00FF00), "PNG"));
    std::string path = dir + "/head.html";
    WriteFile(path, "<html><head><title>A\x01 page\x1b title</title><link rel=\"shortcut icon\" href=\"icon.png\">"
                    "<link rel=\"next\" href=\"two.html\"></head><body><p>text</p></body></html>");
    ASSERT_TRUE(LoadAndWait("file://" + path));
    EXPECT_EQ(window->windowTitle().toStdString(), "A page title ") << "control bytes never reach the title";
    ASSERT_NE(window->LinkBar(), nullptr);
    auto shown = window->LinkBar()->Layout();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second.toStdString(), "next");
    // The icon arrives, is decoded and shown in the toolbar, fitted to 16 x 16.
    ASSERT_TRUE(WaitFor([&] { return window->ToolBar()->DocumentIcon() != nullptr; }));
    const QImage* icon = window->ToolBar()->DocumentIcon();
    EXPECT_EQ(icon->size(), QSize(16, 16));
    EXPECT_EQ(icon->pixel(8, 8) & 0xFFFFFF, 0x00FF00u);
    // The next page has none: the toolbar lets go of it.
    ASSERT_TRUE(LoadAndWait(Page("plain.html", "Plain")));
    EXPECT_EQ(window->ToolBar()->DocumentIcon(), nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), "Plain ");
}
