#include "Engine/Browsing/HTMLFrame.h"

#include "Engine/Browsing/History.h"
#include "Engine/Html/DocFormater.h"
#include "Engine/Loading/Cache.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/ResourceGetter.h"
#include "Engine/Loading/Url.h"
#include "Platform/Core/DataIO.h"
#include "Platform/Core/Looper.h"
#include "tests/Support/FakeFrame.h"
#include "tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32 kCurl = FourCC("CURL");

// Stands for the window: never run, it keeps what the frame and its worker
// post, and the test takes the messages out.
class TestLooper : public BLooper {
public:
    TestLooper() : BLooper("test window", B_NORMAL_PRIORITY, 100) {}

    // The first message with command what, waiting up to timeout for it;
    // other messages are kept in order.
    std::unique_ptr<BMessage> Take(uint32 what, std::chrono::milliseconds timeout = std::chrono::milliseconds(0))
    {
        auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            while (std::unique_ptr<BMessage> m = Dequeue(false))
                kept.push_back(std::move(m));
            for (size_t i = 0; i < kept.size(); i++) {
                if (kept[i]->what == what) {
                    std::unique_ptr<BMessage> found = std::move(kept[i]);
                    kept.erase(kept.begin() + long(i));
                    return found;
                }
            }
            if (std::chrono::steady_clock::now() >= end)
                return nullptr;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::vector<std::unique_ptr<BMessage>> kept;
};

MemoryResource* Page(const char* text, const char* type = "text/html")
{
    auto* r = new MemoryResource;
    auto* io = new BMallocIO;
    io->Write(text, std::strlen(text));
    r->SetData(io);
    r->size = int32_t(std::strlen(text));
    r->SetMimeType(type);
    return r;
}

// A response without data: a redirect when location is set.
MemoryResource* Redirect(const char* location)
{
    auto* r = new MemoryResource;
    r->SetLocation(location);
    return r;
}

size_t CountOf(const std::string& text, const std::string& piece)
{
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        n++;
    return n;
}

class FrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        Cache::cache.ClearAll();
        History::history.Clear();
        frame = std::make_unique<FakeFrame>(&window);
    }
    void TearDown() override
    {
        frame.reset();
        Cache::cache.ClearAll();
        History::history.Clear();
    }
    // Runs a navigation step with standard output captured.
    template <typename F>
    std::string Out(F step)
    {
        testing::internal::CaptureStdout();
        step();
        return testing::internal::GetCapturedStdout();
    }

    TestLooper window;
    std::unique_ptr<FakeFrame> frame;
};

using FrameThreadTest = FrameTest;

}   // namespace

TEST_F(FrameTest, EmptyLocationAlertsAndChangesNothing)
{
    frame->SetUrl("");
    frame->SetUrl(static_cast<const char*>(nullptr));
    frame->SetUrl(new UrlQuery);   // a query without location
    EXPECT_EQ(frame->alerts, std::vector<std::string>(3, "Invalid URL (empty string)"));
    EXPECT_FALSE(frame->IsWaiting());
    EXPECT_TRUE(frame->log.empty());
}

TEST_F(FrameTest, InvalidLocationAlertsWithTheReason)
{
    frame->SetUrl("file:///no/such/pending.html");   // a navigation in progress
    ASSERT_TRUE(frame->IsWaiting());
    frame->ClearLog();
    std::string longHost = "http://" + std::string(300, 'x') + "/";
    const struct {
        const char* location;
        const char* alert;
    } kCases[] = {
        {"http://h:0/", "Invalid URL: port out of range"},
        {"http://h:99999999999/", "Invalid URL: port out of range"},
        {"http://h/a\x1b[2J", "Invalid URL: control character in location"},
        {longHost.c_str(), "Invalid URL: host name too long"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.alert);
        frame->alerts.clear();
        testing::internal::CaptureStderr();
        frame->SetUrl(c.location);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(frame->alerts, std::vector<std::string>{c.alert});
        ASSERT_TRUE(frame->IsWaiting());
        EXPECT_STREQ(frame->PendingUrl()->String(), "file:///no/such/pending.html");
        EXPECT_TRUE(frame->log.empty());
    }
}

