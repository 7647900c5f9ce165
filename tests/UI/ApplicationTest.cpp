/*
 * Checks how the application object opens and counts windows, when it asks the event loop to end,
 * and what it loads for Home and for files handed to it. The tests drive it through close(),
 * posted messages, menu actions and direct calls, then turn the event loop until the effect shows.
 * Windows are held in QPointers, which become null once a window is deleted, so a test can watch
 * one go away.
 */
#include "Engine/Browsing/History.h"
#include "Platform/Core/Message.h"
#include "Prefs/Model/Pref.h"
#include "Prefs/Window/PrefWindow.h"
#include "UI/Alert.h"
#include "UI/UiCodes.h"
#include "UI/UrlText.h"
#include "UI/VNWindow.h"
#include "UI/Velnor.h"
#include "tests/Support/TestPaths.h"
#include "tests/UI/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <string>

namespace {

// Gives each test a new Velnor with an empty history and the online preference off. History and
// preferences are global, so TearDown clears the one and switches the other back on for the tests
// that follow.
class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetAlertsPrinted(true);
        History::history.Clear();
        Pref::Default.SetOnline(false);
        app = std::make_unique<Velnor>(nullptr);
    }
    void TearDown() override
    {
        // Windows a test left open are deleted before the application that created them. No event
        // loop runs here, so the deferred deletions have to be sent by hand.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* v = qobject_cast<VNWindow*>(w))
                v->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
        History::history.Clear();
        Pref::Default.SetOnline(true);
    }
    // Counts browser windows only, whereas CountWindows() also counts their location pop-ups. A
    // closing window can stay among the top-level widgets until it is deleted, hence the
    // IsClosing() test.
    int BrowserWindows()
    {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* v = qobject_cast<VNWindow*>(w); v && !v->IsClosing())
                n++;
        return n;
    }
    std::unique_ptr<Velnor> app;
};

}   // namespace

TEST_F(ApplicationTest, ClosingTheLastBrowserWindowQuits)
{
    QPointer<VNWindow> a = app->CreateWindow(nullptr);
    QPointer<VNWindow> b = app->CreateWindow(nullptr);
    EXPECT_EQ(app->CountWindows(), 4) << "two windows and their location pop-ups";
    a->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(app->QuitRequests(), 0) << "another browser window keeps the application";
    // The second window closes by message instead of close(). A posted message is handled later by
    // the event loop, so the result is waited for.
    b->PostMessage(ui::kClose);
    ASSERT_TRUE(WaitFor([&] { return app->QuitRequests() == 1; }));
}

TEST_F(ApplicationTest, QuitClosesEveryWindowAndEndsTheLoopOnce)
{
    QPointer<VNWindow> a = app->CreateWindow(nullptr);
    QPointer<VNWindow> b = app->CreateWindow(nullptr);
    QAction* quit = a->FindItem(ui::kQuit);
    ASSERT_NE(quit, nullptr);
    // The zero timer fires once exec() is running; a quit triggered before that would find no loop
    // to end.
    QTimer::singleShot(0, [&] { quit->trigger(); });
    // Should the quit not end the loop, this does, with another code.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(app->QuitRequests(), 1) << "one request ends the loop";
    // Right after the loop ends a window may be deleted already or still be waiting for its
    // deletion; both count as closed.
    EXPECT_TRUE(a.isNull() || a->IsClosing());
    EXPECT_TRUE(b.isNull() || b->IsClosing()) << "the other window closes too";
    // What the closing windows post afterwards asks nothing more.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(a.isNull() && b.isNull());
    EXPECT_EQ(app->QuitRequests(), 1);
}

