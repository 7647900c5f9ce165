/*
 * Opens real browser windows and checks how their menus, toolbar, location field, page view and
 * status bar answer messages, keys and mouse events. The fixture gives its tests one shown window
 * and a temporary folder for pages, which are loaded by file URL while the browser is set offline.
 * Loads end on the event loop, so a test starts one and then waits for a visible result before it
 * goes on. The history, the trace flags, the recording of visits and the preferences belong to the
 * process and not to a window, so the tests save, reset or clear them.
 */
#include "Engine/Base/Trace.h"
#include "Engine/Browsing/History.h"
#include "Engine/Layout/StrDocElem.h"
#include "Engine/Reader/DocFormater.h"
#include "Platform/Core/Message.h"
#include "Platform/Core/Node.h"
#include "Prefs/Model/Pref.h"
#include "UI/Alert.h"
#include "Prefs/Window/PrefWindow.h"
#include "UI/BookmarkFile.h"
#include "UI/BookmarkMenu.h"
#include "UI/DesktopOpening.h"
#include "UI/DropDownListWindow.h"
#include "UI/HTMLView.h"
#include "UI/HtmlScroll.h"
#include "UI/LinkBarView.h"
#include "UI/StatusBarView.h"
#include "UI/ToolBarView.h"
#include "UI/ToolView.h"
#include "UI/UiCodes.h"
#include "UI/UrlListView.h"
#include "UI/UrlText.h"
#include "UI/VNWindow.h"
#include "UI/VisitedPages.h"
#include "tests/Support/TestPages.h"
#include "tests/Support/TestPaths.h"
#include "tests/Support/TestPictures.h"
#include "tests/UI/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QWindow>
#include <QFile>
#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QFileDialog>
#include <QMimeData>
#include <QUrl>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>

#include <ctime>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

namespace {

// googletest builds a new fixture object for each TEST_F, so the members start afresh. The state
// behind Pref::Default, History::history and enableTrace does not, which is why SetUp and TearDown
// handle it by hand.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedTrace = enableTrace.load();
        // Choosing an item of the encoding menu writes this preference, so it is saved here and
        // put back in TearDown.
        savedEncoding = Pref::Default.Encoding();
        // The history is cleared before the window is built, so that Back and Forward start
        // disabled whatever an earlier test has loaded.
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
        // processEvents does not by itself carry out deleteLater requests made outside an event
        // loop. Sending these events by hand destroys such objects now, so that they do not live
        // on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        History::history.Clear();
        enableTrace.store(savedTrace);
        Pref::Default.SetEncoding(savedEncoding);
        Pref::Default.SetOnline(true);
    }
    // Writes a page that has the given title as both its title and its text, and returns its file
    // URL. The page links to other.html, which exists only if a test writes it too.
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
        // Gives up after the 5000 ms that WaitFor allows by default. WaitFor tests its condition
        // before it runs any event, so if the field already holds url when SetUrl returns, this
        // succeeds at once and says nothing about a new load. Tests that load the same page again
        // have to wait for something else.
        window->SetUrl(url.c_str());
        return WaitFor([&] { return window->LocationField()->text().toStdString() == url; });
    }
    // Calls the window's handler directly, so the handler has run when this returns, though a load
    // it started may still be under way. A triggered menu item or a key goes through the window's
    // queue instead and needs DispatchPending.
    void Dispatch(uint32 code)
    {
        BMessage m(code);
        window->MessageReceived(&m);
    }
    bool ButtonEnabled(uint32 code) { return window->ToolBar()->Button(code)->IsEnabled(); }

    uint32_t savedTrace = 0;
    int savedEncoding = 0;
    // A QPointer turns null when its window is destroyed, so the delete in TearDown does nothing
    // if the window is already gone.
    QPointer<VNWindow> window;
    std::string dir;
};

}   // namespace

TEST_F(WindowTest, MenusCarryLabelsCodesAndShortcuts)
{
    // No page has been loaded here, which is why the steps between linked pages and Add to
    // Bookmarks are disabled. The labels are compared with QAction::text(), which would include
    // the ampersand of a mnemonic, so adding one to a menu breaks its row.
    const struct {
        uint32 code;
        const char* label;
        const char* shortcut;
        bool enabled;
    } kItems[] = {
        {ui::kNew, "New", "Ctrl+N", true},
        {ui::kOpenLocation, "Open Location...", "Ctrl+L", true},
        {ui::kOpenFile, "Open File...", "Ctrl+O", true},
        {ui::kSaveAs, "Save As...", "Ctrl+S", true},
        {ui::kClose, "Close", "Ctrl+W", true},
        {ui::kPageSetup, "Page Setup...", "Ctrl+Shift+P", true},
        {ui::kPrintPreview, "Print Preview...", "", true},
        {ui::kPrint, "Print...", "Ctrl+P", true},
        {ui::kAbout, "About Velnor", "", true},
        {ui::kQuit, "Quit", "Ctrl+Q", true},
        {ui::kCopy, "Copy", "Ctrl+C", true},
        {ui::kSelectAll, "Select All", "Ctrl+A", true},
        {ui::kFind, "Find...", "Ctrl+F", true},
        {ui::kFindAgain, "Find Again", "Ctrl+G", true},
        {ui::kFindPrevious, "Find Previous", "Ctrl+Shift+G", true},
        {ui::kPreferences, "Preferences...", "", true},
        {ui::kShowCookies, "Cookies...", "", true},
        {ui::kClearCookies, "Clear Cookies", "", true},
        {ui::kHome, "Home", "Ctrl+H", true},
        {ui::kSearch, "Search", "Ctrl+Shift+S", true},
        {ui::kNextPage, "Next Page", "Alt+PgDown", false},
        {ui::kPreviousPage, "Previous Page", "Alt+PgUp", false},
        {ui::kAddBookmark, "Add to Bookmarks", "Ctrl+B", false},
        {ui::kShowBookmarks, "Show Bookmarks", "", true},
        {ui::kFullScreen, "Full Screen", "F11", true},
        {ui::kDownloadWindow, "Download Window", "Ctrl+Shift+D", true},
        {ui::kShowHtml, "Show HTML", "Ctrl+U", true},
        {ui::kZoomIn, "Zoom In", "Ctrl++", true},
        {ui::kZoomOut, "Zoom Out", "Ctrl+-", true},
        {ui::kZoomReset, "Actual Size", "Ctrl+0", true},
        {ui::kReload, "Reload Page", "Ctrl+R", true},
        {ui::kAutoDetect, "Auto Detect", "", false},
        {ui::kForceTableBorders, "Force table borders", "", true},
        {ui::kExportFwt, "Export HTML to FWT file", "", true},
        {ui::kNoTableBackground, "No table background color", "", true},
        {ui::kPrintTraces, "Print traces", "", true},
    };
    for (auto& c : kItems) {
        SCOPED_TRACE(c.label);
        QAction* item = window->FindItem(c.code);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text().toStdString(), c.label);
        // toString() gives the portable form of the keys, which does not change with the language
        // of the desktop. An action without a shortcut gives an empty string.
        EXPECT_EQ(item->shortcut().toString().toStdString(), c.shortcut);
        EXPECT_EQ(item->isEnabled(), c.enabled);
    }
    // shortcut() is only the first of an action's keys, the one its menu shows. The further ones,
    // such as Alt+Left for Back, are found in shortcuts().
    EXPECT_EQ(window->FindItem(ui::kBack)->shortcut().toString(), "Ctrl+Left");
    EXPECT_EQ(window->FindItem(ui::kForward)->shortcut().toString(), "Ctrl+Right");
    EXPECT_TRUE(window->FindItem(ui::kBack)->shortcuts().contains(QKeySequence("Alt+Left")));
    EXPECT_TRUE(window->FindItem(ui::kForward)->shortcuts().contains(QKeySequence("Alt+Right")));
    EXPECT_TRUE(window->FindItem(ui::kFindAgain)->shortcuts().contains(QKeySequence("F3")));
    EXPECT_TRUE(window->FindItem(ui::kFindPrevious)->shortcuts().contains(QKeySequence("Shift+F3")));
    EXPECT_TRUE(window->FindItem(ui::kShowHtml)->shortcuts().contains(QKeySequence("Ctrl+Shift+H")));

    QStringList menus;
    for (QAction* a : window->menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus.join(","), "File,Edit,Go,Bookmarks,View,Debug,Help");
    // Twelve encodings behind Auto Detect and a separator.
    EXPECT_EQ(window->EncodingMenu()->actions().size(), 14);
}

// The Debug menu's items: the message each sends, the trace bit it flips,
// its place in the menu and whether it is checked while the bit is set.
const struct DebugFlag {
    uint32 code;
    uint32 bit;
    int item;
    // False for ui::kNoTableBackground, whose item is checked while kTraceBackgrounds is clear,
    // the reverse of the other two.
    bool checkedWhenSet;
} kDebugFlags[] = {
    {ui::kForceTableBorders, kTraceTableBorders, 0, true},
    {ui::kExportFwt, kTraceExportFwt, 1, true},
    {ui::kNoTableBackground, kTraceBackgrounds, 2, false},
};

