// A window while a page loads: Escape stops it keeping what came, and the
// location field and the status bar say what is shown.
#include "Engine/Browsing/History.h"
#include "Engine/Loading/Resource.h"
#include "UI/HTMLView.h"
#include "UI/StatusBarView.h"
#include "UI/ToolBarView.h"
#include "UI/ToolView.h"
#include "UI/UiCodes.h"
#include "UI/UrlText.h"
#include "UI/VNWindow.h"
#include "tests/Support/TestHttpServer.h"
#include "tests/Support/TestPaths.h"
#include "tests/UI/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include <cstring>
#include <string>

namespace {

// Gives each test a shown window, an empty history and a folder for its pages. The history is
// global to the process, so it is cleared both before and after.
class LoadingWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        History::history.Clear();
        window = new VNWindow(QRect(10, 30, 600, 400));
        window->show();
        window->activateWindow();
        dir = MakeTempDir("velnor-loading");
    }
    void TearDown() override
    {
        // The QPointer becomes null if the window has already gone, and deleting null does
        // nothing. Objects that were given to deleteLater wait for an event loop, so their
        // deletion is forced here, before the next test starts.
        delete window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        History::history.Clear();
    }
    std::string Page(const char* name, const char* text)
    {
        std::string path = dir + "/" + name;
        WriteFile(path, std::string("<html><body><p>") + text + "</p></body></html>");
        return "file://" + path;
    }
    // Waits for both conditions: an idle view alone could still be showing the page before, and
    // the location alone could belong to a page that is still loading.
    bool LoadAndWait(const std::string& url)
    {
        window->SetUrl(url.c_str());
        return WaitFor([&] { return !window->PageView()->IsWaiting() && window->PageView()->ShownLocation() == url; });
    }
    std::string Status() const { return window->StatusBar()->Text(); }
    std::string Field() const { return window->LocationField()->text().toStdString(); }
    bool StopEnabled() const { return window->ToolBar()->Button(ui::kStop)->IsEnabled(); }

    QPointer<VNWindow> window;
    std::string dir;
};

}   // namespace

TEST_F(LoadingWindowTest, EscapeStopsALoadKeepingWhatCame)
{
    // The first part comes at once, the rest not within the test.
    const std::string part = "<html><body><h1>What came</h1><p>The first words of the page</p>";
    // Content-Length announces the whole page, so the load cannot count as finished when only part
    // has come.
    const std::string page = part + "<p>What never comes</p></body></html>";
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
        + std::to_string(page.size()) + "\r\n\r\n";
    TestHttpServer server;
    TestHttpResponse stalled = TestHttpResponse::Raw(head + page, TestHttpResponse::After::KeepOpen);
    // Everything up to the end of part goes out at once. The rest is shorter than one piece of
    // page.size() bytes, so it would follow as a single piece, 50 seconds later.
    stalled.trickleFrom = head.size() + part.size();
    stalled.pieceBytes = page.size();
    stalled.pieceMs = 50000;
    server.Route("/stalled.html", stalled);
    const std::string before = Page("before.html", "The page before");
    ASSERT_TRUE(LoadAndWait(before));
    EXPECT_FALSE(StopEnabled());

    const std::string url = server.Url("/stalled.html");
    window->SetUrl(url.c_str());
    EXPECT_TRUE(StopEnabled()) << "while the page loads";
    ASSERT_TRUE(WaitFor([&] { return window->PageView()->ShowsPreview(); })) << "what came is drawn";
    // rfind with position 0 tests the start of the text only; what follows the prefix changes as
    // bytes arrive.
    EXPECT_TRUE(WaitFor([&] { return Status().rfind("Receiving: ", 0) == 0; })) << Status();
    EXPECT_EQ(Field(), before) << "the field names the page shown until it is the page's";

    // Escape in the page stops the load; what came stays, as that page.
    window->PageView()->setFocus();
    PressKey(window->PageView(), Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !window->PageView()->IsWaiting(); }));
    EXPECT_EQ(Status(), "Stopped");
    EXPECT_FALSE(StopEnabled());
    EXPECT_FALSE(window->PageView()->ShowsPreview());
    EXPECT_EQ(window->PageView()->ShownLocation(), url);
    ASSERT_NE(window->PageView()->PageResource(), nullptr);
    // The resource holds exactly the body bytes that came, without the HTTP head and without the
    // length that was announced.
    EXPECT_EQ(size_t(window->PageView()->PageResource()->size), part.size());
    EXPECT_TRUE(WaitFor([&] { return Field() == url; })) << Field();
    // Read again after the wait for the field, during which a late message could have replaced the
    // text.
    EXPECT_EQ(Status(), "Stopped") << "no Done after a stop";

    // Escape in the location field puts the page's location back over
    // what was typed, and stops a load under way.
    UrlText* field = window->LocationField();
    field->setText("something typed");
    PressKey(field, Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return Field() == url; })) << Field();
    // The same stalled address again, so this load cannot end by itself either: only the Escape in
    // the field can make IsWaiting false.
    window->SetUrl(url.c_str());
    ASSERT_TRUE(window->PageView()->IsWaiting());
    field->setText("typed while it loads");
    PressKey(field, Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return !window->PageView()->IsWaiting(); }));
    EXPECT_EQ(Status(), "Stopped");
    // The page shown and the one being loaded have the same address here, so the field has to
    // return to it in either case.
    EXPECT_EQ(Field(), url);
}

