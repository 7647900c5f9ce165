// The browser window's preferences command and what OK changes in the
// browser: the dialog it opens, "Clear now" on the real disk cache, the page
// drawn again with the new fonts, Home, and the proxy of the next request.
#include "Engine/Browsing/History.h"
#include "Engine/Loading/Cache.h"
#include "Prefs/Model/Pref.h"
#include "Prefs/Window/PrefWindow.h"
#include "UI/HTMLView.h"
#include "UI/UiCodes.h"
#include "UI/UrlText.h"
#include "UI/VNWindow.h"
#include "tests/Prefs/Window/PrefWindowTestSupport.h"
#include "tests/Support/TestHttpServer.h"
#include "tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QPushButton>

#include <memory>
#include <set>
#include <string>

namespace {

// Runs the preferences dialog against a real browser window. OK writes into the process-wide
// Pref::Default and pages land in the process-wide history, so both are put back around each test.
class PreferencesCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        root = std::make_unique<PrivateConfigRoot>("velnor-prefcommand");
        ASSERT_FALSE(root->Path().empty());
        // This copy is taken before SetOnline(false) and before a dialog can change a value, so
        // TearDown restores what the test found.
        saved = std::make_unique<Pref>(Pref::Default);
        History::history.Clear();
        Pref::Default.SetOnline(false);
        window = new VNWindow(QRect(10, 30, 600, 400));
        window->show();
    }
    void TearDown() override
    {
        // Dialogs a test leaves open are deleted ahead of the window and before the preferences
        // are restored. The private folder goes last, when nothing that may use it is left.
        for (PrefWindow* w : OpenPrefWindows())
            delete w;
        delete window.data();
        DeleteClosed();
        History::history.Clear();
        Pref::Default = *saved;
        Pref::Default.SetOnline(true);
        root.reset();
    }
    // The dialog the Edit menu's "Preferences..." opens.
    PrefWindow* OpenFromMenu()
    {
        // Counted before the trigger because earlier dialogs may still be open: the second call in
        // a test waits for two, not one.
        size_t before = OpenPrefWindows().size();
        QAction* item = window->FindItem(ui::kPreferences);
        EXPECT_NE(item, nullptr);
        if (!item)
            return nullptr;
        item->trigger();
        if (!WaitFor([&] { return OpenPrefWindows().size() == before + 1; }))
            return nullptr;
        // The new dialog is the one not yet in known, so nothing depends on the order of the list.
        // A null result means that no dialog appeared, and callers assert on it.
        for (PrefWindow* w : OpenPrefWindows())
            if (!known.count(w)) {
                known.insert(w);
                QApplication::setActiveWindow(w);
                return w;
            }
        return nullptr;
    }
    std::string Page(const char* name, const std::string& body)
    {
        std::string path = root->Path() + "/" + name;
        WriteTestFile(path, "<html><body>" + body + "</body></html>");
        return "file://" + path;
    }
    bool Shows(const std::string& url)
    {
        // The location field changes once the window shows the page, which makes it the sign that
        // a load is done.
        return WaitFor([&] { return window->LocationField()->text().toStdString() == url; });
    }

    std::unique_ptr<PrivateConfigRoot> root;
    std::unique_ptr<Pref> saved;
    QPointer<VNWindow> window;
    std::set<PrefWindow*> known;
};

}   // namespace

TEST_F(PreferencesCommandTest, EachCommandOpensANewDialog)
{
    PrefWindow* a = OpenFromMenu();
    PrefWindow* b = OpenFromMenu();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    for (PrefWindow* w : {a, b}) {
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->windowTitle(), "Preferences");
        EXPECT_FALSE(w->isModal());
        // The first size: 400 by 300 between the frame's edges, unless the
        // controls need more.
        EXPECT_GE(w->width(), PrefWindow::kFrame.width());
        EXPECT_GE(w->height(), PrefWindow::kFrame.height());
    }
}