TEST_F(WindowTest, DebugItemsToggleProcessWideFlags)
{
    // Each flag is flipped twice, so it ends as it was found and the test does not depend on its
    // first state. For kNoTableBackground, a bit that goes from set to clear and back must take
    // the mark from unchecked to checked and back.
    for (auto& f : kDebugFlags) {
        SCOPED_TRACE(f.item);
        bool before = TraceOn(f.bit);
        Dispatch(f.code);
        EXPECT_NE(TraceOn(f.bit), before);
        EXPECT_EQ(window->DebugItem(f.item)->isChecked(), TraceOn(f.bit) == f.checkedWhenSet);
        Dispatch(f.code);
        EXPECT_EQ(TraceOn(f.bit), before);
        EXPECT_EQ(window->DebugItem(f.item)->isChecked(), TraceOn(f.bit) == f.checkedWhenSet);
    }
    // Print traces switches standard output on and off for the process.
    const bool printing = DiagOutEnabled();
    // This item has a switch of its own instead of a bit in the table. The fixture does not save
    // that switch, so the second dispatch is what puts it back for later tests.
    Dispatch(ui::kPrintTraces);
    EXPECT_NE(DiagOutEnabled(), printing);
    EXPECT_EQ(window->DebugItem(3)->isChecked(), DiagOutEnabled());
    Dispatch(ui::kPrintTraces);
    EXPECT_EQ(DiagOutEnabled(), printing);
    EXPECT_EQ(window->DebugItem(3)->isChecked(), printing);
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
    // trigger() leaves a message in the window's queue. Handling it here lets the marks and the
    // preference be checked without running the event loop.
    window->DispatchPending();
    int checked = 0;
    // A bool adds as 0 or 1, so the sum is the number of checked items. The separator adds
    // nothing.
    for (QAction* a : window->EncodingMenu()->actions())
        checked += a->isChecked();
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(greek->isChecked());
    // The preference and the page's source encoding share one numbering, in which this item is 6.
    // The display encoding is a separate enumeration, so it is compared with kGreek.
    EXPECT_EQ(Pref::Default.Encoding(), 6);
    EXPECT_EQ(window->PageView()->SourceEncoding(), 6u);
    EXPECT_EQ(window->PageView()->DisplayEncoding(), kGreek);
    // The second choice has to take the mark away from the first as well as set its own.
    western->trigger();
    window->DispatchPending();
    EXPECT_TRUE(western->isChecked());
    EXPECT_FALSE(greek->isChecked());
}

TEST_F(WindowTest, AnEncodingChosenForAPageHoldsUntilAnotherPageIsShown)
{
    // Both pages declare UTF-8.
    const char kHtml[] = "<meta charset=utf-8><p>caf\xC3\xA9</p>";
    std::string a = dir + "/a.html";
    std::string b = dir + "/b.html";
    WriteFile(a, kHtml);
    WriteFile(b, kHtml);
    // LastAdded() and sourcePrev walk the document from its end to its start, so each run is put
    // in front of the text gathered so far. Elements that are not text are passed over.
    auto text = [&] {
        std::string runs;
        for (const DocElem* e = window->PageView()->Formatter()->LastAdded(); e != nullptr; e = e->sourcePrev)
            if (auto* s = dynamic_cast<const StrDocElem*>(e))
                runs = s->text + runs;
        return runs;
    };
    ASSERT_TRUE(LoadAndWait("file://" + a));
    EXPECT_EQ(text(), "caf\xC3\xA9");
    QAction* western = nullptr;
    for (QAction* item : window->EncodingMenu()->actions())
        if (item->text() == "Western (ISO 8859-1)")
            western = item;
    ASSERT_NE(western, nullptr);
    western->trigger();
    window->DispatchPending();
    // The page is read again as Windows-1252, whatever it declares.
    ASSERT_TRUE(WaitFor([&] { return window->PageView()->Formatter()->EncodingSource() == DocEncoding::kChosen; }));
    // Read one by one as Windows-1252, the bytes C3 and A9 are the letters Ã and ©. In UTF-8 those
    // are C3 83 and C2 A9, the four bytes expected here.
    EXPECT_EQ(text(), "caf\xC3\x83\xC2\xA9");
    // The second page must be read by its own declaration: the choice made for the first one does
    // not carry over, although the preference still holds it.
    ASSERT_TRUE(LoadAndWait("file://" + b));
    EXPECT_EQ(text(), "caf\xC3\xA9");
    // Coming back to the first page does not bring the choice back either, so the encoding is once
    // more the one its meta element declares.
    ASSERT_TRUE(LoadAndWait("file://" + a));
    EXPECT_EQ(window->PageView()->Formatter()->EncodingSource(), DocEncoding::kMeta);
    EXPECT_EQ(text(), "caf\xC3\xA9");
}

TEST_F(WindowTest, BackAndForwardFollowTheHistory)
{
    EXPECT_FALSE(ButtonEnabled(ui::kBack));
    EXPECT_FALSE(ButtonEnabled(ui::kForward));
    std::string first = Page("first.html", "First");
    std::string second = Page("second.html", "Second");
    ASSERT_TRUE(LoadAndWait(first));
    ASSERT_TRUE(LoadAndWait(second));
    // The button and the menu item are two views of the same step, so both are checked and must
    // agree.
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
    // Gives a load that should not have started the chance to change the field before it is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->LocationField()->text().toStdString(), first);

    Dispatch(ui::kForward);
    ASSERT_TRUE(WaitFor([&] { return window->LocationField()->text().toStdString() == second; }));
    EXPECT_TRUE(ButtonEnabled(ui::kBack));
    EXPECT_FALSE(ButtonEnabled(ui::kForward));
}

TEST_F(WindowTest, FragmentsAreStepsThatKeepTheirPositions)
{
    std::string path = dir + "/long.html";
    // The sixty paragraphs above the anchor put it well over 300 pixels down. The sixty below it
    // leave enough page for the view to scroll there without being stopped by the end of the
    // document.
    WriteFile(path, "<html><body>" + Paragraphs("line", 60) + "<p><a name=\"mid\">middle</a></p>"
            + Paragraphs("more", 60) + "</body></html>");
    std::string url = "file://" + path;
    ASSERT_TRUE(LoadAndWait(url));
    HTMLView* view = window->PageView();
    view->Settle();
    EXPECT_EQ(view->ScrollY(), 0);
    // SetUrl resolves a relative reference against the page shown, so "#mid" becomes url + "#mid".
    // Text typed into the location field is read differently, as TypedLocationsAreAbsolute shows.
    window->SetUrl("#mid");   // a click on a link to it does the same
    ASSERT_TRUE(WaitFor([&] { return window->LocationField()->text().toStdString() == url + "#mid"; }));
    int mid = view->ScrollY();
    EXPECT_GT(mid, 300);
    EXPECT_TRUE(ButtonEnabled(ui::kBack)) << "the page before the fragment is a step back";

    Dispatch(ui::kBack);
    ASSERT_TRUE(WaitFor([&] { return window->LocationField()->text().toStdString() == url; }));
    // Both steps show the same file, so only the scroll position tells whether the right one was
    // taken. Back must return to the top, and Forward to the exact position the fragment had.
    EXPECT_EQ(view->ScrollY(), 0);
    Dispatch(ui::kForward);
    ASSERT_TRUE(WaitFor([&] { return window->LocationField()->text().toStdString() == url + "#mid"; }));
    EXPECT_EQ(view->ScrollY(), mid);
}