TEST_F(FrameTest, CachedPageShowsInOneCall)
{
    Cache::cache.AddResource("http://cached.test/page.html", Page("hello"));
    std::string out = Out([&] { frame->SetUrl("http://cached.test/page.html"); });
    EXPECT_EQ(out,
        "HTMLFrame::CheckUrl() success\n"
        "text/html is a known mimetype\n"
        "HTMLFrame::ModifyUrl() : parse_html\n"
        "HTMLFrame::ModifyUrl() : Refresh\n");
    // The page starts on the view's own background (SetFrameColor null).
    EXPECT_EQ(frame->log, (std::vector<std::string>{"IncResourceWaiting", "SetFrameColor", "Refresh",
                              "NewDocumentLoaded", "DecResourceWaiting"}));
    EXPECT_FALSE(frame->IsWaiting());
    ASSERT_NE(frame->GetDocument().url, nullptr);
    EXPECT_STREQ(frame->GetDocument().url->String(), "http://cached.test/page.html");
    ASSERT_NE(frame->Formatter(), nullptr);
    EXPECT_EQ(frame->Formatter()->frame, frame.get());

    std::unique_ptr<BMessage> curl = window.Take(kCurl);
    ASSERT_NE(curl, nullptr);
    const char* posted = nullptr;
    ASSERT_EQ(curl->FindString("URL", &posted), B_OK);
    EXPECT_STREQ(posted, "http://cached.test/page.html");

    ASSERT_NE(History::history.head, nullptr);
    EXPECT_STREQ(History::history.head->url.String(), "http://cached.test/page.html");
    EXPECT_EQ(History::history.head->next, nullptr);

    // A relative link resolves against the page shown.
    Cache::cache.AddResource("http://cached.test/next.html", Page("<p>next"));
    Out([&] { frame->SetUrl("next.html"); });
    EXPECT_STREQ(frame->GetDocument().url->String(), "http://cached.test/next.html");
}

TEST_F(FrameTest, TypeIsOnlyADiagnostic)
{
    const struct {
        const char* type;
        const char* line;
        bool toStdout;
    } kCases[] = {
        {"text/plain", "text/plain is a known mimetype\n", true},
        {"image/jpg", "image/jpg is a known mimetype\n", true},
        {"image/png", "mimetype = image/png is unknown\n", false},
        {nullptr, "mimetype = notype is unknown\n", false},
    };
    int i = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        std::string key = "http://types.test/" + std::to_string(i++);
        Cache::cache.AddResource(key.c_str(), Page("data", c.type));
        testing::internal::CaptureStderr();
        std::string out = Out([&] { frame->SetUrl(key.c_str()); });
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE((c.toStdout ? out : err).find(c.line), std::string::npos);
        EXPECT_NE(out.find("HTMLFrame::ModifyUrl() : parse_html\n"), std::string::npos);   // parsed all the same
        EXPECT_STREQ(frame->GetDocument().url->String(), key.c_str());
    }
}

TEST_F(FrameThreadTest, QueuedPageArrivesWithTheWorkersNotification)
{
    std::string dir = MakeTempDir("velnor-frame");
    std::string path = dir + "/page.html";
    std::ofstream(path) << "<p>local";
    std::string location = "file://" + path;

    testing::internal::CaptureStderr();
    // Holding the worker's lock keeps it from handling the request before
    // the frame has looked in the cache.
    frame->Getter()->Lock();
    std::string out = Out([&] { frame->SetUrl(location.c_str()); });
    frame->Getter()->Unlock();
    EXPECT_EQ(out, "HTMLFrame::CheckUrl() waiting but not avail\n");
    EXPECT_TRUE(frame->IsWaiting());
    EXPECT_EQ(frame->waiting, 1);

    std::unique_ptr<BMessage> done = window.Take(kMsgDownloaded, std::chrono::seconds(20));
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(done, nullptr) << err;
    bool reformat = false;
    EXPECT_EQ(done->FindBool("reformat", &reformat), B_OK);
    EXPECT_TRUE(reformat);

    out = Out([&] { frame->CheckUrl(); });
    EXPECT_EQ(out.rfind("HTMLFrame::CheckUrl() success\n", 0), 0u) << out;
    EXPECT_FALSE(frame->IsWaiting());
    EXPECT_EQ(frame->waiting, 0);
    EXPECT_STREQ(frame->GetDocument().url->String(), location.c_str());
    EXPECT_NE(window.Take(kCurl), nullptr);

    out = Out([&] { frame->CheckUrl(); });
    EXPECT_EQ(out, "HTMLFrame::CheckUrl() not waiting\n");
    std::remove(path.c_str());
    rmdir(dir.c_str());
}

