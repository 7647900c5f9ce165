#include "Engine/Browsing/HTMLFrame.h"

#include "Engine/Browsing/History.h"
#include "Engine/Http/ConnectionMgr.h"
#include "Engine/Loading/Cache.h"
#include "Engine/Loading/Credentials.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/ResourceGetter.h"
#include "Engine/Loading/Url.h"
#include "Engine/Reader/DocFormater.h"
#include "Platform/Core/DataIO.h"
#include "Platform/Core/Looper.h"
#include "Platform/Graphics/BitmapDecoder.h"
#include "Prefs/Model/Pref.h"
#include "tests/Engine/Html/HtmlTestSupport.h"
#include "tests/Support/FakeFrame.h"
#include "tests/Support/TestHttpServer.h"
#include "tests/Support/TestPages.h"
#include "tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Command of the message that tells the window which location is now shown, under the name "URL".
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
        // The queue is searched before the deadline is checked, so a timeout of 0 still makes one
        // full pass.
        auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // Everything queued moves to kept before the search, so messages passed over earlier
            // are found first and arrival order holds.
            while (std::unique_ptr<BMessage> m = Dequeue(false))
                kept.push_back(std::move(m));
            for (size_t i = 0; i < kept.size(); i++) {
                if (kept[i]->what == what) {
                    // The message is moved out before its slot is erased; erasing first would
                    // destroy it.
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

    // Messages taken off the queue but not asked for yet. A test that wants to forget older ones
    // must also empty the queue, since clearing this alone leaves those not yet dequeued.
    std::vector<std::unique_ptr<BMessage>> kept;
};

// Builds a response as if it had been downloaded. The length is set apart from the data and both
// come from strlen, so text ends at its first null byte. A null type stands for a response that
// named none. Tests pass the result to the cache and do not delete it.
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
    // With a null location this is a response with neither data nor target, which the failure
    // tests use as an empty answer.
    auto* r = new MemoryResource;
    r->SetLocation(location);
    return r;
}

size_t CountOf(const std::string& text, const std::string& piece)
{
    size_t n = 0;
    // Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice
    // in "aaa".
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        n++;
    return n;
}

// Cache and history outlive a test, so both are cleared before and after it. A test may replace
// frame to start over, but the window stays the same and keeps messages from the earlier frame.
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
        // The frame goes first, so its worker is gone before the cache it works with is cleared.
        frame.reset();
        Cache::cache.ClearAll();
        History::history.Clear();
    }
    // Runs a navigation step with standard output captured.
    template <typename F>
    std::string Out(F step)
    {
        // Google Test allows one capture of a stream at a time, so calls of Out must not be nested
        // or placed inside another capture of standard output.
        testing::internal::CaptureStdout();
        step();
        return testing::internal::GetCapturedStdout();
    }

    // Declared before frame and so destroyed after it: the frame and its worker post here as long
    // as they live.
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
    // One alert for each of the three forms of an empty request, with no wait begun and no call
    // made on the view.
    EXPECT_EQ(frame->alerts, std::vector<std::string>(3, "Invalid URL (empty string)"));
    EXPECT_FALSE(frame->IsWaiting());
    EXPECT_TRUE(frame->log.empty());
}