TEST_F(WindowTest, LocationFieldEnterTabEscapeAndThePopup)
{
    UrlText* field = window->LocationField();
    field->setText("");
    // Text set from code is not typing, so the choices are matched by an explicit call. The key
    // presses further down match without one.
    field->DisplayMatch(true);
    EXPECT_EQ(field->List()->Count(), 0) << "a fresh profile has no choices";
    EXPECT_FALSE(field->PopupVisible());

    std::string alpha = Page("alpha.html", "Alpha");
    std::string alphabet = Page("alphabet.html", "Alphabet");
    ASSERT_TRUE(LoadAndWait(alpha));
    ASSERT_TRUE(LoadAndWait(alphabet));
    // A third page whose name does not contain "alpha", so that the match below has something to
    // leave out.
    ASSERT_TRUE(LoadAndWait(Page("other.html", "Other")));
    field->setText("");
    field->setFocus();
    // The key code is 0 because the line edit inserts the event's text, whatever the code.
    for (QChar c : QString("alpha"))
        PressKey(field, 0, Qt::NoModifier, QString(c));
    EXPECT_EQ(field->text(), "alpha");
    ASSERT_NE(field->List(), nullptr);
    EXPECT_EQ(field->List()->Count(), 2) << "typing narrows the choices to the pages seen";
    EXPECT_TRUE(field->PopupVisible());

    // Counted before the key so that the check after it can show that Escape put no message into
    // the window's queue.
    int before = window->CountQueued();
    PressKey(field, Qt::Key_Escape);
    EXPECT_FALSE(field->PopupVisible());
    EXPECT_EQ(field->text(), "alpha") << "Escape with the pop-up only hides it";
    EXPECT_EQ(window->CountQueued(), before);

    // Tab takes the first choice, and alphabet.html was loaded after alpha.html. The cursor ends
    // behind the text with nothing selected, so further typing adds to the location instead of
    // replacing it.
    PressKey(field, Qt::Key_Tab);
    EXPECT_EQ(field->text().toStdString(), alphabet) << "the newest page first";
    EXPECT_EQ(field->cursorPosition(), field->text().size());
    EXPECT_FALSE(field->hasSelectedText());

    // Removes the last letter, which leaves the location ending in "alphabet.htm". Only one of the
    // pages seen still matches that.
    PressKey(field, Qt::Key_Backspace);
    EXPECT_EQ(field->List()->Count(), 1) << "deleting matches again";
    field->setText("alpha");
    field->DisplayMatch(true);
    // Two choices are listed, with indexes 0 and 1. Three presses of Down must stop at 1, and the
    // two presses of Up that follow must stop at 0.
    PressKey(field, Qt::Key_Down);
    PressKey(field, Qt::Key_Down);
    PressKey(field, Qt::Key_Down);
    EXPECT_EQ(field->List()->Selection(), 1) << "the selection stays within the choices";
    PressKey(field, Qt::Key_Up);
    PressKey(field, Qt::Key_Up);
    EXPECT_EQ(field->List()->Selection(), 0);
    // Moves to index 1, which is alpha.html: the newer alphabet.html comes first in the list.
    // Enter then has to take a choice that differs from the one Tab took.
    PressKey(field, Qt::Key_Down);

    // Counted again just before Enter, so that the difference of one belongs to this key alone.
    int queued = window->CountQueued();
    PressKey(field, Qt::Key_Return);
    EXPECT_EQ(field->text().toStdString(), alpha) << "Enter in the list takes the choice";
    EXPECT_FALSE(field->PopupVisible());
    EXPECT_EQ(field->selectedText(), field->text());
    EXPECT_EQ(window->CountQueued(), queued + 1) << "one 'EURL'";
    window->DispatchPending();
    // Waits on the page view because the location field has shown alpha since the choice was
    // taken. A wait on the field would end before the load does.
    EXPECT_TRUE(WaitFor([&] { return window->PageView()->ShownLocation() == alpha; }));

    field->setText("");
    field->DisplayMatch(true);
    // alpha.html has now been loaded twice and still counts once, so three pages give three
    // choices.
    EXPECT_EQ(field->List()->Count(), 3) << "an empty text matches every page seen";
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

    // A browser that records visits also offers the pages of earlier
    // sessions, after this one's.
    PrivateConfigRoot config("velnor-choices");
    // Stops here if there is no private folder, before a visit is written.
    ASSERT_FALSE(config.Path().empty());
    // Recording is off unless it is switched on. The first page was loaded before this line, so
    // its visit is recorded by hand below.
    VisitedPages::SetRecording(true);
    std::string earlier = "file://" + dir + "/remembered-before.html";
    ASSERT_TRUE(VisitedPages::Record(earlier.c_str(), "Earlier"));
    ASSERT_TRUE(VisitedPages::Record(first.c_str(), "Remembered"));
    field->DisplayMatch(true);
    // Switched off only after the match, since the choices of earlier sessions are offered by a
    // browser that records visits.
    VisitedPages::SetRecording(false);
    // The first page is known both from this session's history and from the recorded visits. It
    // must be merged into one choice, ahead of the page that only the recorded visits hold.
    ASSERT_EQ(field->List()->Count(), 2) << "each page once";
    EXPECT_EQ(field->List()->Choice(0), first);
    EXPECT_EQ(field->List()->Choice(1), earlier);
}

TEST_F(WindowTest, FailedLoadsShowAPageThatSaysWhy)
{
    std::string first = Page("kept.html", "Kept");
    ASSERT_TRUE(LoadAndWait(first));
    // The last row names a port on this machine, yet the expected reason is the offline setting
    // and not a refused connection: the setting has to be looked at before a connection is tried.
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
        // The status line is compared whole, with the URL and the reason, so the text left by the
        // row before cannot end the wait. The bar's present text is printed if the time runs out.
        ASSERT_TRUE(WaitFor([&] { return window->StatusBar()->Text() == line; })) << window->StatusBar()->Text();
        // A failed load has to end like a finished one: nothing is waited for and Stop is
        // disabled.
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
        // The message carries no text, so the window has to take the location from its field. That
        // is why the field is set first.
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
    // The href is relative, while the status bar and the load further down must name the full file
    // URL.
    WriteFile(path, "<html><body><a href=\"target.html\">a link at the top of the page</a></body></html>");
    std::string url = "file://" + path;
    ASSERT_TRUE(LoadAndWait(url));
    HTMLView* view = window->PageView();
    view->Settle();
    // The document starts past the page margin.
    const QPointF at(20 + HTMLView::kPageMargin, 6 + HTMLView::kPageMargin);
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    EXPECT_EQ(window->StatusBar()->Text(), "link to " + target) << "the absolute location";
    EXPECT_EQ(view->cursor().shape(), Qt::PointingHandCursor) << "a hand over the link";
    // Off the link, the bar no longer names it and the pointer is an arrow.
    const QPointF away(20 + HTMLView::kPageMargin, 200 + HTMLView::kPageMargin);
    QMouseEvent leave(QEvent::MouseMove, away, view->mapToGlobal(away), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &leave);
    EXPECT_STREQ(window->StatusBar()->Text(), "");
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor) << "the arrow elsewhere";
    // Brings the pointer back over the link, because the move before it left the link.
    QCoreApplication::sendEvent(view, &move);
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    // The press alone is enough to follow the link: no release is sent.
    QCoreApplication::sendEvent(view, &press);
    EXPECT_TRUE(WaitFor([&] { return window->LocationField()->text().toStdString() == target; }));
}

TEST_F(WindowTest, TheCursorOverALinkIsTheOneItsStylesGive)
{
    std::string path = dir + "/cursor.html";
    // With a body margin of 0 the text starts at the corner of the view, so the point below needs
    // no page margin added. The style asks for the help cursor, which in Qt is WhatsThisCursor, in
    // place of the usual hand.
    WriteFile(path, "<html><head><style>body { margin: 0 } a { cursor: help }</style></head>"
                    "<body><a href=\"target.html\">a link at the top of the page</a></body></html>");
    ASSERT_TRUE(LoadAndWait("file://" + path));
    HTMLView* view = window->PageView();
    view->Settle();
    const QPointF at(20, 6);
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    EXPECT_EQ(view->cursor().shape(), Qt::WhatsThisCursor);
}

TEST_F(WindowTest, ALinkTheBrowserDoesNotFetchGoesToTheDesktop)
{
    std::vector<std::string> opened;
    // Takes the place of the desktop: it notes the URL it is given and reports success. It refers
    // to the local vector, so it must not stay installed after the test.
    InstallDesktopOpener([&](const char* url) {
        opened.push_back(url);
        return true;
    });
    std::string path = dir + "/mail.html";
    // In an attribute &amp; stands for a plain ampersand, so the URL handed over must hold
    // subject=a&b.
    WriteFile(path, "<html><body><a href=\"mailto:someone@example.org?subject=a&amp;b\">write to us</a></body></html>");
    std::string url = "file://" + path;
    ASSERT_TRUE(LoadAndWait(url));
    HTMLView* view = window->PageView();
    view->Settle();
    const QPointF at(20 + HTMLView::kPageMargin, 6 + HTMLView::kPageMargin);
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    // Whatever the click writes to standard error is caught and thrown away, which keeps it out of
    // the test's own output.
    testing::internal::CaptureStderr();
    QCoreApplication::sendEvent(view, &press);
    testing::internal::GetCapturedStderr();
    // Takes the opener out again before the vector it refers to goes out of scope.
    InstallDesktopOpener(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"mailto:someone@example.org?subject=a&b"});
    EXPECT_STREQ(window->StatusBar()->Text(),
        "Opening mailto:someone@example.org?subject=a&b with the desktop (this browser does not fetch mailto: "
        "locations)");
    // Nothing is loaded: the page stays, with nothing pending.
    EXPECT_FALSE(view->IsWaiting());
    // The field still names the page with the link: handing a URL to the desktop is no step in the
    // browser.
    EXPECT_EQ(window->LocationField()->text().toStdString(), url);
    EXPECT_FALSE(view->ShowsFailure());
}

