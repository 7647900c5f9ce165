// The preferences dialog driven through its real controls, by object name:
// initial states, the working copy, OK and its settings file, Cancel.
#include "Platform/Core/QtLooper.h"
#include "Prefs/Model/Pref.h"
#include "Prefs/Window/FontFamilies.h"
#include "Prefs/Window/PrefCodes.h"
#include "Prefs/Window/PrefWindow.h"
#include "tests/Prefs/Window/PrefWindowTestSupport.h"
#include "tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A window of the application that counts the 'FoCh' notices it gets.
class NoticeWindow : public QWidget, public BQtLooper {
public:
    // The looper starts with the window and stops in the destructor, so a test that declares one
    // as a local variable has no start or stop call to make.
    NoticeWindow() : BQtLooper("notice window") { Run(); }
    ~NoticeWindow() override { Quit(); }
    void MessageReceived(BMessage* message) override
    {
        // Other messages are dropped without being counted, so a test can compare the count with
        // the exact number of dialogs it has closed.
        if (message->what == prefs::kFontsChanged)
            notices++;
    }
    // Atomic because the looper's message handling adds to it while the test reads it with load();
    // the count holds whichever thread delivers the message.
    std::atomic<int> notices{0};
};

// Pref::Default is one object shared by the whole process and the tests write to it freely. The
// fixture therefore copies it before each test and puts it back afterwards, and gives each test a
// configuration directory of its own.
class PrefWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Comes before any window is opened: pressing OK writes the settings file and a newly
        // constructed Pref reads it, and both have to meet in this directory.
        root = std::make_unique<PrivateConfigRoot>("velnor-prefwindow");
        // A fatal failure in SetUp keeps googletest from running the test body, so no test goes on
        // without its directory.
        ASSERT_FALSE(root->Path().empty());
        saved = std::make_unique<Pref>(Pref::Default);
    }
    void TearDown() override
    {
        // Two steps clear all windows: this loop deletes those not yet finished, and
        // DeleteClosed() those that were closed and wait for their deferred deletion.
        // OpenPrefWindows() returns a finished list, so deleting inside the loop does not disturb
        // it.
        for (PrefWindow* w : OpenPrefWindows())
            delete w;
        DeleteClosed();
        // Restored once the windows are gone, so that no dialog is left that could still assign
        // its copy to Pref::Default.
        Pref::Default = *saved;
        // The directory goes last, when nothing remains that could save into it.
        root.reset();
    }
    // The window lives on the heap because closing it makes it ask for its own deletion. A test
    // may leave it open, and TearDown then deletes it.
    static PrefWindow* Open(std::function<void()> clearCache = {})
    {
        auto* w = new PrefWindow(std::move(clearCache));
        w->show();
        // Qt gives keyboard focus within the active window, and a test may have opened another
        // window just before this one.
        QApplication::setActiveWindow(w);
        return w;
    }
    // The click takes effect before the call returns, so the next line can check it. It does not
    // move the focus, which means that a field still being typed in has not been left when OK
    // acts.
    static void Press(QWidget* dialog, const char* button) { ControlOf<QPushButton>(dialog, button)->click(); }

    std::unique_ptr<PrivateConfigRoot> root;
    std::unique_ptr<Pref> saved;
};

}   // namespace