TEST_F(FrameTest, InvalidLocationAlertsWithTheReason)
{
    frame->Getter()->Lock();   // the request stays pending while the frame looks
    frame->SetUrl("file:///no/such/pending.html");   // a navigation in progress
    bool waiting = frame->IsWaiting();
    frame->Getter()->Unlock();
    ASSERT_TRUE(waiting);
    frame->ClearLog();
    std::string longHost = "http://" + std::string(300, 'x') + "/";
    const struct {
        const char* location;
        const char* alert;
    } kCases[] = {
        {"http://h:65616/", "Invalid URL: port out of range"},
        {"http://h:99999999999/", "Invalid URL: port out of range"},
        {"http://h:-1/", "Invalid URL: invalid port"},
        {"http://a b/", "Invalid URL: forbidden character in host name"},
        {longHost.c_str(), "Invalid URL: host name too long"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.alert);
        frame->alerts.clear();
        testing::internal::CaptureStderr();
        frame->SetUrl(c.location);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(frame->alerts, std::vector<std::string>{c.alert});
        EXPECT_EQ(frame->messages, std::vector<std::string>{c.alert});
        frame->messages.clear();
        ASSERT_TRUE(frame->IsWaiting());
        EXPECT_STREQ(frame->PendingUrl()->String(), "file:///no/such/pending.html");
        EXPECT_EQ(frame->log, std::vector<std::string>{std::string("Message 1 ") + c.alert});
        frame->ClearLog();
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
    EXPECT_EQ(frame->Formatter()->Host(), frame.get());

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

TEST_F(FrameTest, OnePageWhateverItsSpellingAndNoPasswordShown)
{
    // The cache key is the serialised URL: another spelling finds the page.
    Cache::cache.AddResource("http://cached.test/a/b", Page("hello"));
    Out([&] { frame->SetUrl("HTTP://Cached.TEST:80/a/./c/../b"); });
    ASSERT_NE(frame->GetDocument().url, nullptr);
    EXPECT_STREQ(frame->GetDocument().url->String(), "http://cached.test/a/b");
    EXPECT_TRUE(frame->Failure().empty());

    // User info stays in the key; the location field and the history get
    // the URL without the password.
    Cache::cache.AddResource("http://joe:secret@cached.test/p", Page("mine"));
    while (window.Take(kCurl)) {
    }
    Out([&] { frame->SetUrl("http://joe:secret@cached.test/p#top"); });
    ASSERT_NE(frame->GetDocument().url, nullptr);
    EXPECT_STREQ(frame->GetDocument().url->String(), "http://joe:secret@cached.test/p");
    std::unique_ptr<BMessage> curl = window.Take(kCurl);
    ASSERT_NE(curl, nullptr);
    const char* posted = nullptr;
    ASSERT_EQ(curl->FindString("URL", &posted), B_OK);
    EXPECT_STREQ(posted, "http://joe@cached.test/p#top");
    ASSERT_NE(History::history.head, nullptr);
    EXPECT_STREQ(History::history.head->url.String(), "http://joe@cached.test/p#top");
}

TEST_F(FrameTest, AServerAskingForCredentialsIsAskedAgainOncePerAnswer)
{
    // A 401 without a page, asking for Basic credentials.
    auto locked = [] {
        MemoryResource* r = Page("");
        r->size = 0;
        r->ok = false;
        r->status = 401;
        r->asksBasicAuth = true;
        r->authRealm = "Door";
        return r;
    };
    Cache::cache.AddResource("http://locked.test/p", locked());
    Cache::cache.AddResource("http://ann:right@locked.test/p", Page("inside"));
    Cache::cache.AddResource("http://ann:wrong@locked.test/p", locked());
    static std::string answer;
    static int asked;
    Credentials::SetAsker([](const char* site, const char* realm, std::string* user, std::string* password) {
        asked++;
        EXPECT_STREQ(site, "http://locked.test/p");
        EXPECT_STREQ(realm, "Door");
        *user = "ann";
        *password = answer;
        return true;
    });
    const struct {
        const char* location;
        const char* answer;
        const char* shown;   // what the frame shows, "" for a failure
        int asked;
    } kCases[] = {
        {"http://locked.test/p", "right", "http://ann:right@locked.test/p", 1},
        // The refused answer is not sent a second time.
        {"http://locked.test/p", "wrong", "", 2},
        {"http://ann:wrong@locked.test/p", "wrong", "", 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.location) + " " + c.answer);
        answer = c.answer;
        asked = 0;
        testing::internal::CaptureStderr();
        Out([&] { frame->SetUrl(c.location); });
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(frame->IsWaiting());
        EXPECT_EQ(asked, c.asked);
        ASSERT_NE(frame->GetDocument().url, nullptr);
        if (c.shown[0]) {
            EXPECT_STREQ(frame->GetDocument().url->String(), c.shown);
            EXPECT_TRUE(frame->Failure().empty()) << frame->Failure();
        } else {
            EXPECT_FALSE(frame->Failure().empty());
        }
    }
    Credentials::SetAsker(nullptr);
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
    // Pictures are shown on a page of their own: their decodes are over
    // before the test program ends.
    BitmapDecoder::WaitIdle();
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

    // The worker posts to the window instead of touching the frame, so the page changes only when
    // the window's side calls the frame.
    std::unique_ptr<BMessage> done = window.Take(kMsgDownloaded, std::chrono::seconds(20));
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(done, nullptr) << err;
    bool reformat = false;
    EXPECT_EQ(done->FindBool("reformat", &reformat), B_OK);
    EXPECT_TRUE(reformat);

    // Stands for the window's reaction to the notice: the frame looks in the cache again and now
    // finds the page.
    out = Out([&] { frame->CheckUrl(); });
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(out.rfind("HTMLFrame::CheckUrl() success\n", 0), 0u) << out;
    EXPECT_FALSE(frame->IsWaiting());
    EXPECT_EQ(frame->waiting, 0);
    EXPECT_STREQ(frame->GetDocument().url->String(), location.c_str());
    EXPECT_NE(window.Take(kCurl), nullptr);

    // A late or repeated notice finds no pending navigation and changes nothing.
    out = Out([&] { frame->CheckUrl(); });
    EXPECT_EQ(out, "HTMLFrame::CheckUrl() not waiting\n");
    std::remove(path.c_str());
    rmdir(dir.c_str());
}

// The notice the worker posts once it has fetched url (others are kept).
static std::unique_ptr<BMessage> NoticeFor(TestLooper& window, const std::string& url, std::chrono::milliseconds timeout)
{
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        // Waits in short slices so the deadline is checked often. A download notice for another
        // location is taken off and dropped when m goes out of scope; messages with other commands
        // stay in kept.
        std::unique_ptr<BMessage> m = window.Take(kMsgDownloaded, std::chrono::milliseconds(50));
        const char* fetched = nullptr;
        if (m && m->FindString("url", &fetched) == B_OK && url == fetched)
            return m;
    }
    return nullptr;
}