TEST_F(WindowTest, FullScreenTwiceRestoresTheFrame)
{
    QRect before = window->geometry();
    window->FullScreen();
    EXPECT_TRUE(window->IsFullScreen());
    // Lets the events of the first switch be handled before the second one, so that the window
    // really goes through full screen.
    QCoreApplication::processEvents();
    window->FullScreen();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->IsFullScreen());
    EXPECT_EQ(window->geometry(), before);
}

TEST_F(WindowTest, NewWindowsFollowThePreferenceAndFocusTheirLocationField)
{
    std::string shown = Page("shown.html", "Shown");
    std::string home = Page("home.html", "Home");
    ASSERT_TRUE(LoadAndWait(shown));
    // These preferences belong to the process, and the fixture does not save them, so the test
    // keeps their values and writes them back at its end.
    const std::string savedHome = Pref::Default.HomePage();
    const new_window_action savedAction = Pref::Default.NewWindowAction();
    Pref::Default.SetHomePage(home.c_str());
    const struct {
        new_window_action action;
        std::string shows;   // empty: nothing
    } kModes[] = {
        {kCloneWindow, shown},
        {kHomePage, home},
        {kBlankPage, ""},
    };
    for (const auto& mode : kModes) {
        SCOPED_TRACE(mode.action);
        Pref::Default.SetNewWindowAction(mode.action);
        Dispatch(ui::kNew);
        QPointer<VNWindow> other;
        // The new window is not handed back by the message, so it is looked for among the
        // top-level widgets. Each round deletes its own window, which leaves no more than one
        // besides the fixture's to be found.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* v = qobject_cast<VNWindow*>(w); v && v != window)
                other = v;
        ASSERT_NE(other, nullptr);
        // The fixture's window is asked for at (10, 30), so its successor is expected at (40, 60)
        // in the same size.
        EXPECT_EQ(other->geometry(), window->geometry().translated(30, 30));
        // focusWidget() names the child that has the focus within its own window, so the check
        // does not depend on which window the desktop has made active.
        EXPECT_EQ(other->focusWidget(), other->LocationField());
        if (mode.shows.empty()) {
            // Runs the pending events first, so that a load started by mistake would show up in
            // the checks that follow.
            QCoreApplication::processEvents();
            EXPECT_EQ(other->PageView()->PendingLocation(), nullptr);
            EXPECT_EQ(other->PageView()->Formatter(), nullptr) << "a blank window loads nothing";
        } else {
            EXPECT_TRUE(WaitFor([&] { return other->PageView()->ShownLocation() == mode.shows; }))
                << other->PageView()->ShownLocation();
            EXPECT_EQ(other->focusWidget(), other->LocationField()) << "the page loaded takes no focus";
        }
        // Without this, the next round could find this window instead of its own.
        delete other.data();
    }
    Pref::Default.SetHomePage(savedHome.c_str());
    Pref::Default.SetNewWindowAction(savedAction);
}

TEST_F(WindowTest, DroppedUrlsAndBookmarksLoad)
{
    BMessage url(ui::kDropMime);
    url.AddString("be:url", "http://www.example.org/dropped");
    window->MessageReceived(&url);
    // The field names the location as soon as the message has been handled, before the load has
    // ended. The pending load is then stopped, so that its failure page does not come up during
    // the steps that follow.
    EXPECT_EQ(window->LocationField()->text(), "http://www.example.org/dropped");
    ASSERT_NE(window->PageView()->PendingLocation(), nullptr);
    Dispatch(ui::kStop);

    std::string link = dir + "/bookmark.desktop";
    // A desktop entry of type Link is opened as the URL inside it, so the field must show that URL
    // and not the path of the dropped file.
    WriteFile(link, "[Desktop Entry]\nType=Link\nName=Ex\nURL=http://www.example.org/marked\n");
    entry_ref ref(link.c_str());
    BMessage file(ui::kDropMime);
    file.AddRef("refs", &ref);
    window->MessageReceived(&file);
    EXPECT_EQ(window->LocationField()->text(), "http://www.example.org/marked");
    Dispatch(ui::kStop);

    // Sends alerts to standard error, where the loop below can capture them and compare their
    // text.
    SetAlertsPrinted(true);
    // The third file starts with the ELF signature and holds bytes that are not text. Its literal
    // is split after \x7f, because a hex escape would otherwise take in the E as one more digit.
    const struct {
        const char* name;
        const char* content;
        bool opens;
    } kFiles[] = {
        {"page.html", "<html><body><p>dropped</p></body></html>", true},
        {"notes.txt", "plain text", true},
        {"blob.bin", "\x7f" "ELF\x02\x01\x01\x80\x90\xff", false},
    };
    for (auto& f : kFiles) {
        SCOPED_TRACE(f.name);
        std::string path = dir + "/" + f.name;
        WriteFile(path, f.content);
        entry_ref fileRef(path.c_str());
        BMessage dropped(ui::kDropMime);
        dropped.AddRef("refs", &fileRef);
        // Emptied before each drop, so that a file the browser refuses is seen to leave the field
        // alone.
        window->LocationField()->setText("");
        testing::internal::CaptureStderr();
        window->MessageReceived(&dropped);
        std::string err = testing::internal::GetCapturedStderr();
        if (f.opens) {
            EXPECT_EQ(window->LocationField()->text().toStdString(), "file://" + path) << "opens as if typed";
            // Waits for the load to end, so that the next file is dropped on an idle window.
            EXPECT_TRUE(WaitFor([&] { return !window->PageView()->IsWaiting(); }));
        } else {
            EXPECT_TRUE(window->LocationField()->text().isEmpty());
            EXPECT_NE(err.find(std::string("Velnor was unable to handle '") + f.name + "' (unknown type)"),
                std::string::npos) << err;
        }
    }
    // A FIFO is no file to read: dropping one must not wait for a writer.
    std::string fifo = dir + "/pipe";
    // Opening a FIFO for reading blocks until something opens it for writing, and here nothing
    // does. A window that tried would hang the test at the message below.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    entry_ref fifoRef(fifo.c_str());
    BMessage piped(ui::kDropMime);
    piped.AddRef("refs", &fifoRef);
    window->MessageReceived(&piped);
    EXPECT_TRUE(window->LocationField()->text().isEmpty());
    SetAlertsPrinted(false);
}

