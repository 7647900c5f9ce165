// Sessions at a desktop: windows opened, placed and closed by key presses,
// as a person uses the browser.
#include "tests/EndToEnd/DesktopSession.h"

#include "Prefs/Model/Settings.h"

#include <QFile>

namespace {

class DesktopSessionTest : public DesktopSession {
protected:
    // The page file name in the test folder as a file:// URL.
    QString Page(const char* name, const char* text)
    {
        WriteFile(dir + "/" + name, std::string("<html><head><title>") + text + "</title></head><body><p>" + text
                + "</p></body></html>");
        return QString::fromStdString("file://" + dir + "/" + name);
    }
    // A bool of the settings file the browser wrote.
    bool StoredFlag(const char* key, bool* value)
    {
        ScopedEnv config("XDG_CONFIG_HOME", (dir + "/config").c_str());
        Settings store("Velnor/Velnor");
        return store.FindBool(key, value) == B_OK;
    }
};

}   // namespace

TEST_F(DesktopSessionTest, WindowsOpenPlacedAndQuitAsksOnceBeforeClosingThem)
{
    ASSERT_TRUE(StartServer("1280x900")) << "Xvfb did not start";
    QString a = Page("a.html", "first page");
    QString b = Page("b.html", "second page");
    QString c = Page("c.html", "third page");
    Browser* browser = StartBrowser({a});
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(WaitForErr(browser, "Url changed to " + a.toUtf8())) << browser->err.toStdString();
    QStringList windows;
    ASSERT_TRUE(WaitForWindows(browser, 1, &windows)) << browser->err.toStdString();
    QRect first = Geometry(windows[0]);
    EXPECT_EQ(first, QRect(10, 30, 1024, 768)) << "the first window, on a screen larger than it";

    // File > New: the focus is in the new window's location field.
    Keys(windows[0], "ctrl+n");
    ASSERT_TRUE(WaitForWindows(browser, 2, &windows)) << "Ctrl+N opens a second window";
    EXPECT_EQ(Geometry(windows[1]), first.translated(30, 30));
    Settle();
    Type(windows[1], b);
    Keys(windows[1], "Return");
    EXPECT_TRUE(WaitForErr(browser, "Url changed to " + b.toUtf8())) << "typed without a click first";

    // A second start hands its page over; its window comes after the one
    // used last.
    Browser* second = StartBrowser({c});
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(WaitForEnd(second));
    EXPECT_EQ(second->process.exitCode(), 0);
    ASSERT_TRUE(WaitForWindows(browser, 3, &windows));
    EXPECT_EQ(Geometry(windows[2]), first.translated(60, 60));
    EXPECT_TRUE(WaitForErr(browser, "Url changed to " + c.toUtf8()));

    // Quit asks once for the three; Escape keeps them.
    QStringList question;
    Keys(windows[0], "ctrl+q");
    ASSERT_TRUE(WaitForWindows(browser, 1, &question, "^Quit Velnor$")) << "Ctrl+Q asks first";
    Settle();
    Keys(question[0], "Escape");
    ASSERT_TRUE(WaitForWindows(browser, 0, &question, "^Quit Velnor$"));
    EXPECT_EQ(Windows(browser).size(), 3) << "Cancel closes nothing";

    Keys(windows[0], "ctrl+q");
    ASSERT_TRUE(WaitForWindows(browser, 1, &question, "^Quit Velnor$"));
    Settle();
    // From Quit past Cancel to "Don't ask again", which space marks.
    Keys(question[0], "Tab");
    Keys(question[0], "Tab");
    Keys(question[0], "space");
    Keys(question[0], "Return");
    ASSERT_TRUE(WaitForEnd(browser)) << "Quit ends the browser\n" << browser->err.toStdString();
    EXPECT_EQ(browser->process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(browser->process.exitCode(), 0) << browser->err.toStdString();
    EXPECT_EQ(browser->out.toStdString(), "") << "a window prints no traces unless asked";
    bool ask = true;
    ASSERT_TRUE(StoredFlag("_askBeforeQuit", &ask));
    EXPECT_FALSE(ask);

    // The next session's first window has the size the last one had, and
    // Quit no longer asks.
    browser = StartBrowser({a});
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(WaitForWindows(browser, 1, &windows)) << browser->err.toStdString();
    XdoTool({"windowsize", "--sync", windows[0], "900", "640"});
    Keys(windows[0], "ctrl+n");
    ASSERT_TRUE(WaitForWindows(browser, 2, &windows));
    Keys(windows[0], "ctrl+q");
    ASSERT_TRUE(WaitForEnd(browser)) << "no question this time";
    browser = StartBrowser({a});
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(WaitForWindows(browser, 1, &windows)) << browser->err.toStdString();
    EXPECT_EQ(Geometry(windows[0]).size(), QSize(900, 640));
}

TEST_F(DesktopSessionTest, FirstWindowFitsASmallScreen)
{
    ASSERT_TRUE(StartServer("800x600")) << "Xvfb did not start";
    QString a = Page("a.html", "a page");
    Browser* browser = StartBrowser({a});
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(WaitForErr(browser, "Url changed to " + a.toUtf8())) << browser->err.toStdString();
    QStringList windows;
    ASSERT_TRUE(WaitForWindows(browser, 1, &windows)) << browser->err.toStdString();
    EXPECT_EQ(Geometry(windows[0]), QRect(0, 0, 800, 600));
    // The desktop entry's StartupWMClass is the class of the window.
    std::string entry = ReadTestFile(std::string(VELNOR_SOURCE_DIR) + "/share/applications/velnor.desktop");
    size_t at = entry.find("\nStartupWMClass=");
    ASSERT_NE(at, std::string::npos);
    std::string wmClass = entry.substr(at + 16, entry.find('\n', at + 1) - at - 16);
    EXPECT_EQ(XdoTool({"search", "--all", "--pid", QString::number(browser->Pid()), "--onlyvisible", "--class",
                  "^" + QString::fromStdString(wmClass) + "$"}),
        windows[0]);
}

TEST_F(DesktopSessionTest, WordsTypedAreSearchedOnlyWithASearchPage)
{
    ASSERT_TRUE(StartServer("1280x900")) << "Xvfb did not start";
    QString a = Page("a.html", "a page");
    // The search page's words make a file name, so the search needs no
    // server; the browser runs with loopback only all the same.
    QString results = Page("results-hello+world.html", "results");
    const struct {
        const char* searchPage;   // --pref _searchPage, or null for a fresh profile's
        QByteArray seen;          // on standard error after the words
    } kCases[] = {
        {nullptr, "No search page is set: choose one in Edit > Preferences... > General"},
        {"results-%s.html", "Url changed to " + results.toUtf8()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.searchPage ? c.searchPage : "no search page");
        QStringList args{a};
        if (c.searchPage)
            args = QStringList{"--pref", "_searchPage=file://" + QString::fromStdString(dir) + "/" + c.searchPage, a};
        Browser* browser = StartBrowser(args, true);
        ASSERT_NE(browser, nullptr);
        ASSERT_TRUE(WaitForErr(browser, "Url changed to " + a.toUtf8())) << browser->err.toStdString();
        QStringList windows;
        ASSERT_TRUE(WaitForWindows(browser, 1, &windows)) << browser->err.toStdString();
        // Enter in the location field, then Go > Search (Ctrl+Shift+S).
        for (const char* key : {"Return", "ctrl+shift+s"}) {
            SCOPED_TRACE(key);
            int before = browser->err.count(c.seen);
            Keys(windows[0], "ctrl+l");
            // The field takes the focus once the window is active: typing
            // before that could land before the selection of its text.
            Settle();
            Type(windows[0], "hello world");
            Keys(windows[0], key);
            EXPECT_TRUE(WaitFor([&] { return browser->err.count(c.seen) > before; }, 20000)) << browser->err.toStdString();
        }
        EXPECT_FALSE(browser->err.contains("http://hello")) << "no made-up host";
        if (!c.searchPage) {
            EXPECT_EQ(browser->err.count("ResourceGetter: got work"), 1) << "nothing loaded after the page";
        }
        Stop(browser);
    }
}