TEST_F(FrameThreadTest, StopFreesTheWorkerAndClosingDoesNotWaitForIt)
{
    TestHttpServer server;
    server.Route("/stall.html", TestHttpResponse::Silent());
    // The timeout holds for the whole process, so it is put back at the end.
    int savedTimeout = ConnectionMgr::Timeout();
    ConnectionMgr::SetTimeout(20000);   // far longer than anything below may take
    std::string dir = MakeTempDir("velnor-stop");
    std::string path = dir + "/next.html";
    WriteTestFile(path, "<p>next");
    std::string next = "file://" + path;
    testing::internal::CaptureStderr();

    Out([&] { frame->SetUrl(server.Url("/stall.html").c_str()); });
    // The request must have reached the server before Stop is called. Otherwise the worker might
    // not be inside the exchange yet and the test would miss the case it is for.
    ASSERT_TRUE(server.WaitForRequests(1, 10000));
    auto start = std::chrono::steady_clock::now();
    frame->Stop();
    EXPECT_FALSE(frame->IsWaiting());
    // This request goes to the worker that was just waiting on the silent server, so it is served
    // quickly only if Stop broke that wait.
    Out([&] { frame->SetUrl(next.c_str()); });
    std::unique_ptr<BMessage> done = NoticeFor(window, next, std::chrono::seconds(15));
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_NE(done, nullptr);
    // The bound lies well below the 20 second timeout, so a worker that merely timed out cannot
    // pass.
    EXPECT_LT(took, std::chrono::seconds(5)) << "the next request did not wait behind the silent server";
    // A null reason means that the worker reports no error, and the frame takes the page from the
    // cache.
    Out([&] { frame->DownloadEnded(next.c_str(), nullptr); });
    ASSERT_NE(frame->GetDocument().url, nullptr);
    EXPECT_STREQ(frame->GetDocument().url->String(), next.c_str());
    // What the stalled exchange had read never became a page in the cache.
    EXPECT_EQ(Cache::cache.StateOf(server.Url("/stall.html").c_str()), Cache::kExpired);

    // A window closing while its worker waits on a silent server.
    auto closing = std::make_unique<FakeFrame>(&window);
    // The second frame brings a worker of its own. The server counts requests from both, hence the
    // wait for two.
    Out([&] { closing->SetUrl(server.Url("/stall.html").c_str()); });
    ASSERT_TRUE(server.WaitForRequests(2, 10000));
    start = std::chrono::steady_clock::now();
    // The destructor has to end the worker, which is blocked in a read at this moment; waiting for
    // the timeout would take up to 20 seconds.
    closing.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    testing::internal::GetCapturedStderr();
    ConnectionMgr::SetTimeout(savedTimeout);
    std::remove(path.c_str());
    rmdir(dir.c_str());
}

TEST_F(FrameThreadTest, AMissingLocalFileFailsAtOnceEveryTime)
{
    // A link to a local file that is not there, followed again and again
    // from its page: each time ends on the failure page, none waits for a
    // download that never comes.
    std::string dir = MakeTempDir("velnor-missing");
    WriteTestFile(dir + "/page.html", "<p><a href=\"missing.html\">gone</a>");
    std::string page = "file://" + dir + "/page.html";
    std::string missing = "file://" + dir + "/missing.html";
    testing::internal::CaptureStderr();
    // Covers both courses: a location already in the cache is shown by SetUrl, another one needs
    // the worker's notice passed on. A failed assertion leaves only this lambda, not the test. The
    // second argument is the full location, as the notice names it, while the first may be
    // relative.
    auto navigate = [&](const std::string& location, const std::string& arrives) {
        Out([&] { frame->SetUrl(location.c_str()); });
        if (frame->IsWaiting()) {
            std::unique_ptr<BMessage> done = NoticeFor(window, arrives, std::chrono::seconds(15));
            ASSERT_NE(done, nullptr) << "no notice for " << arrives;
            const char* reason = nullptr;
            // A notice without a reason is passed on as null, the form for a download without an
            // error.
            if (done->FindString("reason", &reason) != B_OK)
                reason = nullptr;
            Out([&] { frame->DownloadEnded(arrives.c_str(), reason); });
        }
        EXPECT_FALSE(frame->IsWaiting()) << location;
    };
    navigate(page, page);
    ASSERT_FALSE(frame->ShowsFailure());
    // Three rounds, because a failure remembered from the first could leave a later request
    // without a notice.
    for (int click = 1; click <= 3; click++) {
        SCOPED_TRACE("click " + std::to_string(click));
        // Resolved against the page shown, which is why each round ends by going back to it.
        navigate("missing.html", missing);
        EXPECT_EQ(frame->Failure(), "There is no such file");
        navigate(page, page);
        EXPECT_FALSE(frame->ShowsFailure());
    }
    testing::internal::GetCapturedStderr();
    std::remove((dir + "/page.html").c_str());
    rmdir(dir.c_str());
}