TEST_F(WindowTest, DropsAreTakenAsCopyOrLinkNeverMove)
{
    std::string page = Page("moved.html", "Moved");
    QMimeData data;
    data.setUrls({QUrl(QString::fromStdString(page))});
    // Whatever the source proposes, a move is never what is taken.
    const struct {
        Qt::DropActions possible;
        bool accepted;
        Qt::DropAction taken;
    } kCases[] = {
        {Qt::CopyAction | Qt::MoveAction, true, Qt::CopyAction},
        {Qt::MoveAction | Qt::LinkAction, true, Qt::LinkAction},
        {Qt::LinkAction, true, Qt::LinkAction},
        {Qt::MoveAction, false, Qt::IgnoreAction},
    };
    for (auto& c : kCases) {
        SCOPED_TRACE(int(c.possible));
        // The enter and the drop are both sent by hand, so the drop has to refuse a move on its
        // own account and cannot rely on the enter having done so.
        QDragEnterEvent enter(QPoint(100, 100), c.possible, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted);
        // The action is compared only for a drag that was accepted, so the last row's IgnoreAction
        // is never looked at.
        if (c.accepted) {
            EXPECT_EQ(enter.dropAction(), c.taken);
        }
        // An accepted drop is queued as one message and not handled within the event, so the
        // length of the queue shows whether it was taken.
        int queued = window->CountQueued();
        QDropEvent drop(QPointF(100, 100), c.possible, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        EXPECT_EQ(drop.isAccepted(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(drop.dropAction(), c.taken);
        }
        EXPECT_EQ(window->CountQueued(), queued + (c.accepted ? 1 : 0)) << "only a drop taken is handled";
        window->DispatchPending();
        // The load the drop started ends with a notice of the worker's;
        // it must not arrive while the next drop is counted.
        EXPECT_TRUE(WaitFor([&] { return !window->PageView()->IsWaiting() && window->CountQueued() == 0; }));
    }
    // The last row is refused, so the page named here comes from the drops before it.
    EXPECT_TRUE(WaitFor([&] { return window->LocationField()->text().toStdString() == page; }))
        << "the dropped page opens";
}

// The toolbar's Save and File > Save As ask where and how before writing:
// the page's bytes as received, or its text as laid out, a picture as
// itself; nothing when the dialog is cancelled.
TEST_F(WindowTest, SaveAsksWhereAndHowBeforeWriting)
{
    // The test does not make this folder, and yet the dialog is expected to open in it.
    std::string downloads = dir + "/downloads";
    // DownloadDirectory() can be null, which a std::string cannot be built from, so null is kept
    // as an empty text.
    std::string saved = Pref::Default.DownloadDirectory() ? Pref::Default.DownloadDirectory() : "";
    Pref::Default.SetDownloadDirectory(downloads.c_str());
    EXPECT_FALSE(ButtonEnabled(ui::kSave)) << "nothing to save before a page";
    const std::string page = Page("saved.html", "Saved");
    // Latin-1 bytes stay Latin-1 bytes.
    const std::string latin = "<html><body><p>caf\xE9</p></body></html>";
    WriteFile(dir + "/latin.html", latin);
    const std::string png = EncodePicture(QuadrantPicture(), "PNG");
    WriteFile(dir + "/dot.png", png);
    // Each row loads a page and answers the dialog with a filter and a file name. The name "page"
    // has no ending, so the text filter must add one and the file becomes page.txt. A row with an
    // empty filters list does not check which filters are offered.
    const struct {
        std::string page;
        uint32 code;
        const char* filter;   // null: the dialog is cancelled
        const char* file;
        std::string want;     // what the file holds
        std::vector<std::string> filters;   // those offered, when checked
    } kSaves[] = {
        {page, ui::kSave, "Web page, HTML only (*.html *.htm)", "page.html",
            "<html><head><title>Saved</title></head><body><p>Saved <a href=\"other.html\">link</a></p></body></html>",
            {"Web page, HTML only (*.html *.htm)", "Text (*.txt)"}},
        {page, ui::kSaveAs, "Text (*.txt)", "page", "Saved link\n", {}},
        {page, ui::kSave, nullptr, "cancelled.html", "", {}},
        {"file://" + dir + "/latin.html", ui::kSaveAs, "Web page, HTML only (*.html *.htm)", "latin.html", latin, {}},
        {"file://" + dir + "/dot.png", ui::kSave, "Picture (*.png)", "dot.png", png, {"Picture (*.png)"}},
    };
    for (const auto& c : kSaves) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(LoadAndWait(c.page));
        window->PageView()->Settle();
        EXPECT_TRUE(ButtonEnabled(ui::kSave));
        std::string path = downloads + "/" + c.file;
        std::string offered;
        QStringList filters;
        // Dispatch does not return while the modal dialog is open, so the answer has to be
        // arranged beforehand. The timer fires in the dialog's own event loop, and the locals it
        // refers to are still alive because Dispatch is waiting.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // A failed ASSERT here leaves only the lambda and not the test. The folder then stays
            // empty, and the check after Dispatch fails too.
            ASSERT_NE(dialog, nullptr);
            offered = dialog->directory().absolutePath().toStdString();
            filters = dialog->nameFilters();
            if (!c.filter) {
                // Cancelling comes after the folder and the filters have been noted, so those
                // checks hold for this row as well.
                dialog->reject();
                return;
            }
            dialog->selectNameFilter(c.filter);
            dialog->selectFile(QString::fromStdString(path));
            // QFileDialog declares accept() as protected, while in QDialog it is public. The cast
            // makes the call possible, and as the method is virtual, QFileDialog's own version
            // still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
        Dispatch(c.code);
        EXPECT_EQ(offered, downloads) << "the dialog opens in the download directory";
        // A filter beyond the end of the offered list is compared as an empty text, so a short
        // list fails the check instead of being read out of range.
        for (size_t i = 0; i < c.filters.size(); i++)
            EXPECT_EQ(i < size_t(filters.size()) ? filters[int(i)].toStdString() : "", c.filters[i]);
        // The condition covers both operands of &&: only a row that is not cancelled and has no
        // dot in its name gets ".txt" added.
        std::string written = c.filter && std::string(c.file).find('.') == std::string::npos ? path + ".txt" : path;
        // Read as binary, so that the picture and the Latin-1 page are compared byte for byte.
        std::ifstream in(written, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (c.filter) {
            EXPECT_EQ(bytes, c.want);
            EXPECT_EQ(std::string(window->StatusBar()->Text()), "Saved to " + written);
        } else {
            EXPECT_FALSE(in.is_open()) << "nothing is written without a file chosen";
        }
    }
    Pref::Default.SetDownloadDirectory(saved.c_str());
}

TEST_F(WindowTest, DesktopDropBecomesADropMessage)
{
    std::string page = Page("dropped.html", "Dropped");
    QMimeData data;
    // The local file comes first in the list, so the order of the URLs cannot be the reason why
    // the remote one wins.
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

TEST_F(WindowTest, DebugMarksFollowTheFlagsInEveryWindow)
{
    // Lives on the stack, so it is destroyed at the end of this test, before TearDown deletes the
    // fixture's window.
    VNWindow other(QRect(40, 60, 600, 400));
    // The item's parent is the menu that holds it. The menu is needed as the sender of the signal
    // below.
    QMenu* otherDebug = qobject_cast<QMenu*>(other.DebugItem(0)->parent());
    ASSERT_NE(otherDebug, nullptr);
    for (auto& f : kDebugFlags) {
        SCOPED_TRACE(f.item);
        Dispatch(f.code);   // changed in this window
        // A menu emits this when it is about to open. Sending it by hand brings the marks up to
        // date without putting a pop-up on the screen.
        Q_EMIT otherDebug->aboutToShow();
        EXPECT_EQ(other.DebugItem(f.item)->isChecked(), TraceOn(f.bit) == f.checkedWhenSet)
            << "the other window's menu shows the flag as it is";
        // Flipping the flag a second time, now from the other window, also leaves it as it was
        // before this round.
        bool before = TraceOn(f.bit);
        BMessage toggle(f.code);
        other.MessageReceived(&toggle);   // and back from there
        EXPECT_NE(TraceOn(f.bit), before) << "the click does what the mark promised";
        EXPECT_EQ(other.DebugItem(f.item)->isChecked(), TraceOn(f.bit) == f.checkedWhenSet);
    }
}

TEST_F(WindowTest, LocationFieldTakesTheWidthTheButtonsLeave)
{
    for (int width : {320, 1600}) {
        SCOPED_TRACE(width);
        window->resize(width, 400);
        // The toolbar gets its new width from events that follow the resize, so the positions are
        // read only after it has arrived.
        ASSERT_TRUE(WaitFor([&] { return window->ToolBar()->width() == width; }));
        ToolBarView* bar = window->ToolBar();
        QRect field = window->LocationField()->geometry();
        QRect back = bar->Button(ui::kBack)->geometry();
        QRect save = bar->Button(ui::kSave)->geometry();
        EXPECT_EQ(field.left(), 30);
        // QRect::right() is left + width - 1, the last pixel inside, so one more is taken off to
        // get the free pixels between the field and the button.
        EXPECT_EQ(back.left() - field.right() - 1, ToolBarView::kFieldGap) << "the field reaches the buttons";
        EXPECT_EQ(save.right(), width - 1 - ToolBarView::kRightMargin) << "every button shows";
        // The field starts at 30, and six buttons of 32 pixels take 192. In a bar of 320 pixels
        // that leaves 98, less the gap and the right margin, for the field.
        EXPECT_EQ(field.width(), width - 30 - ToolBarView::kFieldGap - 6 * 32 - ToolBarView::kRightMargin);
        ASSERT_NE(bar->Background(), nullptr);
        EXPECT_EQ(bar->Background()->width(), width) << "the background covers the whole bar";
    }
    // Asks for less than the toolbar needs, so the minimum widths have to stop the window from
    // shrinking that far.
    window->resize(100, 400);
    QCoreApplication::processEvents();
    EXPECT_GE(window->ToolBar()->width(), ToolBarView::kMinWidth) << "the window gets no narrower than its toolbar";
    EXPECT_GE(window->LocationField()->width(), ToolBarView::kMinFieldWidth);
}

TEST_F(WindowTest, StepsAreEnabledOnlyWhenTheyChangeWhatThisWindowShows)
{
    std::string first = Page("one.html", "One");
    std::string second = Page("two.html", "Two");
    std::string third = Page("three.html", "Three");
    ASSERT_TRUE(LoadAndWait(first));
    ASSERT_TRUE(LoadAndWait(second));

    VNWindow fresh(QRect(40, 60, 600, 400));
    fresh.show();
    // The history is shared by the windows and does have a step back. The new window's button must
    // be disabled all the same, so HasBack() alone cannot decide it.
    ASSERT_TRUE(History::history.HasBack());
    EXPECT_FALSE(fresh.ToolBar()->Button(ui::kBack)->IsEnabled()) << "a new window has shown no page";
    EXPECT_FALSE(fresh.FindItem(ui::kBack)->isEnabled());
    EXPECT_FALSE(fresh.ToolBar()->Button(ui::kForward)->IsEnabled());
    EXPECT_FALSE(fresh.FindItem(ui::kForward)->isEnabled());

    // This load goes into the shared history as its newest entry, which changes what the steps of
    // the fixture's window mean although that window did nothing.
    fresh.SetUrl(third.c_str());
    ASSERT_TRUE(WaitFor([&] { return fresh.LocationField()->text().toStdString() == third; }));
    EXPECT_TRUE(fresh.ToolBar()->Button(ui::kBack)->IsEnabled());
    // The history is now three, two, one: this window shows two, so its
    // step back passes over two and lands on one.
    EXPECT_TRUE(ButtonEnabled(ui::kBack));
    EXPECT_FALSE(ButtonEnabled(ui::kForward)) << "nothing newer than three";
    Dispatch(ui::kBack);
    ASSERT_TRUE(WaitFor([&] { return window->LocationField()->text().toStdString() == first; }));
    EXPECT_FALSE(ButtonEnabled(ui::kBack));
    EXPECT_TRUE(ButtonEnabled(ui::kForward));

    // The same page twice in a row: no step changes what is shown.
    History::history.Clear();
    ASSERT_TRUE(LoadAndWait(first));
    window->SetUrl(first.c_str());
    // Both loads put the same text into the location field, so it cannot show that the second one
    // has arrived. A step back in the history can, as it takes two entries.
    ASSERT_TRUE(WaitFor([&] { return History::history.HasBack(); }));
    // Handles what the load has left in the window's queue, so that the button and the menu item
    // are up to date when they are checked.
    window->DispatchPending();
    EXPECT_FALSE(ButtonEnabled(ui::kBack));
    EXPECT_FALSE(window->FindItem(ui::kBack)->isEnabled());
}

TEST_F(WindowTest, EscapeLeavesFullScreenAndOpenLocationSelectsTheField)
{
    QAction* escape = nullptr;
    // The action belongs to the window itself, so it is found by its key and not by a message
    // code.
    for (QAction* a : window->actions())
        if (a->shortcut() == QKeySequence(Qt::Key_Escape))
            escape = a;
    ASSERT_NE(escape, nullptr);
    EXPECT_FALSE(escape->isEnabled()) << "Escape is the page's outside full screen";
    window->FullScreen();
    EXPECT_TRUE(escape->isEnabled());
    escape->trigger();
    window->DispatchPending();
    EXPECT_FALSE(window->IsFullScreen());
    EXPECT_FALSE(escape->isEnabled());
    // A shown completion pop-up takes Escape first.
    ASSERT_TRUE(LoadAndWait(Page("seen.html", "Seen")));
    UrlText* field = window->LocationField();
    field->setText("");
    field->DisplayMatch(true);
    ASSERT_TRUE(field->PopupVisible());
    // Qt sends ShortcutOverride to the focused widget before it looks for a matching shortcut.
    // Accepting it makes the key arrive there as a plain key press, so the field can hide its
    // pop-up and the window's Escape action does not run.
    QKeyEvent claim(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &claim);
    EXPECT_TRUE(claim.isAccepted());
    field->HidePopup();

    // Opening a location must select the whole text, so that what is typed next replaces it.
    window->LocationField()->setText("http://www.example.org/typed");
    window->FindItem(ui::kOpenLocation)->trigger();
    window->DispatchPending();
    EXPECT_EQ(window->focusWidget(), window->LocationField());
    EXPECT_EQ(window->LocationField()->selectedText(), "http://www.example.org/typed");
}

namespace {

// The labels after a menu's first separator as the menu shows them when it
// opens ("-" for a separator).
QStringList Entries(QMenu* menu)
{
    // Emits the signal that makes the menu fill itself, as opening it would.
    Q_EMIT menu->aboutToShow();
    // Entries that a refill has given to deleteLater() are destroyed here, so that the loop does
    // not list them beside the new ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList labels;
    // The fixed items in front of the first separator are passed over, and that separator is not
    // listed itself. A menu without a separator gives an empty list.
    bool after = false;
    for (QAction* a : menu->actions()) {
        if (after)
            labels << (a->isSeparator() ? QString("-") : a->text());
        else if (a->isSeparator())
            after = true;
    }
    return labels;
}

// Sets the access and the modification time to the same whole second. Visits are aged by the time
// of their file, so this is how a test makes one old. A failed ASSERT returns from this helper
// only, and the caller goes on.
void SetModified(const std::string& path, time_t when)
{
    timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}   // namespace

TEST_F(WindowTest, VisitedPagesFillTheGoMenuNewestFirst)
{
    // Moves the configuration folder for as long as this object lives, so that the visits are
    // written below a temporary one.
    PrivateConfigRoot config("velnor-visits");
    ASSERT_FALSE(config.Path().empty());
    VisitedPages::SetRecording(true);
    // This window loads nothing itself, so entries in its Go menu can only come from the folder of
    // visits.
    VNWindow other(QRect(40, 60, 600, 400));
    EXPECT_TRUE(Entries(other.GoMenu()).isEmpty());
    // Pages without a title: the URL names the entry.
    std::vector<std::string> urls;
    for (const char* name : {"first.html", "second.html", "third.html"}) {
        WriteFile(dir + "/" + name, "<p>visited</p>");
        urls.push_back("file://" + dir + "/" + name);
        ASSERT_TRUE(LoadAndWait(urls.back()));
    }
    std::string folder = VisitedPages::Folder();
    EXPECT_EQ(folder, config.Path() + "/Velnor/History");
    std::vector<BookmarkEntry> files = ReadBookmarkFolder(folder.c_str());
    ASSERT_EQ(files.size(), 3u);
    // Turns positions in urls into the text expected from the menu: {2, 1, 0} stands for the
    // third, the second and the first page, newest first.
    auto labels = [&](std::initializer_list<int> order) {
        QStringList l;
        for (int i : order)
            l << QString::fromStdString(urls[size_t(i)]);
        return l.join(",");
    };
    EXPECT_EQ(Entries(other.GoMenu()).join(","), labels({2, 1, 0})) << "every window reads the folder anew";

    // A page seen again keeps its one file and comes first.
    ASSERT_TRUE(LoadAndWait(urls[0]));
    EXPECT_EQ(ReadBookmarkFolder(folder.c_str()).size(), 3u);
    EXPECT_EQ(Entries(window->GoMenu()).join(","), labels({0, 2, 1}));

    // Visits older than the days kept go at start.
    time_t now = std::time(nullptr);
    // The two other pages are dated three days back, which is past the two days kept. The first
    // one keeps the time of the visit just made.
    for (const BookmarkEntry& e : ReadBookmarkFolder(folder.c_str()))
        if (e.url != urls[0])
            SetModified(e.path, now - 3 * 24 * 60 * 60);
    WriteFile(folder + "/notes", "not a bookmark: never removed");
    // The result is the number of files removed: two of the three visits.
    EXPECT_EQ(VisitedPages::Prune(2, now), 2);
    EXPECT_EQ(Entries(window->GoMenu()).join(","), labels({0}));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(folder + "/notes")));
    // Recording stays on for the process until it is switched off, and the fixture does not do
    // that.
    VisitedPages::SetRecording(false);
}

TEST(VisitedPagesTest, KeepsTheNewestFiftyNamedByTheirTitles)
{
    PrivateConfigRoot config("velnor-visits-cap");
    ASSERT_FALSE(config.Path().empty());
    EXPECT_FALSE(VisitedPages::Record("http://www.example.org/", "Off")) << "nothing is recorded until asked";
    VisitedPages::SetRecording(true);
    time_t now = std::time(nullptr);
    // Written in one loop, the files would have nearly the same time, so each is dated by hand:
    // page 0 lies 52 minutes back and page 51 one minute. With 50 kept, page 0 has to give way to
    // the 51st visit and page 1 to the 52nd.
    for (int i = 0; i < 52; i++) {
        std::string url = "http://www.example.org/" + std::to_string(i);
        ASSERT_TRUE(VisitedPages::Record(url.c_str(), ("Page " + std::to_string(i)).c_str()));
        // A visit a minute, the first 52 minutes ago.
        SetModified(VisitedPages::Folder() + "/Page " + std::to_string(i), now - (52 - i) * 60);
    }
    VisitedPages::SetRecording(false);
    std::vector<BookmarkEntry> left = ReadBookmarkFolder(VisitedPages::Folder().c_str());
    ASSERT_EQ(left.size(), VisitedPages::kMaxEntries);
    for (const BookmarkEntry& e : left)
        EXPECT_TRUE(e.title != "Page 0" && e.title != "Page 1") << "the oldest went";
    // The oldest visit left is page 2, only 50 minutes old.
    EXPECT_EQ(VisitedPages::Prune(1, now), 0) << "none is a day old";
}

TEST_F(WindowTest, AddToBookmarksWritesTheCurrentPage)
{
    PrivateConfigRoot config("velnor-bookmarks");
    ASSERT_FALSE(config.Path().empty());
    std::string folder = config.Path() + "/Velnor/Bookmarks";
    EXPECT_FALSE(window->FindItem(ui::kAddBookmark)->isEnabled()) << "no page to bookmark yet";
    ASSERT_TRUE(LoadAndWait(Page("kept.html", "Kept / Page")));
    EXPECT_TRUE(window->FindItem(ui::kAddBookmark)->isEnabled());
    window->PageView()->GetDocument().title = "Kept / Page";   // as the title element sets it
    // mkdir() makes one level only, so the folder above this one has to exist already.
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((folder + "/Archive").c_str(), 0755), 0);
    // WriteBookmark returns the path it wrote, or an empty string if it failed.
    ASSERT_FALSE(WriteBookmark(folder.c_str(), "zebra", "http://z.example/").empty());
    ASSERT_FALSE(WriteBookmark(folder.c_str(), "Alpha", "http://a.example/").empty());

    Dispatch(ui::kAddBookmark);
    // The slash of the title cannot stand in a file name and becomes a dash there. The title read
    // back from the bookmark keeps its slash.
    std::string path = folder + "/Kept - Page";
    std::string url;
    std::string title;
    ASSERT_TRUE(ReadBookmark(path.c_str(), &url, &title)) << window->StatusBar()->Text();
    EXPECT_EQ(url, "file://" + dir + "/kept.html");
    EXPECT_EQ(title, "Kept / Page");
    char type[256];
    ASSERT_EQ(get_mime_type(path.c_str(), type, sizeof type), B_OK);
    EXPECT_STREQ(type, "application/x-vnd.Be-bookmark");
    EXPECT_STREQ(window->StatusBar()->Text(), "Added to Bookmarks: Kept - Page");
    EXPECT_EQ(Entries(window->BookmarksMenu()).join(","), "Alpha,Kept / Page,zebra,-,Archive")
        << "by title, folders after the files";
    Dispatch(ui::kAddBookmark);
    // The folder Archive is an entry too: with zebra, Alpha and the page just added it makes four,
    // and adding the page again must not make it five.
    EXPECT_EQ(ReadBookmarkFolder(folder.c_str()).size(), 4u) << "the same page again is the same bookmark";
}

TEST(BookmarkFileTest, NamesAreSafeFileNames)
{
    // Slashes become dashes, so a title cannot lead out of the folder. A run of blanks and control
    // bytes shrinks to one space and goes away at the end of the name. A leading dot becomes an
    // underscore, so ".." turns into "_.". An empty title falls back to the URL, and with neither
    // the name is Untitled.
    const struct {
        const char* title;
        const char* url;
        std::string name;
    } kCases[] = {
        {"Plain title", "http://x/", "Plain title"},
        {"a/b/../c", "http://x/", "a-b-..-c"},
        {"\x01tab\there\r\nand  spaces ", "http://x/", "tab here and spaces"},
        {"..", "http://x/", "_."},
        {".hidden", "http://x/", "_hidden"},
        {"", "http://www.example.org/a/b", "http:--www.example.org-a-b"},
        {"\x1f", "", "Untitled"},
    };
    for (auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BookmarkFileName(c.title, c.url), c.name);
    }
    // 120 letters of two bytes make 240 bytes. A limit counted in bytes could fall inside a
    // letter, which an odd length would show.
    std::string accents;
    for (int i = 0; i < 120; i++)
        accents += "\xc3\xa9";   // é, two bytes each
    std::string cut = BookmarkFileName(accents.c_str(), "http://x/");
    EXPECT_LE(cut.size(), kMaxBookmarkName);
    EXPECT_EQ(cut.size() % 2, 0u) << "never half a character";
    // Decoding replaces a broken UTF-8 sequence with another character, so the bytes come back
    // unchanged only if the name was cut between letters.
    EXPECT_TRUE(QString::fromUtf8(cut.c_str()).toUtf8() == QByteArray(cut.c_str()));
}