TEST_F(FrameTest, RedirectsResolveAgainstTheRedirectingUrl)
{
    Cache::cache.AddResource("http://r.test/a/x.html", Redirect("b.html"));
    Cache::cache.AddResource("http://r.test/a/b.html", Redirect("../c/d.html"));
    Cache::cache.AddResource("http://r.test/c/d.html", Page("<p>there"));
    std::string out = Out([&] { frame->SetUrl("http://r.test/a/x.html"); });
    EXPECT_EQ(out.rfind("HTMLFrame::CheckUrl() trying new location : b.html\n"
                        "HTMLFrame::CheckUrl() trying new location : ../c/d.html\n"
                        "HTMLFrame::CheckUrl() success\n",
                  0),
        0u)
        << out;
    EXPECT_STREQ(frame->GetDocument().url->String(), "http://r.test/c/d.html");
    // Only the page reached enters the history.
    ASSERT_NE(History::history.head, nullptr);
    EXPECT_STREQ(History::history.head->url.String(), "http://r.test/c/d.html");
    EXPECT_EQ(History::history.head->next, nullptr);
}

TEST_F(FrameTest, EmptyResponseWithoutNewLocationSpendsTheBudget)
{
    const char* kLocations[] = {"http://e.test/self", nullptr};
    for (const char* location : kLocations) {
        SCOPED_TRACE(location ? location : "(no location)");
        Cache::cache.ClearAll();
        Cache::cache.AddResource("http://e.test/self", Redirect(location));
        std::string out = Out([&] { frame->SetUrl("http://e.test/self"); });
        EXPECT_EQ(CountOf(out, "HTMLFrame::CheckUrl() url empty but and no new location \n"), 10u);
        EXPECT_EQ(CountOf(out, "HTMLFrame::CheckUrl() waiting but not avail\n"), 1u);
        ASSERT_TRUE(frame->IsWaiting());
        EXPECT_EQ(frame->PendingQuery()->redirectBudget, 0);
        EXPECT_STREQ(frame->PendingQuery()->Url(), "http://e.test/self");
    }
}

TEST_F(FrameTest, RedirectBudgetIsTen)
{
    const struct {
        int redirects;
        bool shown;
    } kCases[] = {{1, true}, {10, true}, {11, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.redirects);
        Cache::cache.ClearAll();
        frame = std::make_unique<FakeFrame>(&window);
        for (int i = 0; i < c.redirects; i++) {
            std::string key = "http://b.test/" + std::to_string(i);
            std::string next = "/" + std::to_string(i + 1);
            Cache::cache.AddResource(key.c_str(), Redirect(next.c_str()));
        }
        std::string last = "http://b.test/" + std::to_string(c.redirects);
        Cache::cache.AddResource(last.c_str(), Page("<p>end"));
        std::string out = Out([&] { frame->SetUrl("http://b.test/0"); });
        EXPECT_EQ(CountOf(out, "trying new location"), size_t(std::min(c.redirects, 10)));
        EXPECT_EQ(frame->IsWaiting(), !c.shown);
        if (c.shown) {
            EXPECT_STREQ(frame->GetDocument().url->String(), last.c_str());
        } else {
            EXPECT_EQ(frame->GetDocument().url, nullptr);
            EXPECT_STREQ(frame->PendingUrl()->String(), "http://b.test/10");
            EXPECT_NE(out.find("HTMLFrame::CheckUrl() waiting but not avail\n"), std::string::npos);
        }
    }
}