// Gives the preferences recognizable values, opens the dialog, and compares the controls with
// tables of expected texts, marked items and check states. Preferences that are not set here are
// expected at their usual values.
TEST_F(PrefWindowTest, EveryTabStartsFromThePreferences)
{
    const QStringList families = QFontDatabase::families();
    // Two families are needed so that the proportional and the fixed font differ; with one family,
    // menus that had swapped their values would still pass.
    ASSERT_GE(families.size(), 2);
    const std::string f0 = families[0].toStdString();
    const std::string f1 = families[1].toStdString();
    // A reference, so the setters below change the shared object itself. They run before Open()
    // because the window edits a copy of it.
    Pref& p = Pref::Default;
    p.SetHomePage("http://home.example/");
    p.SetSearchPage("http://search.example/?q=");
    p.SetDownloadDirectory("/tmp/downloads/");
    p.SetNewWindowAction(kBlankPage);
    p.SetCookieAction(kCookieAsk);
    p.SetLaunchDownloaded(false);
    p.SetDaysInGo(7);
    p.SetFontFamily(kCentralEuropean, f0.c_str());
    // The four sizes 14, 10, 18 and 7 all differ, so a menu that showed its neighbour's value
    // would mark a wrong item.
    p.SetFontSize(kCentralEuropean, 14);
    p.SetFontMinSize(kCentralEuropean, 10);
    p.SetFixedFontFamily(kCentralEuropean, f1.c_str());
    p.SetFixedFontSize(kCentralEuropean, 18);
    p.SetFixedFontMinSize(kCentralEuropean, 7);
    // If the tab read Western instead of Central European, prop_font_size would mark 24 and not
    // 14.
    p.SetFontSize(kWestern, 24);   // not the encoding the tab opens on
    p.SetShowImages(false);
    p.SetUnderlineLinks(false);
    p.SetFlickerFree(false);
    p.SetEnableProxies(false);
    p.SetHttpProxyName("proxy.example");
    p.SetHttpProxyPort(0);
    p.SetFtpProxyName("ftp.example");
    p.SetFtpProxyPort(2121);
    p.SetMaxConnections(5);
    p.SetCacheLocation("/tmp/velnor-cache/");
    p.SetRefreshCache(kRefreshNever);
    p.SetCacheSize(25);
    p.SetUnsecureFormWarning(kFormWarnMultiLine);
    p.SetWarnEnterSecureSite(false);

    PrefWindow* w = Open();
    // As the window of a page in Central European opens it.
    w->ShowDisplayEncoding(kCentralEuropean);
    EXPECT_EQ(w->windowTitle(), "Preferences");
    auto* tabs = ControlOf<QTabWidget>(w, "tab_view");
    // ControlOf reports a missing control but still returns null, so the ASSERT is what stops the
    // test before the pointer is used. The same pair appears in the loops below.
    ASSERT_NE(tabs, nullptr);
    QStringList labels;
    // The labels are gathered into one list so that a single comparison covers their number, their
    // order and their text.
    for (int i = 0; i < tabs->count(); i++)
        labels << tabs->tabText(i);
    EXPECT_EQ(labels, QStringList({"General", "Display", "Connections", "Cache", "Security"}));

    const struct {
        const char* name;
        const char* text;
    } kTexts[] = {
        {"home_page", "http://home.example/"}, {"search_page", "http://search.example/?q="},
        {"download_directory", "/tmp/downloads/"}, {"days_in_go", "7"},
        {"http_proxy_name", "proxy.example"}, {"http_proxy_port", ""},   // a port below 1 shows nothing
        {"ftp_proxy_name", "ftp.example"}, {"ftp_proxy_port", "2121"}, {"max_connections", "5"},
        {"cache_location", "/tmp/velnor-cache/"}, {"cache_size", "25"},
    };
    for (const auto& t : kTexts) {
        // All rows share the same assertions; the trace adds the control's name to a failure
        // message.
        SCOPED_TRACE(t.name);
        auto* field = ControlOf<QLineEdit>(w, t.name);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text().toStdString(), t.text);
    }
    const struct {
        const char* name;
        std::string item;
    } kMarks[] = {
        {"new_window", "Open blank page"}, {"cookie", "Ask"}, {"for_encoding", "Central European"},
        {"proportional_font", f0}, {"prop_font_size", "14"}, {"prop_mfont_size", "10"}, {"fixed_font", f1},
        {"fixed_font_size", "18"}, {"fixed_mfont_size", "7"}, {"refresh_cache", "Never"},
        {"unsecure_form_warning", "When sending more than one line"},
    };
    for (const auto& m : kMarks) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(Marked(w, m.name), m.item);
    }
    const struct {
        const char* name;
        // The rows expecting true are not among the preferences set above: they check that
        // settings left alone still arrive as on, while the false rows check values that were
        // changed.
        bool on;
    } kBoxes[] = {
        {"launch_downloads", false}, {"show_images", false}, {"show_bgimages", true}, {"show_animations", true},
        {"underline_links", false}, {"haiku_errors", true}, {"use_fonts", true}, {"use_bgcolors", true},
        {"use_fgcolors", true}, {"play_sounds", true}, {"flicker_free", false}, {"use_style_sheets", true},
        {"enable_proxies", false},
        {"warn_enter", false}, {"warn_leave", true},
    };
    for (const auto& b : kBoxes) {
        SCOPED_TRACE(b.name);
        auto* box = ControlOf<QCheckBox>(w, b.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isChecked(), b.on);
    }
    // Proxies off: the four proxy fields are disabled, the rest is not.
    for (const char* name : {"http_proxy_name", "http_proxy_port", "ftp_proxy_name", "ftp_proxy_port"})
        EXPECT_FALSE(ControlOf<QWidget>(w, name)->isEnabled()) << name;
    EXPECT_TRUE(ControlOf<QWidget>(w, "max_connections")->isEnabled());

    // The family menus list the installed families; the size menus the
    // seven sizes.
    for (const char* name : {"proportional_font", "fixed_font"})
        EXPECT_EQ(ControlOf<QComboBox>(w, name)->count(), families.size()) << name;
    for (const char* name : {"prop_font_size", "prop_mfont_size", "fixed_font_size", "fixed_mfont_size"}) {
        QComboBox* sizes = ControlOf<QComboBox>(w, name);
        QStringList items;
        for (int i = 0; i < sizes->count(); i++)
            items << sizes->itemText(i);
        // Comparing the whole list also fixes the order. A stored size outside it, such as 13, has
        // no item to mark.
        EXPECT_EQ(items, QStringList({"7", "9", "10", "12", "14", "18", "24"})) << name;
    }
}