TEST(BookmarkFileTest, UnrelatedFilesAreNeverOverwritten)
{
    std::string dir = MakeTempDir("velnor-bookmark-files");
    ScopedRemove cleanup{dir};
    WriteFile(dir + "/Page", "someone's notes");
    // The existing file is not a bookmark, so the name is taken and the next free number is used.
    std::string first = WriteBookmark(dir.c_str(), "Page", "http://a.example/");
    EXPECT_EQ(first, dir + "/Page 2");
    EXPECT_EQ(ReadTestFile(dir + "/Page"), "someone's notes");
    // The name Page belongs to the notes and Page 2 to a bookmark of another URL, so this one gets
    // 3.
    EXPECT_EQ(WriteBookmark(dir.c_str(), "Page", "http://b.example/"), dir + "/Page 3") << "another page, another file";
    // The URL and not the title decides whether a bookmark is the same one: Page 2 is found again
    // although Page 3 exists by now.
    EXPECT_EQ(WriteBookmark(dir.c_str(), "Page", "http://a.example/"), first) << "the same page, the same file";
    // The link leads to the notes. Writing to its name would change the file behind it, so the
    // link must count as a name already taken.
    ASSERT_EQ(symlink((dir + "/Page").c_str(), (dir + "/Linked").c_str()), 0);
    EXPECT_EQ(WriteBookmark(dir.c_str(), "Linked", "http://c.example/"), dir + "/Linked 2");
    EXPECT_EQ(ReadTestFile(dir + "/Page"), "someone's notes") << "a link is not written through";
    EXPECT_TRUE(WriteBookmark(dir.c_str(), "Bad", "http://x/\nInjected=1").empty()) << "a URL with control bytes";

    // A URL longer than the attribute reads back whole from the content.
    std::string longUrl = "http://www.example.org/" + std::string(400, 'x');
    std::string path = WriteBookmark(dir.c_str(), "Long", longUrl.c_str());
    std::string url;
    std::string title;
    ASSERT_TRUE(ReadBookmark(path.c_str(), &url, &title));
    EXPECT_EQ(url, longUrl);
    EXPECT_EQ(title, "Long");
}