TEST_F(FrameTest, RedirectsResolveAgainstTheRedirectingUrl)
{
    // From /a/x.html, b.html leads to /a/b.html. From there ../c/d.html climbs out of /a/ and
    // leads to /c/d.html. Both hops are cached, so the chain runs inside one SetUrl.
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

TEST_F(FrameTest, RedirectsAreFollowedWhateverTheirBody)
{
    // Nearly every server sends a short "Moved" page with its 301 or 302.
    MemoryResource* moved = Page("<html><body>Moved <a href=/new.html>here</a></body></html>");
    // A redirect status together with a location outranks the body, so the "Moved" text is not
    // shown.
    moved->status = 301;
    moved->SetLocation("/new.html");
    Cache::cache.AddResource("http://moved.test/old.html", moved);
    Cache::cache.AddResource("http://moved.test/new.html", Page("<p>the page"));
    std::string out = Out([&] { frame->SetUrl("http://moved.test/old.html"); });
    EXPECT_NE(out.find("HTMLFrame::CheckUrl() trying new location : /new.html\n"), std::string::npos) << out;
    ASSERT_NE(frame->GetDocument().url, nullptr);
    EXPECT_STREQ(frame->GetDocument().url->String(), "http://moved.test/new.html");
    EXPECT_FALSE(frame->ShowsFailure());

    // A page that only names its own location (200 with Content-Location),
    // and a 300 without any location, are pages.
    const struct {
        // Neither a location nor a 3xx status is enough for a page with data: 200 with a location
        // and 300 without one are both shown under the address asked for.
        int status;
        const char* location;
    } kPages[] = {{200, "http://moved.test/elsewhere.html"}, {300, nullptr}};
    for (const auto& c : kPages) {
        SCOPED_TRACE(c.status);
        std::string key = "http://moved.test/" + std::to_string(c.status);
        MemoryResource* page = Page("<p>shown");
        page->status = c.status;
        page->SetLocation(c.location);
        Cache::cache.AddResource(key.c_str(), page);
        out = Out([&] { frame->SetUrl(key.c_str()); });
        EXPECT_EQ(out.find("trying new location"), std::string::npos) << out;
        EXPECT_STREQ(frame->GetDocument().url->String(), key.c_str());
    }
}

TEST_F(FrameTest, RedirectBudgetIsTen)
{
    const struct {
        int redirects;
        bool shown;
    } kCases[] = {{1, true}, {10, true}, {11, false}};
    // With 10 redirects, /0 to /9 redirect and /10 is the page, which is just reached. With 11,
    // /10 redirects as well, but ten hops are spent by then and the navigation ends there.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.redirects);
        // The cases use the same addresses, so pages and redirects of the case before must go.
        Cache::cache.ClearAll();
        frame = std::make_unique<FakeFrame>(&window);
        for (int i = 0; i < c.redirects; i++) {
            std::string key = "http://b.test/" + std::to_string(i);
            std::string next = "/" + std::to_string(i + 1);
            Cache::cache.AddResource(key.c_str(), Redirect(next.c_str()));
        }
        std::string last = "http://b.test/" + std::to_string(c.redirects);
        Cache::cache.AddResource(last.c_str(), Page("<p>end"));
        testing::internal::CaptureStderr();
        std::string out = Out([&] { frame->SetUrl("http://b.test/0"); });
        testing::internal::GetCapturedStderr();
        // The eleventh redirect is not tried, so the count stops at 10.
        EXPECT_EQ(CountOf(out, "trying new location"), size_t(std::min(c.redirects, 10)));
        EXPECT_FALSE(frame->IsWaiting());
        // The failing case has to close its wait as well, or the window would seem busy for good.
        EXPECT_EQ(frame->waiting, 0);
        ASSERT_NE(frame->GetDocument().url, nullptr);
        if (c.shown) {
            EXPECT_STREQ(frame->GetDocument().url->String(), last.c_str());
            EXPECT_FALSE(frame->ShowsFailure());
        } else {
            // The chain ends where the budget ran out, on a failure page.
            EXPECT_STREQ(frame->GetDocument().url->String(), "http://b.test/10");
            EXPECT_NE(frame->Failure().find("redirect loop"), std::string::npos) << frame->Failure();
        }
    }
}