// Collects the pairs of label and object name that the dialog really has, then looks up each row
// of the table among them and compares the control's code.
TEST_F(PrefWindowTest, ControlsCarryTheirLabelsNamesAndCodes)
{
    PrefWindow* w = Open();
    // Each label names its control; check boxes and buttons carry their
    // own label. Code 0: a pop-up, whose items carry the codes.
    const struct {
        const char* label;
        const char* name;
        uint32 code;
    } kControls[] = {
        {"Home page:", "home_page", prefs::kHomePage},
        {"Search page:", "search_page", prefs::kSearchPage},
        {"Download directory:", "download_directory", prefs::kDownloadDirectory},
        {"New windows:", "new_window", 0},
        {"When a new cookie is received:", "cookie", 0},
        {"Automatically launch files after they have finished downloading.", "launch_downloads",
            prefs::kLaunchDownloaded},
        {"Number of days to keep links in the Go menu:", "days_in_go", prefs::kDaysInGo},
        {"For the encoding:", "for_encoding", 0},
        {"Proportional font:", "proportional_font", 0},
        {"Size:", "prop_font_size", 0},
        {"Min. size:", "prop_mfont_size", 0},
        {"Fixed font:", "fixed_font", 0},
        {"Size:", "fixed_font_size", 0},
        {"Min. size:", "fixed_mfont_size", 0},
        {"Show images", "show_images", prefs::kShowImages},
        {"Show background images", "show_bgimages", prefs::kShowBgImages},
        {"Show animations", "show_animations", prefs::kShowAnimations},
        {"Underline links", "underline_links", prefs::kUnderlineLinks},
        {"Haiku error messages", "haiku_errors", prefs::kHaikuErrors},
        {"Use fonts", "use_fonts", prefs::kUseFonts},
        {"Use background colors", "use_bgcolors", prefs::kUseBgColors},
        {"Use foreground colors", "use_fgcolors", prefs::kUseFgColors},
        {"Play sounds", "play_sounds", prefs::kPlaySounds},
        {"Flicker-free drawing", "flicker_free", prefs::kFlickerFree},
        {"Use style sheets", "use_style_sheets", prefs::kUseStyleSheets},
        {"Enable proxies", "enable_proxies", prefs::kEnableProxies},
        {"HTTP:", "http_proxy_name", prefs::kHttpProxyName},
        {"Port:", "http_proxy_port", prefs::kHttpProxyPort},
        {"FTP:", "ftp_proxy_name", prefs::kFtpProxyName},
        {"Port:", "ftp_proxy_port", prefs::kFtpProxyPort},
        {"Maximum number of simultaneous connections:", "max_connections", prefs::kMaxConnections},
        {"Cache location:", "cache_location", prefs::kCacheLocation},
        {"Refresh cache:", "refresh_cache", 0},
        {"Cache size (MB):", "cache_size", prefs::kCacheSize},
        {"Clear now", "clear_now", prefs::kClearNow},
        {"Warn when sending an unsecure form:", "unsecure_form_warning", 0},
        {"Warn when entering secure site", "warn_enter", prefs::kWarnEnterSecureSite},
        {"Warn when leaving secure site", "warn_leave", prefs::kWarnLeaveSecureSite},
    };
    // Pairs, because labels repeat: "Size:" belongs to both prop_font_size and fixed_font_size,
    // and "Port:" to both proxy ports. The label alone would not show which control it names.
    std::set<std::pair<std::string, std::string>> labelled;
    // A label's buddy is the control it stands for in Qt. Labels without one, such as plain notes,
    // name no control and are passed over.
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->buddy())
            labelled.insert({l->text().toStdString(), l->buddy()->objectName().toStdString()});
    // QAbstractButton is the common base of check boxes and push buttons, so one search finds
    // both. Extra buttons do no harm, since just the pairs in the table are looked up.
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        labelled.insert({b->text().toStdString(), b->objectName().toStdString()});
    for (const auto& c : kControls) {
        SCOPED_TRACE(c.name);
        QWidget* control = ControlOf<QWidget>(w, c.name);
        ASSERT_NE(control, nullptr);
        // A set holds a pair at most once, so 1 means that the label and the control belong
        // together and 0 that they do not.
        EXPECT_EQ(labelled.count({c.label, c.name}), 1u);
        EXPECT_EQ(prefcontrols::CodeOf(control), c.code);
    }
    for (const char* menu : {"new_window_menu", "cookie_menu", "encoding_menu", "proportional_menu", "prop_size_menu",
             "prop_msize_menu", "fixed_menu", "fixed_size_menu", "fixed_msize_menu", "refresh_cache_menu",
             "unsecure_form_warning_menu"})
        EXPECT_NE(w->findChild<QWidget*>(menu), nullptr) << menu;
    EXPECT_EQ(ControlOf<QPushButton>(w, "ok_button")->text(), "OK");
    // The default button is the one that Enter presses from a text field, which
    // OkAndEnterCommitTheFieldBeingTyped depends on.
    EXPECT_TRUE(ControlOf<QPushButton>(w, "ok_button")->isDefault());
    EXPECT_EQ(ControlOf<QPushButton>(w, "cancel_button")->text(), "Cancel");
}