TEST(BookmarkMenuTest, ItemsThenSeparatorThenSubfolders)
{
    std::string dir = MakeTempDir("velnor-bookmarks");
    ASSERT_FALSE(dir.empty());
    WriteFile(dir + "/one.desktop", "[Desktop Entry]\nType=Link\nName=One\nURL=http://one.example/\n");
    WriteFile(dir + "/two", "x");
    BNode two((dir + "/two").c_str());
    // The lengths count the closing zero byte: 19 + 1 for the URL and 3 + 1 for the title. A
    // result that is not positive means that the attribute could not be stored, and the file is
    // then no bookmark.
    bool attrs = two.WriteAttr("META:url", B_STRING_TYPE, 0, "http://two.example/", 20) > 0
        && two.WriteAttr("META:title", B_STRING_TYPE, 0, "Two", 4) > 0;
    // Neither this file nor the application entry below names a location, so they must not be
    // among the entries added.
    WriteFile(dir + "/junk.txt", "not a bookmark");
    WriteFile(dir + "/app.desktop", "[Desktop Entry]\nType=Application\nName=App\nExec=true\n");
    ASSERT_EQ(mkdir((dir + "/Sub").c_str(), 0755), 0);
    WriteFile(dir + "/Sub/three.desktop", "[Desktop Entry]\nType=Link\nName=Three\nURL=http://three.example/\n");

    QMenu menu;
    std::vector<std::string> added;
    // The callback gets the menu that an entry belongs to, which for the entry in Sub is the
    // submenu. It has to add to that one and not to the outer menu.
    BuildBookmarkMenu(&menu, dir.c_str(), [&](QMenu* m, const char* title, const char* url) {
        added.push_back(std::string(title) + "=" + url);
        m->addAction(QString::fromUtf8(title));
    });
    size_t expected = attrs ? 3u : 2u;
    ASSERT_EQ(added.size(), expected);
    // The entry Three lies in the submenu, so the top level has one bookmark fewer than were
    // added, plus the separator and Sub: 3 - 1 + 2 = 4, or 3 without attributes.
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
    // A folder that does not exist must leave the menu empty, without even a separator.
    BuildBookmarkMenu(&none, (dir + "/no-such-folder").c_str(), [](QMenu*, const char*, const char*) {});
    EXPECT_TRUE(none.actions().isEmpty());
}