TEST_F(FrameTest, NavigationsThatBringNoPageEndOnAFailurePage)
{
    MemoryResource* empty404 = Redirect(nullptr);
    empty404->status = 404;
    Cache::cache.AddResource("http://f.test/gone", empty404);
    Cache::cache.AddResource("http://f.test/self", Redirect("http://f.test/self"));
    Cache::cache.AddResource("http://f.test/evil", Redirect("file:///etc/passwd"));
    Cache::cache.AddResource("http://f.test/tab", Redirect("\tfi\nle:///etc/passwd"));   // bytes parsing drops
    Cache::cache.AddResource("http://f.test/bad", Redirect("http://f.test:65536/"));
    Cache::cache.AddResource("http://f.test/empty", Redirect(nullptr));
    const struct {
        const char* location;
        const char* shown;    // the failure page's location
        const char* reason;   // what the page and the status line say
    } kCases[] = {
        {"http://f.test/gone", "http://f.test/gone", "The server answered with status 404 (Not Found) and sent no page"},
        {"http://f.test/self", "http://f.test/self",
            "The server sent the browser elsewhere too many times (a redirect loop)"},
        {"http://f.test/evil", "http://f.test/evil",
            "A remote page may not send the browser to a local file (file:///etc/passwd)"},
        {"http://f.test/tab", "http://f.test/tab",
            "A remote page may not send the browser to a local file (\tfi\nle:///etc/passwd)"},
        {"http://f.test/bad", "http://f.test/bad", "The server sent the browser to an invalid location (port out of range)"},
        {"http://f.test/empty", "http://f.test/empty", "The server sent an empty page"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.location);
        frame->ClearLog();
        frame->messages.clear();
        testing::internal::CaptureStderr();
        Out([&] { frame->SetUrl(c.location); });
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(frame->IsWaiting());
        EXPECT_EQ(frame->waiting, 0);
        ASSERT_NE(frame->GetDocument().url, nullptr);
        EXPECT_STREQ(frame->GetDocument().url->String(), c.shown);
        EXPECT_EQ(frame->Failure(), c.reason);
        std::string line = std::string("Could not load ") + c.shown + ": " + c.reason;
        EXPECT_NE(err.find(line + "\n"), std::string::npos) << err;
        EXPECT_EQ(frame->messages, std::vector<std::string>{line});
        // The page is drawn by the engine like any other and enters the
        // history, so Back leaves it.
        ASSERT_NE(frame->Formatter(), nullptr);
        EXPECT_EQ(frame->documentsLoaded > 0, true);
        EXPECT_STREQ(History::history.head->url.String(), c.shown);
    }
    // The failure page is the Url's own, not the cache's: the location is
    // fetched anew when asked for again.
    Resource* drawn = frame->GetDocument().url->GetResource();
    EXPECT_NE(Cache::cache.Find(frame->GetDocument().url.get()), drawn);

    // What the worker's notice says when nothing came. Offline, the worker
    // fetches nothing itself.
    Pref::Default.SetOnline(false);
    const struct {
        const char* location;
        const char* reason;   // the notice's
        const char* shown;    // the page's
    } kNotices[] = {
        {"http://n.test/refused", "Could not connect to server: Connection refused",
            "Could not connect to server: Connection refused"},
        {"mailto:someone@n.test", nullptr, "This browser cannot fetch mailto: locations"},
    };
    for (const auto& c : kNotices) {
        SCOPED_TRACE(c.location);
        testing::internal::CaptureStderr();
        Out([&] { frame->SetUrl(c.location); });
        ASSERT_TRUE(frame->IsWaiting());
        std::string pending = frame->PendingUrl()->String();
        Out([&] { frame->DownloadEnded("http://n.test/other", "unrelated"); });   // another download
        EXPECT_TRUE(frame->IsWaiting());
        Out([&] { frame->DownloadEnded(pending.c_str(), c.reason); });
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(frame->IsWaiting());
        EXPECT_EQ(frame->Failure(), c.shown);
    }
    Pref::Default.SetOnline(true);
    // A real page clears the failure.
    Cache::cache.AddResource("http://f.test/fine", Page("<p>fine"));
    Out([&] { frame->SetUrl("http://f.test/fine"); });
    EXPECT_FALSE(frame->ShowsFailure());
}

TEST_F(FrameTest, ALocalPageMayLeadToAnotherLocalPage)
{
    // The counterpart of the refused redirects: the same kind of target is allowed when the page
    // that names it is local itself.
    Cache::cache.AddResource("file:///local/a.html", Redirect("file:///local/b.html"));
    Cache::cache.AddResource("file:///local/b.html", Page("<p>b"));
    Out([&] { frame->SetUrl("file:///local/a.html"); });
    ASSERT_NE(frame->GetDocument().url, nullptr);
    EXPECT_STREQ(frame->GetDocument().url->String(), "file:///local/b.html");
}