// Walks Qt's focus chain once round from the first field and keeps the names listed in kOrder, in
// the order in which they are met.
TEST_F(PrefWindowTest, TabOrderFollowsTheLayout)
{
    PrefWindow* w = Open();
    const std::vector<std::string> kOrder = {"home_page", "search_choice", "search_page", "download_directory",
        "new_window", "cookie", "launch_downloads", "days_in_go", "default_browser", "for_encoding", "proportional_font", "prop_font_size", "prop_mfont_size",
        "fixed_font", "fixed_font_size", "fixed_mfont_size", "show_images", "show_bgimages", "show_animations",
        "underline_links", "haiku_errors", "use_fonts", "use_bgcolors", "use_fgcolors", "play_sounds", "flicker_free",
        "use_style_sheets", "enable_proxies", "http_proxy_name", "http_proxy_port", "ftp_proxy_name", "ftp_proxy_port",
        "max_connections", "cache_location", "refresh_cache", "cache_size", "clear_now", "unsecure_form_warning",
        "warn_enter", "warn_leave", "cancel_button", "ok_button"};
    std::vector<std::string> chain;
    QWidget* start = ControlOf<QWidget>(w, "home_page");
    // The chain is a ring, so the walk ends when it is back at the start. The test has to come
    // after the step: `at` equals `start` to begin with, and a plain while loop would end at once.
    QWidget* at = start;
    do {
        // The ring also holds widgets that Tab skips and unnamed inner ones, which are filtered
        // out. A named control missing from kOrder is skipped as well, so a new control has to be
        // entered there to have its place checked.
        if ((at->focusPolicy() & Qt::TabFocus) && !at->objectName().isEmpty()
            && std::find(kOrder.begin(), kOrder.end(), at->objectName().toStdString()) != kOrder.end())
            chain.push_back(at->objectName().toStdString());
        at = at->nextInFocusChain();
    } while (at && at != start);
    EXPECT_EQ(chain, kOrder);
}

TEST_F(PrefWindowTest, PopUpItemsSetTheirValues)
{
    PrefWindow* w = Open();
    const struct {
        const char* popUp;
        const char* item;
        // Each row brings its own check. A lambda without captures converts to a plain function
        // pointer, so preferences of different enum types fit into one table.
        bool (*stored)(const Pref&);
    } kChoices[] = {
        {"new_window", "Open home page", [](const Pref& p) { return p.NewWindowAction() == kHomePage; }},
        {"new_window", "Open blank page", [](const Pref& p) { return p.NewWindowAction() == kBlankPage; }},
        {"cookie", "Reject", [](const Pref& p) { return p.CookieAction() == kCookieReject; }},
        {"cookie", "Ask", [](const Pref& p) { return p.CookieAction() == kCookieAsk; }},
        {"refresh_cache", "Every time", [](const Pref& p) { return p.RefreshCache() == kRefreshEveryTime; }},
        {"refresh_cache", "Once per day", [](const Pref& p) { return p.RefreshCache() == kRefreshOncePerDay; }},
        {"unsecure_form_warning", "Never", [](const Pref& p) { return p.UnsecureFormWarning() == kFormWarnNever; }},
    };
    for (const auto& c : kChoices) {
        SCOPED_TRACE(std::string(c.popUp) + " " + c.item);
        ChooseItem(w, c.popUp, c.item);
        EXPECT_TRUE(c.stored(w->WorkingCopy()));
        // Holds because no row chooses a value that Pref::Default already has. A row for the
        // default choice would fail here even if the window left Pref::Default alone.
        EXPECT_FALSE(c.stored(Pref::Default));   // only the copy changes
    }
}

// Runs the same round for each way of dismissing the dialog: open, edit a text and a check box,
// close, then check that the preferences are unchanged, that the other window was told and that
// the dialog is gone.
TEST_F(PrefWindowTest, CancelEscapeAndClosingDropTheCopyAndTellEveryWindow)
{
    NoticeWindow other;
    other.show();
    // Copied into a string so that the later comparison is by text and does not depend on the
    // returned pointer.
    const std::string home = Pref::Default.HomePage();
    const struct {
        const char* how;
        void (*close)(PrefWindow*);
    } kWays[] = {
        {"Cancel", [](PrefWindow* w) { ControlOf<QPushButton>(w, "cancel_button")->click(); }},
        {"Escape", [](PrefWindow* w) { PressKey(ControlOf<QLineEdit>(w, "home_page"), Qt::Key_Escape); }},
        {"close box", [](PrefWindow* w) { w->close(); }},
    };
    for (const auto& way : kWays) {
        SCOPED_TRACE(way.how);
        // The counter runs on through the rounds, so each compares with its own starting count: 0
        // to 1, then 1 to 2, then 2 to 3.
        int before = other.notices.load();
        // A QPointer turns null when its object is destroyed, which is how the end of the round
        // can tell that the dialog is really deleted.
        QPointer<PrefWindow> w = Open();
        auto* field = ControlOf<QLineEdit>(w, "home_page");
        Type(field, "http://typed.example/");
        Leave(field);
        // Makes sure that the edit did reach the copy. Without this, an unchanged Pref::Default
        // further down would prove nothing.
        EXPECT_STREQ(w->WorkingCopy().HomePage(), "http://typed.example/");
        ControlOf<QCheckBox>(w, "show_images")->click();
        way.close(w);
        // The dialog is finished and hidden but not yet destroyed, so it can still be asked; its
        // deletion waits for DeleteClosed().
        EXPECT_TRUE(w->IsFinished());
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(Pref::Default.HomePage(), home);
        EXPECT_TRUE(Pref::Default.ShowImages());
        // The notice travels through the other window's looper and may arrive after the close has
        // returned, hence the wait.
        EXPECT_TRUE(WaitFor([&] { return other.notices.load() == before + 1; }));
        DeleteClosed();
        EXPECT_TRUE(w.isNull());
    }
}