TEST_F(FrameTest, RemoteServerCannotRedirectToALocalFile)
{
    Cache::cache.AddResource("http://evil.test/", Redirect("file:///etc/passwd"));
    testing::internal::CaptureStderr();
    std::string out = Out([&] { frame->SetUrl("http://evil.test/"); });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountOf(err, "HTMLFrame::CheckUrl() redirect to local file refused : file:///etc/passwd\n"), 1u);
    EXPECT_EQ(out, "HTMLFrame::CheckUrl() waiting but not avail\n");
    EXPECT_TRUE(frame->IsWaiting());
    EXPECT_EQ(frame->PendingQuery()->redirectBudget, 10);
    EXPECT_EQ(frame->GetDocument().url, nullptr);

    // Bytes that parsing drops do not hide the protocol.
    Cache::cache.AddResource("http://evil.test/tab", Redirect("\tfi\nle:///etc/passwd"));
    testing::internal::CaptureStderr();
    Out([&] { frame->SetUrl("http://evil.test/tab"); });
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("redirect to local file refused"), std::string::npos);
    EXPECT_STREQ(frame->PendingUrl()->String(), "http://evil.test/tab");

    // A local page may lead to another local page.
    Cache::cache.AddResource("file:///local/a.html", Redirect("file:///local/b.html"));
    Cache::cache.AddResource("file:///local/b.html", Page("<p>b"));
    Out([&] { frame->SetUrl("file:///local/a.html"); });
    ASSERT_NE(frame->GetDocument().url, nullptr);
    EXPECT_STREQ(frame->GetDocument().url->String(), "file:///local/b.html");
}

TEST_F(FrameTest, SelectNeedsAFormatter)
{
    EXPECT_FALSE(frame->Select(10, 10, ACTION_CLICK));
    EXPECT_FALSE(frame->Select(10, 10, ACTION_MOVE));
    Cache::cache.AddResource("http://s.test/", Page("<a href=x>x</a>"));
    Out([&] { frame->SetUrl("http://s.test/"); });
    ASSERT_NE(frame->Formatter(), nullptr);
    frame->ClearLog();
    frame->Select(10, 10, ACTION_MOVE);
    EXPECT_FALSE(frame->IsWaiting());   // hovering never navigates
    EXPECT_TRUE(frame->Calls("IncResourceWaiting").empty());
}

TEST_F(FrameTest, AbandonedAndStoppedNavigationsAreReleased)
{
    Out([&] { frame->SetUrl("file:///no/such/first.html"); });
    Out([&] { frame->SetUrl("file:///no/such/second.html"); });
    ASSERT_TRUE(frame->IsWaiting());
    EXPECT_STREQ(frame->PendingUrl()->String(), "file:///no/such/second.html");
    frame->ClearLog();
    frame->Stop();
    EXPECT_FALSE(frame->IsWaiting());
    EXPECT_EQ(frame->PendingQuery(), nullptr);
    EXPECT_EQ(frame->log, std::vector<std::string>{"DecResourceWaiting"});
    frame->Stop();   // nothing pending: nothing happens
    EXPECT_EQ(frame->log.size(), 1u);
    // The worker still ends both fetches and writes its own lines; wait for
    // them so they do not land in the captured output below.
    for (int i = 0; i < 2; i++)
        ASSERT_NE(window.Take(kMsgDownloaded, std::chrono::seconds(20)), nullptr);
    EXPECT_EQ(Out([&] { frame->CheckUrl(); }), "HTMLFrame::CheckUrl() not waiting\n");
}

TEST_F(FrameTest, ModifyUrlWithoutResourceKeepsThePage)
{
    Cache::cache.AddResource("http://m.test/shown", Page("<p>shown"));
    Out([&] { frame->SetUrl("http://m.test/shown"); });
    DocFormater* shown = frame->Formatter();
    frame->ClearLog();
    Cache::cache.SetResourceGetter(nullptr);   // the request stays pending
    auto* other = new Url("file:///no/such/other.html", nullptr, true, false);
    Out([&] { frame->ModifyUrl(other); });
    EXPECT_EQ(frame->Formatter(), shown);
    EXPECT_STREQ(frame->GetDocument().url->String(), "http://m.test/shown");
    EXPECT_TRUE(frame->log.empty());
    frame->ModifyUrl(nullptr);
}

TEST_F(FrameTest, BackAndForwardDoNotRecord)
{
    Cache::cache.AddResource("http://h.test/a", Page("<p>a"));
    Cache::cache.AddResource("http://h.test/b", Page("<p>b"));
    Out([&] { frame->SetUrl("http://h.test/a"); });
    Out([&] { frame->SetUrl("http://h.test/b"); });
    History::HistLine* head = History::history.head;
    ASSERT_NE(head, nullptr);

    Out([&] { frame->Back(); });
    EXPECT_STREQ(frame->GetDocument().url->String(), "http://h.test/a");
    EXPECT_EQ(History::history.head, head);
    EXPECT_TRUE(History::history.HasForward());
    Out([&] { frame->Back(); });   // no earlier page: nothing happens
    EXPECT_STREQ(frame->GetDocument().url->String(), "http://h.test/a");

    Out([&] { frame->Forward(); });
    EXPECT_STREQ(frame->GetDocument().url->String(), "http://h.test/b");
    EXPECT_EQ(History::history.head, head);
    EXPECT_FALSE(History::history.HasForward());
    EXPECT_EQ(frame->documentsLoaded, 4);
}