TEST_F(FrameTest, APageThatArrivesExpiredOrCutShortIsShown)
{
    // Fetched for the navigation, then judged by a server clock days behind,
    // or cut short by the server: shown all the same, the cut one said so.
    MemoryResource* old = Page("<p>old clock");
    old->date = std::time(nullptr) - 10 * 86400;
    MemoryResource* cut = Page("<p>half a pa");
    cut->complete = false;
    const struct {
        const char* location;
        MemoryResource* page;
        std::vector<std::string> messages;
    } kCases[] = {
        {"http://old.test/page.html", old, {}},
        {"http://cut.test/page.html", cut, {"Incomplete: only 12 bytes of http://cut.test/page.html arrived"}},
    };
    Pref::Default.SetOnline(false);   // the worker fetches nothing itself
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.location);
        frame->messages.clear();
        testing::internal::CaptureStderr();
        Out([&] { frame->SetUrl(c.location); });
        ASSERT_TRUE(frame->IsWaiting());
        Cache::cache.AddResource(c.location, c.page);   // what the worker stores
        Out([&] { frame->DownloadEnded(c.location, nullptr); });
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(frame->IsWaiting());
        ASSERT_NE(frame->GetDocument().url, nullptr);
        EXPECT_STREQ(frame->GetDocument().url->String(), c.location);
        EXPECT_FALSE(frame->ShowsFailure());
        EXPECT_EQ(frame->messages, c.messages);
        for (const std::string& m : c.messages) {
            EXPECT_NE(err.find(m + "\n"), std::string::npos) << err;
        }
        // Freshness still decides reuse: a later look does not take it.
        UrlQuery again;
        again.SetUrl(c.location);
        Url later(&again, nullptr, Url::NoLookup{});
        EXPECT_EQ(later.GetIfAvail(), nullptr);
    }
    Pref::Default.SetOnline(true);
}

TEST_F(FrameTest, FragmentsScrollAndHistoryKeepsThePosition)
{
    // Forty paragraphs before each target put both well below the top and apart from each other,
    // so their positions cannot be confused with 0 or with one another.
    std::string html = "<p>top <a href=\"#mid\">to the middle</a></p>" + Paragraphs("line", 40)
        + "<p><a name=\"mid\">middle</a></p>" + Paragraphs("more", 40) + "<h2 id=\"far\">far down</h2><p>end</p>";
    Cache::cache.AddResource("http://frag.test/page.html", Page(html.c_str()));
    Cache::cache.AddResource("http://frag.test/other.html", Page("<p>other"));
    // Lays out the current page and returns the last scroll request this causes. The log is
    // cleared first, so older requests do not count.
    auto laidOut = [&] {
        frame->ClearLog();
        frame->Formatter()->format();
        std::vector<std::string> scrolls = frame->Calls("ScrollTo ");
        return scrolls.empty() ? std::string("(none)") : scrolls.back();
    };

    // Opened at a fragment: the element it names is at the top.
    Out([&] { frame->SetUrl("http://frag.test/page.html#far"); });
    std::string shown = laidOut();
    int far = -1;
    int mid = -1;
    // Anchor positions are known only after the layout, so laidOut has to run before these
    // lookups.
    ASSERT_TRUE(frame->Formatter()->FindAnchor("far", &far));
    ASSERT_TRUE(frame->Formatter()->FindAnchor("mid", &mid));
    EXPECT_GT(far, mid);
    EXPECT_GT(mid, 300);
    EXPECT_EQ(shown, "ScrollTo " + std::to_string(far));
    EXPECT_STREQ(History::history.head->url.String(), "http://frag.test/page.html#far");
    EXPECT_EQ(laidOut(), "(none)") << "only the first layout moves the page";

    // The reader scrolls, then follows "#mid" on the same page: no fetch,
    // no new document, the page moves at once.
    frame->scrollY = 40;
    // Kept to tell a jump within the page from a new load, which would raise the count. The
    // position 40 set just above belongs to the "#far" entry and comes back further down.
    int documents = frame->documentsLoaded;
    window.kept.clear();
    // Takes out the location messages of earlier navigations, including those still in the queue,
    // so the next one found belongs to "#mid".
    while (window.Take(kCurl)) {
    }
    frame->ClearLog();
    Out([&] { frame->SetUrl("#mid"); });
    EXPECT_EQ(frame->documentsLoaded, documents);
    EXPECT_FALSE(frame->IsWaiting());
    // The scroll is the only call: no wait is opened and no document is loaded.
    EXPECT_EQ(frame->log, std::vector<std::string>{"ScrollTo " + std::to_string(mid)});
    std::unique_ptr<BMessage> curl = window.Take(kCurl);
    ASSERT_NE(curl, nullptr);
    const char* posted = nullptr;
    curl->FindString("URL", &posted);
    // The posted location carries the fragment, although the document stays the same.
    EXPECT_STREQ(posted, "http://frag.test/page.html#mid");
    // A name the page does not hold leaves it where it is.
    frame->scrollY = mid;
    frame->ClearLog();
    // This still makes a history entry. The list is now #far at 40, #mid at its anchor and
    // #nowhere, which is left at 123 when other.html is opened.
    Out([&] { frame->SetUrl("page.html#nowhere"); });
    EXPECT_EQ(frame->log, std::vector<std::string>{"ScrollTo " + std::to_string(mid)});

    // Through another page and back: the page is read again and laid out
    // where it was left.
    frame->scrollY = 123;
    Out([&] { frame->SetUrl("other.html"); });
    EXPECT_STREQ(frame->GetDocument().url->String(), "http://frag.test/other.html");
    EXPECT_EQ(laidOut(), "ScrollTo 0") << "a new page starts at the top";
    int loaded = frame->documentsLoaded;
    Out([&] { frame->Back(); });
    // Another document was shown in between, so going back has to read the page again.
    EXPECT_EQ(frame->documentsLoaded, loaded + 1);
    // String gives the address without its fragment, which the Url keeps apart as its anchor.
    EXPECT_STREQ(frame->GetDocument().url->String(), "http://frag.test/page.html");
    // The stored position waits for the first layout, because the new page has no height to scroll
    // before that.
    EXPECT_EQ(laidOut(), "ScrollTo 123");

    // Back and Forward within the page return to the positions it had.
    loaded = frame->documentsLoaded;
    frame->ClearLog();
    Out([&] { frame->Back(); });   // to "#mid"
    // The document is already laid out this time, so the scroll follows at once.
    EXPECT_EQ(frame->log, std::vector<std::string>{"ScrollTo " + std::to_string(mid)});
    frame->ClearLog();
    Out([&] { frame->Back(); });   // to "#far", scrolled by the reader
    // The position the reader left wins over the anchor: 40 and not the place of "far".
    EXPECT_EQ(frame->log, std::vector<std::string>{"ScrollTo 40"});
    frame->ClearLog();
    Out([&] { frame->Forward(); });
    EXPECT_EQ(frame->log, std::vector<std::string>{"ScrollTo " + std::to_string(mid)});
    EXPECT_EQ(frame->documentsLoaded, loaded) << "the page is not read again";

    // A reload reads the page again even when a fragment names the page
    // shown, and keeps where the reader was.
    frame->scrollY = 77;
    frame->ClearLog();
    testing::internal::CaptureStderr();
    // Without kReload this address would count as a jump within the page shown, and nothing would
    // be read.
    Out([&] { frame->SetUrl("http://frag.test/page.html#mid", HTMLFrame::kReload); });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(frame->Calls("NewDocumentLoaded").size(), 1u);
    // The fragment in the address does not win here: the reader stays at 77 and is not taken to
    // the anchor.
    EXPECT_EQ(laidOut(), "ScrollTo 77");

    // The page built again from its resource (new fonts) keeps its
    // fragment and position.
    frame->scrollY = 66;
    // Built from String, so the new Url carries no fragment. ModifyUrl has to take "mid" over from
    // the page it replaces, as the last check shows.
    auto* again = new Url(frame->GetDocument().url->String(), nullptr, true, false);
    again->SetResource(frame->GetDocument().url->GetResource());
    Out([&] { frame->ModifyUrl(again); });
    EXPECT_EQ(laidOut(), "ScrollTo 66");
    EXPECT_STREQ(frame->GetDocument().url->Anchor(), "mid");
}