// Two dialogs are open at once, each with a copy taken when it was opened. OK assigns the whole
// copy, so the later OK also undoes settings that its own user never touched.
TEST_F(PrefWindowTest, OkSavesTheFileANewRunReadsAndTheLastOkWins)
{
    NoticeWindow other;
    other.show();
    PrefWindow* first = Open();
    PrefWindow* second = Open();
    for (PrefWindow* w : {first, second}) {
        auto* field = ControlOf<QLineEdit>(w, "home_page");
        Type(field, w == first ? "http://first.example/" : "http://second.example/");
        Leave(field);
    }
    // Images are switched off in the second copy alone; the first still has them on, and that
    // difference shows later whose copy was assigned.
    ControlOf<QCheckBox>(second, "show_images")->click();

    // The second window is confirmed first, so the result follows the order of the OK presses and
    // not the order in which the windows were opened.
    Press(second, "ok_button");
    EXPECT_STREQ(Pref::Default.HomePage(), "http://second.example/");
    EXPECT_FALSE(Pref::Default.ShowImages());
    Press(first, "ok_button");
    EXPECT_STREQ(Pref::Default.HomePage(), "http://first.example/");
    EXPECT_TRUE(Pref::Default.ShowImages());   // the whole copy is assigned
    // One notice for each OK, so two in all.
    EXPECT_TRUE(WaitFor([&] { return other.notices.load() == 2; }));

    // A default-constructed Pref reads the settings file, as the program does at its next start,
    // so this checks what was saved and not what is in memory.
    Pref nextRun;
    EXPECT_STREQ(nextRun.HomePage(), "http://first.example/");
    EXPECT_TRUE(nextRun.ShowImages());
}

TEST_F(PrefWindowTest, OkAndEnterCommitTheFieldBeingTyped)
{
    // OK pressed while the text is still being typed takes it.
    PrefWindow* w = Open();
    // There is no Leave() after typing: the text is not yet committed when OK is clicked, and OK
    // has to fetch it from the field.
    Type(ControlOf<QLineEdit>(w, "download_directory"), "/tmp/typed/");
    Press(w, "ok_button");
    EXPECT_STREQ(Pref::Default.DownloadDirectory(), "/tmp/typed/");

    // Enter in a field commits it and presses OK, the default button.
    w = Open();
    auto* search = ControlOf<QLineEdit>(w, "search_page");
    Type(search, "http://find.example/?q=");
    // One key press has to do two things in order: commit the text, then press OK. The other way
    // round, the old search page would be saved.
    PressKey(search, Qt::Key_Return);
    EXPECT_TRUE(w->IsFinished());
    EXPECT_STREQ(Pref::Default.SearchPage(), "http://find.example/?q=");
    // The temporary Pref reads the file again, so the typed text must have been saved as well as
    // assigned.
    EXPECT_STREQ(Pref().SearchPage(), "http://find.example/?q=");
}

TEST_F(PrefWindowTest, CyrillicThenSize14ChangesOnlyThatSize)
{
    // Greek gets 18 while Cyrillic stays at 12, so switching between them visibly moves the mark
    // in the size menu.
    Pref::Default.SetFontSize(kGreek, 18);
    // Taken after the change to Greek, so the loop at the end expects Greek at 18.
    const Pref before(Pref::Default);
    PrefWindow* w = Open();
    ChooseItem(w, "for_encoding", "Greek");
    EXPECT_EQ(Marked(w, "prop_font_size"), "18");
    ChooseItem(w, "for_encoding", "Cyrillic");
    // A mark still on 18 would mean that the menu had not followed the encoding.
    EXPECT_EQ(Marked(w, "prop_font_size"), "12");
    ChooseItem(w, "prop_font_size", "14");
    Press(w, "ok_button");

    for (int i = 0; i < kDisplayEncodings; i++) {
        SCOPED_TRACE(i);
        // The cast takes the encodings to be numbered from 0 to kDisplayEncodings - 1.
        auto e = display_encoding(i);
        // Cyrillic must have the new 14 and the others their earlier value, for example 18 for
        // Greek.
        EXPECT_EQ(Pref::Default.FontSize(e), e == kCyrillic ? 14 : before.FontSize(e));
        EXPECT_EQ(Pref::Default.FontMinSize(e), before.FontMinSize(e));
        EXPECT_EQ(Pref::Default.FixedFontSize(e), before.FixedFontSize(e));
        EXPECT_EQ(Pref::Default.FixedFontMinSize(e), before.FixedFontMinSize(e));
        EXPECT_STREQ(Pref::Default.FontFamily(e), before.FontFamily(e));
    }
}