TEST_F(PreferencesCommandTest, ClearNowEmptiesTheCacheAtOnceAndCancelKeepsTheLocation)
{
    std::string url = Page("cached.html", "<p>kept in the cache</p>");
    window->SetUrl(url.c_str());
    ASSERT_TRUE(Shows(url));
    // Without this entry in memory, the -1 expected after "Clear now" would prove nothing.
    ASSERT_EQ(Cache::cache.StateOf(url.c_str()), Cache::kInMemory);
    const std::string location = Pref::Default.CacheLocationCopy();

    PrefWindow* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    auto* field = ControlOf<QLineEdit>(w, "cache_location");
    // The path is typed and the field is left before Cancel, so a dialog that passed edits on as
    // they are made would be caught by the last check.
    Type(field, "/tmp/elsewhere/");
    Leave(field);
    ControlOf<QPushButton>(w, "clear_now")->click();
    EXPECT_EQ(Cache::cache.StateOf(url.c_str()), -1) << "emptied before the dialog closes";
    ControlOf<QPushButton>(w, "cancel_button")->click();
    EXPECT_EQ(Pref::Default.CacheLocationCopy(), location);
}

TEST_F(PreferencesCommandTest, OkDrawsThePageAgainWithTheNewFontSize)
{
    std::string url = Page("words.html", "<p>" + std::string(40, 'w') + " some words that wrap on a narrow page</p>"
            "<p>and a second paragraph below the first</p>");
    window->SetUrl(url.c_str());
    ASSERT_TRUE(Shows(url));
    HTMLView* view = window->PageView();
    // The comma drops Settle()'s result, so the wait ends on the height alone: the page must be
    // laid out before its height can serve as the starting value.
    ASSERT_TRUE(WaitFor([&] { return view->Settle(), view->DocumentHeight() > 0; }));
    const int before = view->DocumentHeight();

    PrefWindow* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    // Pages without a declared encoding are shown with the Western fonts.
    ChooseItem(w, "for_encoding", "Western");
    // The encoding is chosen first because the size applies to the encoding selected at that
    // moment.
    ChooseItem(w, "prop_font_size", "24");
    ControlOf<QPushButton>(w, "ok_button")->click();
    // Larger type is taller and also wraps into more lines, so the page must grow by more than
    // half: a height of 80 has to pass 120.
    EXPECT_TRUE(WaitFor([&] {
        view->Settle();
        return view->DocumentHeight() > before * 3 / 2;
    })) << before << " -> " << view->DocumentHeight();
    // Drawn again, not visited again.
    EXPECT_FALSE(History::history.HasBack());
    EXPECT_EQ(window->LocationField()->text().toStdString(), url);
}

TEST_F(PreferencesCommandTest, HomeOpensTheHomePageSetInTheDialog)
{
    std::string home = Page("home.html", "<p>home</p>");
    PrefWindow* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    std::string why;
    // SetControl works a control by its name, and for the button an empty value is enough to press
    // it. On failure the reason is left in why.
    ASSERT_TRUE(w->SetControl("home_page", home.c_str(), &why)) << why;
    ASSERT_TRUE(w->SetControl("ok_button", "", &why)) << why;
    window->FindItem(ui::kHome)->trigger();
    EXPECT_TRUE(Shows(home));
}

TEST_F(PreferencesCommandTest, TheProxyFieldsRouteTheNextRequest)
{
    // A scripted server standing in for the proxy: it is sent the full URL.
    TestHttpServer proxy;
    ASSERT_TRUE(proxy.Ok());
    proxy.SetHandler([](const TestHttpRequest&) { return TestHttpResponse::Length("<p>through the proxy</p>"); });
    // SetUp went offline, and an offline browser would send the proxy nothing.
    Pref::Default.SetOnline(true);

    PrefWindow* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    // A click flips the box, so this counts on proxies being off when the dialog opens.
    ControlOf<QCheckBox>(w, "enable_proxies")->click();
    std::string why;
    ASSERT_TRUE(w->SetControl("http_proxy_name", "127.0.0.1", &why)) << why;
    ASSERT_TRUE(w->SetControl("http_proxy_port", std::to_string(proxy.Port()).c_str(), &why)) << why;
    ASSERT_TRUE(w->SetControl("ok_button", "", &why)) << why;

    // The .invalid domain is reserved and does not resolve, so the page can only arrive through
    // the proxy.
    const std::string url = "http://proxied.velnor.invalid/page.html";
    window->SetUrl(url.c_str());
    ASSERT_TRUE(proxy.WaitForRequests(1, 10000));
    // A direct request would name just /page.html; the full URL shows that the request was made in
    // the form meant for a proxy.
    EXPECT_EQ(proxy.Requests()[0].target, url);
    EXPECT_TRUE(Shows(url));
}