TEST_F(FrameTest, SelectNeedsAFormatter)
{
    // No page has been loaded, so there is no formatter to ask, and both actions must answer false
    // without using one.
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
    // Holding the worker's lock keeps both requests pending: the worker
    // could end the second one (a missing file) before the frame looks.
    frame->Getter()->Lock();
    Out([&] { frame->SetUrl("file:///no/such/first.html"); });
    // Replaces the first navigation while it is still pending; only the second may be stopped
    // afterwards.
    Out([&] { frame->SetUrl("file:///no/such/second.html"); });
    bool waiting = frame->IsWaiting();
    // Copied while the lock is held, as Stop releases the pending Url.
    std::string pending = waiting ? frame->PendingUrl()->String() : "";
    frame->ClearLog();
    frame->Stop();
    frame->Getter()->Unlock();
    ASSERT_TRUE(waiting);
    EXPECT_EQ(pending, "file:///no/such/second.html");
    EXPECT_FALSE(frame->IsWaiting());
    EXPECT_EQ(frame->PendingQuery(), nullptr);
    // One wait was open and is closed once; an entry for the abandoned first request would
    // unbalance the count.
    EXPECT_EQ(frame->log, std::vector<std::string>{"DecResourceWaiting"});
    frame->Stop();   // nothing pending: nothing happens
    EXPECT_EQ(frame->log.size(), 1u);
    // The worker still ends both fetches and writes its own lines; wait for
    // them so they do not land in the captured output below.
    for (int i = 0; i < 2; i++)
        ASSERT_NE(window.Take(kMsgDownloaded, std::chrono::seconds(20)), nullptr);
    // Both notices have come in, and still neither navigation is taken up again.
    EXPECT_EQ(Out([&] { frame->CheckUrl(); }), "HTMLFrame::CheckUrl() not waiting\n");
}