TEST_F(PrefWindowTest, FamiliesAndSizesGoToTheEncodingShown)
{
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    const std::string family = families.last().toStdString();
    PrefWindow* w = Open();
    ChooseItem(w, "for_encoding", "Western");
    ChooseItem(w, "proportional_font", family.c_str());
    ChooseItem(w, "fixed_font", family.c_str());
    // The sizes 7, 24 and 10 differ, so one that landed in another menu's preference would show.
    ChooseItem(w, "prop_mfont_size", "7");
    ChooseItem(w, "fixed_font_size", "24");
    ChooseItem(w, "fixed_mfont_size", "10");
    // A reference to the window's own copy, so it shows the choices made above without OK being
    // pressed.
    const Pref& c = w->WorkingCopy();
    EXPECT_EQ(c.FontFamily(kWestern), family);
    EXPECT_EQ(c.FixedFontFamily(kWestern), family);
    EXPECT_EQ(c.FontMinSize(kWestern), 7);
    EXPECT_EQ(c.FixedFontSize(kWestern), 24);
    EXPECT_EQ(c.FixedFontMinSize(kWestern), 10);
    // Holds as long as the family stored for Central European is not the one chosen for Western.
    EXPECT_STRNE(c.FontFamily(kCentralEuropean), family.c_str());
    // Back on Central European, its own fonts are marked again.
    ChooseItem(w, "for_encoding", "Central European");
    // Western was just given 24, so 12 shows that the menu went back to the value of the encoding
    // now shown.
    EXPECT_EQ(Marked(w, "fixed_font_size"), "12");
}

// The sizes 13 and 0 are not among the seven offered. The menus then mark nothing instead of the
// nearest size, and Marked() gives "" for that; prop_mfont_size beside them still marks its 9.
TEST_F(PrefWindowTest, SizesAndFamiliesNotInTheMenusMarkNoItem)
{
    Pref::Default.SetFontSize(kCentralEuropean, 13);
    Pref::Default.SetFixedFontMinSize(kCentralEuropean, 0);
    PrefWindow* w = Open();
    w->ShowDisplayEncoding(kCentralEuropean);
    EXPECT_EQ(Marked(w, "prop_font_size"), "");
    EXPECT_EQ(Marked(w, "fixed_mfont_size"), "");
    EXPECT_EQ(Marked(w, "prop_mfont_size"), "9");
}

TEST_F(PrefWindowTest, FamilyMenusMarkTheFamilyTextIsDrawnWith)
{
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    // A named string, because the table below keeps a pointer to its characters and uses it
    // throughout the loop.
    const std::string installed = families.first().toStdString();
    const struct {
        const char* stored;
        // True where the stored family is expected not to be installed: the menu then marks the
        // substitute and a note names the stored family.
        bool fallback;
    } kCases[] = {
        {"Dutch801 Rm BT", true},   // the settings file's default
        {"No Such Family", true},
        {installed.c_str(), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stored);
        // Set before Open(), as the window copies the preferences when it is created.
        Pref::Default.SetFontFamily(kWestern, c.stored);
        Pref::Default.SetFixedFontFamily(kWestern, "Courier10 BT");
        PrefWindow* w = Open();
        w->ShowDisplayEncoding(kWestern);
        const std::string used = FontFamilies::UsedFamily(c.stored).toStdString();
        EXPECT_FALSE(used.empty());
        EXPECT_EQ(Marked(w, "proportional_font"), c.fallback ? used : c.stored);
        auto* note = ControlOf<QLabel>(w, "proportional_font_note");
        // isHidden() tells whether the note itself was hidden. isVisible() would not do, since it
        // is also false while the tab holding the note is not the one in front.
        EXPECT_EQ(!note->isHidden(), c.fallback);
        if (c.fallback) {
            EXPECT_TRUE(note->text().contains(c.stored)) << note->text().toStdString();
        }
        EXPECT_EQ(Marked(w, "fixed_font"), FontFamilies::UsedFamily("Courier10 BT").toStdString());
        EXPECT_NE(Marked(w, "fixed_font"), Marked(w, "proportional_font")) << "monospace, not serif";
        delete w;
    }
}

TEST_F(PrefWindowTest, DisplayTabOpensOnTheLocalesEncoding)
{
    const struct {
        QLocale::Language language;
        const char* encoding;
    } kCases[] = {
        {QLocale::Russian, "Cyrillic"}, {QLocale::Greek, "Greek"}, {QLocale::Japanese, "Japanese"},
        {QLocale::Polish, "Central European"}, {QLocale::French, "Western"}, {QLocale::Chinese, "Unicode"},
    };
    // A default-constructed QLocale is the current default, so this keeps it before the loop
    // replaces it.
    const QLocale saved;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.encoding);
        // Has to come before Open(), because the encoding is chosen when the window opens.
        QLocale::setDefault(QLocale(c.language));
        PrefWindow* w = Open();
        EXPECT_EQ(Marked(w, "for_encoding"), c.encoding);
        delete w;
    }
    // The default locale belongs to the whole process and TearDown does not restore it. Left as it
    // was, later tests would open their dialogs under the Chinese locale of the last row.
    QLocale::setDefault(saved);
}