// Threaded, but named to stay out of the ThreadSanitizer run for now: Qt's
// uninstrumented Gui library reports races of its own there (it passes
// once libQt6Gui.so and libQt6Widgets.so are suppressed like libQt6Core.so).
TEST(WindowThreadTest, SetUrlFromAnotherThreadIsPosted)
{
    // This test does not use the fixture, so it sets the shared state and puts it back by itself.
    Pref::Default.SetOnline(false);
    History::history.Clear();
    std::string dir = MakeTempDir("velnor-thread");
    std::string path = dir + "/threaded.html";
    WriteFile(path, "<p>loaded from another thread</p>");
    std::string url = "file://" + path;
    auto* window = new VNWindow(QRect(10, 30, 600, 400));
    window->show();
    // Widgets may be touched only on the main thread, so a call from here has to leave the load to
    // that thread.
    std::thread other([&] { window->SetUrl(url.c_str()); });
    // No event is run on the main thread while it waits here, so SetUrl must return without
    // waiting for an answer, or both threads would stand still. The load itself starts in the wait
    // below.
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
    // The title holds two control bytes, each in front of a space, and the expected title keeps
    // the spaces alone.
    WriteFile(path, "<html><head><title>A\x01 page\x1b title</title><link rel=\"shortcut icon\" href=\"icon.png\">"
                    "<link rel=\"next\" href=\"two.html\"></head><body><p>text</p></body></html>");
    ASSERT_TRUE(LoadAndWait("file://" + path));
    EXPECT_EQ(window->windowTitle().toStdString(), "A page title") << "no control bytes and no trailing blank";
    ASSERT_NE(window->LinkBar(), nullptr);
    // Each entry of the layout pairs a position with a label. The head has two links, but the icon
    // is no place to go to, so only "next" is listed.
    auto shown = window->LinkBar()->Layout();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second.toStdString(), "next");
    // The icon arrives, is decoded and shown in the toolbar, fitted to 16 x 16.
    ASSERT_TRUE(WaitFor([&] { return window->ToolBar()->DocumentIcon() != nullptr; }));
    const QImage* icon = window->ToolBar()->DocumentIcon();
    EXPECT_EQ(icon->size(), QSize(16, 16));
    // The mask drops the alpha byte and leaves the green of the picture. A pixel in the middle is
    // not touched by the edges of the scaling.
    EXPECT_EQ(icon->pixel(8, 8) & 0xFFFFFF, 0x00FF00u);
    // The next page has none: the toolbar lets go of it.
    ASSERT_TRUE(LoadAndWait(Page("plain.html", "Plain")));
    EXPECT_EQ(window->ToolBar()->DocumentIcon(), nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), "Plain");
}

TEST_F(WindowTest, PreferencesOpenOnTheFontsOfThePageShownAboveTheWindow)
{
    // The three pages hold the same bytes in their text and differ only in the charset they
    // declare, so that alone must decide which fonts the window opens on.
    const struct {
        const char* charset;
        const char* encoding;
    } kPages[] = {
        {"windows-1251", "Cyrillic"},
        {"iso-8859-7", "Greek"},
        {"iso-8859-1", "Western"},
    };
    for (const auto& page : kPages) {
        SCOPED_TRACE(page.charset);
        std::string path = dir + "/" + page.charset + ".html";
        WriteFile(path, std::string("<html><head><meta charset=\"") + page.charset
                + "\"></head><body><p>\xe0\xe1\xe2</p></body></html>");
        ASSERT_TRUE(LoadAndWait("file://" + path));
        Dispatch(ui::kPreferences);
        QPointer<PrefWindow> prefs;
        // Nothing hands the preferences window back, so it is looked for among the top-level
        // widgets, leaving out one that has already been finished.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<PrefWindow*>(w); p && !p->IsFinished())
                prefs = p;
        ASSERT_NE(prefs, nullptr);
        auto* encoding = prefs->findChild<QComboBox*>("for_encoding");
        ASSERT_NE(encoding, nullptr);
        EXPECT_EQ(encoding->currentText().toStdString(), page.encoding);
        // windowHandle() is null until a widget has a native window, and the transient parent is a
        // property of that native window.
        ASSERT_NE(prefs->windowHandle(), nullptr);
        EXPECT_EQ(prefs->windowHandle()->transientParent(), window->windowHandle()) << "kept above its window";
        // Deleted in each round, so that the next page's window is built anew and opens on its own
        // encoding.
        delete prefs.data();
    }
}

TEST_F(WindowTest, HeadingsKeepTheirRatiosToTheBaseSize)
{
    int saved[kDisplayEncodings];
    // The base size is kept for each display encoding. Setting them all means that the test need
    // not know which one the page uses.
    for (int e = 0; e < kDisplayEncodings; e++) {
        saved[e] = Pref::Default.FontSize(display_encoding(e));
        Pref::Default.SetFontSize(display_encoding(e), 24);
    }
    std::string path = dir + "/headings.html";
    WriteFile(path, "<h1>one</h1><h2>two</h2><h3>three</h3><h4>four</h4><h5>five</h5><h6>six</h6><p>text</p>");
    ASSERT_TRUE(LoadAndWait("file://" + path));
    HTMLView* view = window->PageView();
    view->Settle();
    // At a 24-pixel base: twice the sizes of the 12-pixel default.
    const struct {
        const char* word;
        int pixels;
        bool bold;
    } kRuns[] = {
        {"one", 48, true}, {"two", 36, true}, {"three", 28, true}, {"four", 24, true}, {"five", 22, true},
        {"six", 20, true}, {"text", 24, false},
    };
    for (const auto& r : kRuns) {
        SCOPED_TRACE(r.word);
        const StrDocElem* run = nullptr;
        // Finds the run by its text, which works because each word stands in the page once.
        for (const DocElem* e = view->Formatter()->LastAdded(); e != nullptr; e = e->sourcePrev)
            if (auto* s = dynamic_cast<const StrDocElem*>(e); s && std::strcmp(s->text, r.word) == 0)
                run = s;
        ASSERT_NE(run, nullptr);
        // Builds the font the view is expected to use. The family, the style hint, the size and
        // the weight all affect the measures, so a change to the view's choice of font has to be
        // made here too.
        QFont font(HTMLView::HostFamily(Pref::Default.FontFamily(view->DisplayEncoding())));
        font.setStyleHint(QFont::Serif);
        font.setPixelSize(r.pixels);
        font.setBold(r.bold);
        QFontMetrics metrics(font);
        int w = 0;
        int h = 0;
        view->StringDim(r.word, run->style, &w, &h);
        EXPECT_EQ(w, metrics.horizontalAdvance(QString::fromUtf8(r.word)));
        // The height of a run includes the leading, which QFontMetrics::height() would leave out.
        EXPECT_EQ(h, metrics.ascent() + metrics.descent() + metrics.leading());
    }
    // The fixture does not save font sizes, so they are put back here.
    for (int e = 0; e < kDisplayEncodings; e++)
        Pref::Default.SetFontSize(display_encoding(e), saved[e]);
}

TEST_F(WindowTest, HorizontalBarOnlyForAPageWiderThanTheView)
{
    QScrollBar* bar = window->PageView()->ScrollView()->HorizontalBar();
    // Text in a pre element is not wrapped, so 400 letters in a row are wider than the 600-pixel
    // window. The third page shows that the bar goes away again after a wide one.
    const struct {
        const char* name;
        std::string body;
        bool wide;
    } kPages[] = {
        {"narrow.html", "<p>a few words</p>", false},
        {"wide.html", "<pre>" + std::string(400, 'x') + "</pre>", true},
        {"narrow-again.html", "<p>fits</p>", false},
    };
    for (const auto& page : kPages) {
        SCOPED_TRACE(page.name);
        WriteFile(dir + "/" + page.name, std::string("<html><body>") + page.body + "</body></html>");
        ASSERT_TRUE(LoadAndWait("file://" + dir + "/" + page.name));
        window->PageView()->Settle();
        // isVisibleTo() asks whether the bar would show if the window did, so the answer comes
        // from the bar and the widgets between them alone.
        EXPECT_EQ(bar->isVisibleTo(window), page.wide);
    }
}

TEST_F(WindowTest, LinkBarEntriesAreButtonsThatFollowTheirLinks)
{
    std::string next = Page("next.html", "Next");
    std::string previous = Page("previous.html", "Previous");
    std::string path = dir + "/chapter.html";
    // The first link has no href and is listed without a target. The second is recognised as next
    // although its rel holds another word, and the third has "Prev" with a capital letter.
    WriteFile(path, "<html><head><link rel=contents><link rel=\"next nofollow\" href=\"next.html\">"
                    "<link rel=Prev href=\"previous.html\"></head><body><p>chapter</p></body></html>");
    ASSERT_TRUE(LoadAndWait("file://" + path));
    LinkBarView* bar = window->LinkBar();
    auto shown = bar->Layout();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(window->FindItem(ui::kNextPage)->isEnabled());
    EXPECT_TRUE(window->FindItem(ui::kPreviousPage)->isEnabled());

    // Sends a press and a release at half the height of the bar, since an entry acts as a button,
    // and then handles the message the click has queued.
    auto click = [&](int x) {
        const QPointF at(x, bar->height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
            Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
            Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &release);
        window->DispatchPending();
    };
    // The first part of an entry is its left edge, so 2 pixels more lie inside it.
    click(shown[0].first + 2);   // "contents" has no target
    EXPECT_EQ(window->PageView()->PendingLocation(), nullptr);
    click(shown[1].first + 2);
    // The window has taken in the page once its location field names it.
    EXPECT_TRUE(WaitFor([&] { return window->LocationField()->text().toStdString() == next; }));
    EXPECT_FALSE(window->FindItem(ui::kNextPage)->isEnabled()) << "the next page names no next one";

    // Alt+PageUp and Alt+PageDown step along the pages' own links.
    ASSERT_TRUE(LoadAndWait("file://" + path));
    window->FindItem(ui::kPreviousPage)->trigger();
    window->DispatchPending();
    EXPECT_TRUE(WaitFor([&] { return window->LocationField()->text().toStdString() == previous; }));
}