TEST_F(FrameTest, ModifyUrlWithoutResourceKeepsThePage)
{
    Cache::cache.AddResource("http://m.test/shown", Page("<p>shown"));
    Out([&] { frame->SetUrl("http://m.test/shown"); });
    // Kept to compare addresses below: the same pointer means that the page was not even built
    // again.
    DocFormater* shown = frame->Formatter();
    frame->ClearLog();
    // Without a worker known to the cache, the Url made next stays without a resource.
    Cache::cache.SetResourceGetter(nullptr);   // the request stays pending
    auto* other = new Url("file:///no/such/other.html", nullptr, true, false);
    Out([&] { frame->ModifyUrl(other); });
    EXPECT_EQ(frame->Formatter(), shown);
    EXPECT_STREQ(frame->GetDocument().url->String(), "http://m.test/shown");
    EXPECT_TRUE(frame->log.empty());
    // A null Url is accepted too.
    frame->ModifyUrl(nullptr);
}

TEST_F(FrameTest, BackAndForwardDoNotRecord)
{
    Cache::cache.AddResource("http://h.test/a", Page("<p>a"));
    Cache::cache.AddResource("http://h.test/b", Page("<p>b"));
    Out([&] { frame->SetUrl("http://h.test/a"); });
    Out([&] { frame->SetUrl("http://h.test/b"); });
    // The address of the newest entry. If Back or Forward recorded a visit, another entry would be
    // at the head.
    History::HistLine* head = History::history.head;
    ASSERT_NE(head, nullptr);

    Out([&] { frame->Back(); });
    EXPECT_STREQ(frame->GetDocument().url->String(), "http://h.test/a");
    // Back moves the place within the list and leaves the list as it is, so b remains ahead and
    // Forward can reach it.
    EXPECT_EQ(History::history.head, head);
    EXPECT_TRUE(History::history.HasForward());
    Out([&] { frame->Back(); });   // no earlier page: nothing happens
    EXPECT_STREQ(frame->GetDocument().url->String(), "http://h.test/a");

    Out([&] { frame->Forward(); });
    EXPECT_STREQ(frame->GetDocument().url->String(), "http://h.test/b");
    EXPECT_EQ(History::history.head, head);
    EXPECT_FALSE(History::history.HasForward());
    // a, b, a again by Back and b again by Forward. The Back that found no earlier page loaded
    // nothing.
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
    // Before the first navigation the document is empty, so code that reads it has to allow for a
    // null url and title.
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
    // The worker may be in the middle of the request or may not have begun it; the destructor has
    // to cope with both.
    frame.reset();
    testing::internal::CaptureStderr();
    // If the cache still pointed to the destroyed worker, this request would be posted to freed
    // memory.
    Url after("file:///no/such/after.html", nullptr, true, false);   // nothing to post to
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(after.GetResource(), nullptr);
}

TEST_F(FrameTest, SelectFollowsLinksAndHoverOnlyTells)
{
    // The link's place in the built-in layout.
    BuiltInStyles builtIn;
    std::string longHref = "/" + std::string(100, 'p') + ".html";
    const struct {
        std::string href;
        bool clicked;          // Select's answer to a click
        std::string message;   // the level 1 message; empty: none
        std::string shown;     // the page afterwards
        std::string hovered;   // the absolute location the pointer's text names
    } kCases[] = {
        {"target.html", true, "New URL selected : target.html (name=none)", "http://sel.test/target.html",
            "http://sel.test/target.html"},
        {longHref, true, ("New URL selected : " + longHref).substr(0, 78), "http://sel.test" + longHref,
            "http://sel.test" + longHref},
        {"javascript:1", false, "", "http://sel.test/", ""},
        {" \n target.html ", true, "New URL selected : target.html (name=none)", "http://sel.test/target.html",
            "http://sel.test/target.html"},
        // A remote page may not open a local file: the click is refused
        // with a line in the status bar.
        {"file:///etc/passwd", true, "A remote page may not open the local file file:///etc/passwd",
            "http://sel.test/", "file:///etc/passwd"},
        {"FILE:///etc/passwd", true, "A remote page may not open the local file FILE:///etc/passwd",
            "http://sel.test/", "file:///etc/passwd"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.href);
        Cache::cache.ClearAll();
        frame = std::make_unique<FakeFrame>(&window);
        std::string html = "<a href=\"" + c.href + "\">link</a> text";
        Cache::cache.AddResource("http://sel.test/", Page(html.c_str()));
        if (c.shown != "http://sel.test/")
            Cache::cache.AddResource(c.shown.c_str(), Page("there"));
        Out([&] { frame->SetUrl("http://sel.test/"); });
        ASSERT_NE(frame->Formatter(), nullptr);
        frame->Formatter()->format();   // "link" covers x 0..27, y 0..15
        frame->ClearLog();

        EXPECT_FALSE(frame->Select(500, 300, ACTION_CLICK));   // nothing there
        bool hovered = frame->Select(5, 5, ACTION_MOVE);
        if (c.clicked) {
            EXPECT_TRUE(hovered);
            EXPECT_EQ(frame->Calls("Message 2 "), std::vector<std::string>{"Message 2 link to " + c.hovered});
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