TEST_F(PrefWindowTest, EnableProxiesTwiceReturnsTheFieldsToTheirFirstState)
{
    PrefWindow* w = Open();
    auto* box = ControlOf<QCheckBox>(w, "enable_proxies");
    const char* const kFields[] = {"http_proxy_name", "http_proxy_port", "ftp_proxy_name", "ftp_proxy_port"};
    // Proxies start switched off, so the first click must turn them on and the second off again;
    // the four fields follow each time.
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        box->click();
        EXPECT_EQ(w->WorkingCopy().EnableProxies(), on);
        for (const char* name : kFields)
            EXPECT_EQ(ControlOf<QWidget>(w, name)->isEnabled(), on) << name;
    }
}

TEST_F(PrefWindowTest, NumberFieldsTakeDigitsInTheirRangeAndAnEmptyPortIsZero)
{
    // The proxy fields have to be enabled first, as a disabled field takes no focus and no typing.
    Pref::Default.SetEnableProxies(true);
    // Starting from 3128 makes the first row a real change: emptying the field must bring the
    // stored port to 0.
    Pref::Default.SetHttpProxyPort(3128);
    PrefWindow* w = Open();
    const Pref& c = w->WorkingCopy();
    // In order: each row starts from what the rows before left.
    const struct {
        const char* name;
        // Typed key by key, and a key that would break the field's rules is refused. In "80a80"
        // the letter is dropped and 8080 remains; the fifth 9 of "99999" would pass 65535, so 9999
        // stays; "101" stops at 10, as 100 is the limit.
        const char* typed;
        const char* shown;   // after leaving the field
        int (*stored)(const Pref&);
        // An empty or unfinished entry goes back to the last good value, for instance
        // max_connections to 3 after "0". The ports are the exception, as an empty one counts as
        // 0.
        int want;
    } kRows[] = {
        {"http_proxy_port", "", "", [](const Pref& p) { return p.HttpProxyPort(); }, 0},
        {"http_proxy_port", "80a80", "8080", [](const Pref& p) { return p.HttpProxyPort(); }, 8080},
        {"http_proxy_port", "99999", "9999", [](const Pref& p) { return p.HttpProxyPort(); }, 9999},
        {"http_proxy_port", "-1", "1", [](const Pref& p) { return p.HttpProxyPort(); }, 1},
        {"ftp_proxy_port", "65535", "65535", [](const Pref& p) { return p.FtpProxyPort(); }, 65535},
        {"max_connections", "0", "3", [](const Pref& p) { return p.MaxConnections(); }, 3},   // unfinished: back
        {"max_connections", "", "3", [](const Pref& p) { return p.MaxConnections(); }, 3},
        {"max_connections", "101", "10", [](const Pref& p) { return p.MaxConnections(); }, 10},
        {"max_connections", "100", "100", [](const Pref& p) { return p.MaxConnections(); }, 100},
        {"days_in_go", "abc", "1", [](const Pref& p) { return p.DaysInGo(); }, 1},
        {"days_in_go", "0", "0", [](const Pref& p) { return p.DaysInGo(); }, 0},
        {"cache_size", "99999999999", "999999999", [](const Pref& p) { return p.CacheSize(); }, 999999999},
        {"cache_size", "", "999999999", [](const Pref& p) { return p.CacheSize(); }, 999999999},
    };
    for (const auto& r : kRows) {
        SCOPED_TRACE(std::string(r.name) + " typed '" + r.typed + "'");
        auto* field = ControlOf<QLineEdit>(w, r.name);
        ASSERT_NE(field, nullptr);
        Type(field, r.typed);
        Leave(field);
        EXPECT_EQ(field->text().toStdString(), r.shown);
        EXPECT_EQ(r.stored(c), r.want);
    }
    // An emptied port survives OK and the next run as 0.
    Type(ControlOf<QLineEdit>(w, "http_proxy_port"), "");
    // The rows above left this port at 1, so the 0 checked next comes from the emptied field,
    // which OK commits without its being left first.
    Press(w, "ok_button");
    EXPECT_EQ(Pref::Default.HttpProxyPort(), 0);
    EXPECT_EQ(Pref().HttpProxyPort(), 0);
}

// The pop-up and the text field describe the same preference, so each has to follow the other:
// choosing an item fills the field, and leaving a typed page marks "Custom".
TEST_F(PrefWindowTest, SearchChoicesFillTheFieldAndATypedPageIsCustom)
{
    PrefWindow* w = Open();
    auto* field = ControlOf<QLineEdit>(w, "search_page");
    EXPECT_EQ(Marked(w, "search_choice"), "None") << "a fresh profile searches nowhere";
    EXPECT_EQ(field->text(), "");

    ChooseItem(w, "search_choice", "Wikipedia");
    EXPECT_EQ(field->text(), "https://en.wikipedia.org/w/index.php?search=%s");
    EXPECT_STREQ(w->WorkingCopy().SearchPage(), "https://en.wikipedia.org/w/index.php?search=%s");

    Type(field, "http://find.example/?q=%s");
    // The typed page is committed when the field is left, and the checks of the mark and of the
    // copy rely on that.
    Leave(field);
    EXPECT_EQ(Marked(w, "search_choice"), "Custom");
    EXPECT_STREQ(w->WorkingCopy().SearchPage(), "http://find.example/?q=%s");
    ChooseItem(w, "search_choice", "Custom");
    EXPECT_EQ(field->text(), "http://find.example/?q=%s") << "Custom keeps what was typed";

    ChooseItem(w, "search_choice", "None");
    EXPECT_EQ(field->text(), "");
    EXPECT_STREQ(w->WorkingCopy().SearchPage(), "");
    EXPECT_STREQ(Pref::Default.SearchPage(), "") << "only the copy changes";
}