TEST_F(ApplicationTest, APreferencesWindowKeepsTheApplicationRunningUntilItCloses)
{
    QPointer<VNWindow> a = app->CreateWindow(nullptr);
    a->PostMessage(ui::kPreferences);
    QPointer<PrefWindow> preferences;
    // The search also stores the window it finds, so preferences is set once the wait succeeds.
    ASSERT_TRUE(WaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<PrefWindow*>(w))
                preferences = p;
        return !preferences.isNull();
    }));
    a->PostMessage(ui::kQuit);
    // The browser window is gone, yet no quit has been requested: the preferences window still
    // counts. Only closing that one brings the request.
    ASSERT_TRUE(WaitFor([&] { return a.isNull(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(app->QuitRequests(), 0);
    preferences->reject();
    // The dialog deletes itself once the event loop runs again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(preferences.isNull());
    ASSERT_TRUE(WaitFor([&] { return app->QuitRequests() == 1; }));
}

TEST_F(ApplicationTest, StartPageOnlyWhenNoWindowExists)
{
    app->ReadyToRun();
    EXPECT_EQ(BrowserWindows(), 1);
    // The second call finds the window of the first and adds none.
    app->ReadyToRun();
    EXPECT_EQ(BrowserWindows(), 1);
}

TEST_F(ApplicationTest, HomeIsTheShippedStartPageUntilTheUserSetsOne)
{
    // The executable's folder: the start page lies at ../share/demo.
    std::string appDir = std::string(VELNOR_SOURCE_DIR) + "/UI";
    std::string shipped = "file://" + std::string(VELNOR_SOURCE_DIR) + "/share/demo/index.html";
    // No home page, or the one earlier settings hold, gives the shipped page, with UI/.. already
    // resolved in the path. An address of the user's own is kept as it is, and a folder without a
    // start page gives an empty string.
    const struct {
        const char* home;
        const char* dir;
        std::string want;
    } kCases[] = {
        {"", appDir.c_str(), shipped},
        {nullptr, appDir.c_str(), shipped},
        {"http://velnor.example.org/", appDir.c_str(), shipped},   // what earlier settings hold
        {"http://127.0.0.1:9/mine.html", appDir.c_str(), "http://127.0.0.1:9/mine.html"},
        {"", "/no/such/folder", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.home ? c.home : "(null)");
        EXPECT_EQ(Velnor::HomePageFor(c.home, c.dir), c.want);
    }

    // Home loads the page the user set.
    std::string dir = MakeTempDir("velnor-home");
    std::string page = dir + "/home.html";
    WriteFile(page, "<p>home</p>");
    // HomePage() may be null. The old value is put back at the end because the preferences outlive
    // this test; the check before that is an EXPECT, so a failure still reaches the restore.
    std::string saved = Pref::Default.HomePage() ? Pref::Default.HomePage() : "";
    Pref::Default.SetHomePage(("file://" + page).c_str());
    QPointer<VNWindow> w = app->CreateWindow(nullptr);
    BMessage home(ui::kHome);
    w->MessageReceived(&home);
    EXPECT_TRUE(WaitFor([&] { return w->LocationField()->text().toStdString() == "file://" + page; }));
    Pref::Default.SetHomePage(saved.c_str());
}

TEST_F(ApplicationTest, RefsOpenBookmarksAndPagesAndAlertOtherwise)
{
    std::string dir = MakeTempDir("velnor-refs");
    std::string page = dir + "/page.html";
    WriteFile(page, "<html><body><p>page</p></body></html>");
    std::string mark = dir + "/mark.desktop";
    WriteFile(mark, "[Desktop Entry]\nType=Link\nName=M\nURL=http://www.example.org/m\n");
    std::string notes = dir + "/notes.txt";
    WriteFile(notes, "just text\n");
    BMessage refs(ui::kRefsReceived);
    for (const std::string& p : {page, mark, notes}) {
        entry_ref r(p.c_str());
        refs.AddRef("refs", &r);
    }
    testing::internal::CaptureStderr();
    app->RefsReceived(&refs);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(BrowserWindows(), 2) << "one for the page, one for the bookmark";
    EXPECT_NE(err.find("Velnor was unable to handle 'notes.txt' (unknown type)"), std::string::npos) << err;
    // Either of the two windows may be the one showing the page, so all top-level windows are
    // searched until one has its address.
    EXPECT_TRUE(WaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* v = qobject_cast<VNWindow*>(w); v && v->LocationField()->text().toStdString() == "file://" + page)
                return true;
        return false;
    })) << "the HTML file opens as a file:// URL";
}