TEST_F(LoadingWindowTest, ThePageShownStaysUntilTheNextHasSomethingToShow)
{
    // The head of the next page comes at once, its first words a second
    // later.
    const std::string start = "<html><head><title>Next</title><style>p { color: black }</style></head><body>\n";
    const std::string words = "<p>The first words</p>";
    const std::string page = start + words + words + words;
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
        + std::to_string(page.size()) + "\r\n\r\n";
    TestHttpServer server;
    // After the head and start, each paragraph is a piece of its own, sent 1000 ms apart. The body
    // is thus open but empty for the first second.
    server.Route("/next.html", TestHttpResponse::Trickle(head + start, words + words + words, words.size(), 1000));
    const std::string before = Page("before.html", "The page before");
    ASSERT_TRUE(LoadAndWait(before));
    window->SetUrl(server.Url("/next.html").c_str());
    ASSERT_TRUE(WaitFor([&] { return Status().rfind("Receiving: ", 0) == 0; })) << Status();
    // The condition is never true, so this is a plain pause of 300 ms. It has to stay well below
    // the 1000 ms before the first words, or the next check would find them drawn.
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(window->PageView()->ShownLocation(), before) << "nothing to show yet: the page before stays";
    EXPECT_TRUE(WaitFor([&] { return window->PageView()->ShowsPreview(); })) << "the first words are drawn";
    EXPECT_TRUE(WaitFor([&] { return !window->PageView()->IsWaiting(); }));
    EXPECT_EQ(window->PageView()->ShownLocation(), server.Url("/next.html"));
}

TEST_F(LoadingWindowTest, TheFieldAndTheBarSayWhatIsShown)
{
    // A failure's words stay while its page is shown, which the field
    // names; the next page's load clears them.
    const std::string refused = TestHttpServer::RefusedUrl("/gone.html");
    window->SetUrl(refused.c_str());
    ASSERT_TRUE(WaitFor([&] { return window->PageView()->ShowsFailure(); }));
    EXPECT_EQ(Status().rfind("Could not load ", 0), 0u) << Status();
    EXPECT_TRUE(WaitFor([&] { return Field() == refused; })) << Field();
    const std::string next = Page("next.html", "The next page");
    ASSERT_TRUE(LoadAndWait(next));
    // The page's load ends with its own message, which shows that the failure's words have gone.
    EXPECT_TRUE(WaitFor([&] { return Status().rfind("Done in ", 0) == 0; })) << Status();
    EXPECT_EQ(Field(), next);

    // What a person is typing is not replaced by a page that arrives.
    UrlText* field = window->LocationField();
    field->setFocus();
    // Without real keyboard focus the field does not count as being typed in and the rest would
    // prove nothing, so the test is skipped rather than failed.
    if (!WaitFor([&] { return field->hasFocus(); }, 2000))
        GTEST_SKIP() << "the platform gives the field no keyboard focus";
    const std::string third = Page("third.html", "The third page");
    window->SetUrl(third.c_str());
    field->setText("half typ");
    // In a QLineEdit setText clears the modified mark that real typing sets, so the mark is set by
    // hand, and only after the text.
    field->setModified(true);
    ASSERT_TRUE(WaitFor([&] { return window->PageView()->ShownLocation() == third; }));
    // Lets updates that are still queued run, so that a late change of the field would show in the
    // check below.
    QCoreApplication::processEvents();
    EXPECT_EQ(Field(), "half typ");
}