TEST_F(PrefWindowTest, DefaultBrowserAsksXdgSettingsAndShowsItsAnswer)
{
    std::string tools = MakeTempDir("velnor-xdg");
    ASSERT_FALSE(tools.empty());
    // Locals are destroyed in reverse order, so the directory is removed after the ScopedEnv
    // objects declared below are gone.
    ScopedRemove cleanup{tools};
    // A stand-in for xdg-settings: it writes down what it is asked, fails
    // "set" when told to, and names the entry "set" was given.
    WriteTestFile(tools, "xdg-settings",
        "#!/bin/sh\n"
        "echo \"$*\" >> \"$FAKE_XDG/calls\"\n"
        "case \"$1\" in\n"
        "set) if [ -f \"$FAKE_XDG/refuse\" ]; then echo 'xdg-settings: unknown desktop environment' >&2; exit 3; fi\n"
        "     echo \"$3\" > \"$FAKE_XDG/default\" ;;\n"
        "get) cat \"$FAKE_XDG/default\" ;;\n"
        "esac\n");
    // The script must be executable, or the search through PATH would pass it over.
    chmod((tools + "/xdg-settings").c_str(), 0755);
    // The test's directory comes first, so the script is found before an installed xdg-settings.
    // The rest of PATH is kept because the script itself needs cat.
    ScopedEnv path("PATH", (tools + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")).c_str());
    ScopedEnv fake("FAKE_XDG", tools.c_str());
    // Points to a directory that is not created, so an entry installed system-wide cannot turn the
    // "no entry" case into a success.
    ScopedEnv dataDirs("XDG_DATA_DIRS", (tools + "/none").c_str());
    const std::string entry = tools + "/data/applications/velnor.desktop";
    const struct {
        const char* what;
        bool entry;       // velnor.desktop installed before
        bool installer;   // the dialog can install it
        bool refuse;      // xdg-settings refuses
        const char* answer;
        // The script's log, in order: "set" and then "get" when all goes well, "set" alone when it
        // is refused, and nothing when there is no desktop entry to set.
        const char* calls;
    } kCases[] = {
        {"entry installed", true, false, false, "Velnor is the default browser (velnor.desktop)",
            "set default-web-browser velnor.desktop\nget default-web-browser\n"},
        {"xdg-settings refuses", true, false, true,
            "Velnor could not be made the default browser: xdg-settings: unknown desktop environment",
            "set default-web-browser velnor.desktop\n"},
        {"no entry", false, false, false, "The desktop has no entry velnor.desktop: run velnor --install-desktop first",
            ""},
        {"entry installed first", false, true, false, "Velnor is the default browser (velnor.desktop)",
            "set default-web-browser velnor.desktop\nget default-web-browser\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before left behind: its desktop entry, its log and its order to
        // refuse. Unlinking a file that does not exist just fails, which is fine here.
        RemoveTree(tools + "/data");
        unlink((tools + "/calls").c_str());
        unlink((tools + "/refuse").c_str());
        ScopedEnv dataHome("XDG_DATA_HOME", (tools + "/data").c_str());
        if (c.entry) {
            QDir().mkpath(QString::fromStdString(tools + "/data/applications"));
            WriteTestFile(entry, "[Desktop Entry]\n");
        }
        if (c.refuse)
            WriteTestFile(tools + "/refuse", "");
        PrefWindow* w = Open();
        // Without an installer, a missing entry ends in the advice to run the install command.
        // With one, the dialog calls it and then goes on to "set". The lambda captures by
        // reference, and the window is deleted before those variables go.
        if (c.installer)
            w->SetDesktopEntryInstaller([&](std::string*) {
                QDir().mkpath(QString::fromStdString(tools + "/data/applications"));
                WriteTestFile(entry, "[Desktop Entry]\n");
                return true;
            });
        auto* answer = ControlOf<QLabel>(w, "default_browser_answer");
        Press(w, "default_browser");
        // The answer depends on other programs having run, so the test waits for the final text;
        // on failure it prints the text last shown.
        EXPECT_TRUE(WaitFor([&] { return answer->text() == c.answer; }, 10000)) << answer->text().toStdString();
        // The button has to be usable again after each outcome, a refusal included, so that the
        // user can retry.
        EXPECT_TRUE(ControlOf<QPushButton>(w, "default_browser")->isEnabled());
        // In the "no entry" case the log file does not exist, and the expected "" counts on
        // ReadTestFile giving an empty string for it.
        EXPECT_EQ(ReadTestFile(tools + "/calls"), c.calls);
        delete w;
    }
}