TEST_F(FrameTest, ConstructionAndDestruction)
{
    EXPECT_EQ(frame->width, 600);
    EXPECT_EQ(frame->height, 400);
    EXPECT_EQ(frame->Looper(), &window);
    ASSERT_NE(frame->Getter(), nullptr);
    EXPECT_STREQ(frame->Getter()->Name(), "Http worker");
    EXPECT_EQ(frame->Getter()->Priority(), 10);
    EXPECT_EQ(frame->Getter()->Capacity(), 100);
    EXPECT_TRUE(frame->Getter()->IsRunning());
    const Document& d = frame->GetDocument();
    EXPECT_EQ(d.title, nullptr);
    EXPECT_EQ(d.linkCount, 0);
    EXPECT_EQ(d.url, nullptr);
    EXPECT_EQ(d.icon, nullptr);
    frame->Resize(320, 200);
    EXPECT_EQ(frame->width, 320);
    EXPECT_TRUE(frame->log.empty());   // Resize does nothing else

    // A frame destroyed with a download queued stops its worker cleanly, and
    // the cache forgets the worker.
    Out([&] { frame->SetUrl("file:///no/such/late.html"); });
    frame.reset();
    testing::internal::CaptureStderr();
    Url after("file:///no/such/after.html", nullptr, true, false);   // nothing to post to
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(after.GetResource(), nullptr);
}

TEST_F(FrameTest, SelectFollowsLinksAndHoverOnlyTells)
{
    std::string longHref = "/" + std::string(100, 'p') + ".html";
    const struct {
        std::string href;
        bool clicked;          // Select's answer to a click
        std::string message;   // the level 1 message; empty: none
        std::string shown;     // the page afterwards
    } kCases[] = {
        {"target.html", true, "New URL selected : target.html (name=none)", "http://sel.test/target.html"},
        {longHref, true, ("New URL selected : " + longHref).substr(0, 78), "http://sel.test" + longHref},
        {"javascript:1", false, "", "http://sel.test/"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.href);
        Cache::cache.ClearAll();
        frame = std::make_unique<FakeFrame>(&window);
        std::string html = "<a href=\"" + c.href + "\">link</a> text";
        Cache::cache.AddResource("http://sel.test/", Page(html.c_str()));
        Cache::cache.AddResource(c.shown.c_str(), Page("there"));
        Out([&] { frame->SetUrl("http://sel.test/"); });
        ASSERT_NE(frame->Formatter(), nullptr);
        frame->Formatter()->format();   // "link" covers x 0..27, y 0..15
        frame->ClearLog();

        EXPECT_FALSE(frame->Select(500, 300, ACTION_CLICK));   // nothing there
        bool hovered = frame->Select(5, 5, ACTION_MOVE);
        if (c.clicked) {
            EXPECT_TRUE(hovered);
            EXPECT_EQ(frame->Calls("Message 2 "), std::vector<std::string>{"Message 2 link to " + c.href});
        }
        EXPECT_FALSE(frame->IsWaiting());   // hovering never navigates
        EXPECT_STREQ(frame->GetDocument().url->String(), "http://sel.test/");
        EXPECT_TRUE(frame->Calls("Message 1").empty());

        testing::internal::CaptureStderr();
        bool clicked = false;
        Out([&] { clicked = frame->Select(5, 5, ACTION_CLICK); });
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(clicked, c.clicked);
        std::vector<std::string> info = frame->Calls("Message 1 ");
        if (c.message.empty()) {
            EXPECT_TRUE(info.empty());
        } else {
            ASSERT_EQ(info.size(), 1u);
            EXPECT_EQ(info[0], "Message 1 " + c.message);
        }
        EXPECT_STREQ(frame->GetDocument().url->String(), c.shown.c_str());
    }
}
