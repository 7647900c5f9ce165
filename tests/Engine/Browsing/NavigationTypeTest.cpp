// What a navigation makes of what it reached, by its type: HTML is parsed
// (and only HTML runs scripts), a picture is shown alone (centred, fitted
// to the frame, a click toggling its full size), and what is no page is
// saved to the download folder while the page shown stays.
#include "Engine/Browsing/History.h"
#include "Engine/Layout/PagePictures.h"
#include "Engine/Loading/Cache.h"
#include "Engine/Loading/DownloadList.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/ResourceGetter.h"
#include "Engine/Loading/Url.h"
#include "Engine/Reader/DocFormater.h"
#include "Platform/Core/DataIO.h"
#include "Platform/Graphics/BitmapDecoder.h"
#include "Prefs/Model/Pref.h"
#include "tests/Support/FakeFrame.h"
#include "tests/Support/TestHttpServer.h"
#include "tests/Support/TestPaths.h"
#include "tests/Support/TestPictures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

// Fills the cache directly, so a later SetUrl() on the same url needs no server. A null type is
// passed on as it is and stands for an untyped answer. Neither the resource nor its data is
// deleted here once handed on.
void Serve(const std::string& url, const std::string& bytes, const char* type)
{
    auto* r = new MemoryResource;
    auto* io = new BMallocIO;
    io->Write(bytes.data(), bytes.size());
    r->SetData(io);
    r->size = int32_t(bytes.size());
    r->SetMimeType(type);
    Cache::cache.AddResource(url.c_str(), r);
}

// Stands for the window: never run, the test takes its messages.
class Inbox : public BLooper {
public:
    // Run() is never called, so no looper thread takes the messages and they wait in the queue
    // until the test asks for them. The queue has room for 100.
    Inbox() : BLooper("test window", B_NORMAL_PRIORITY, 100) {}
    // Does not wait: with an empty queue the result is null, and the caller has to poll.
    std::unique_ptr<BMessage> Next() { return Dequeue(false); }
};

// Cache, history and preferences are shared by the whole process, so each test starts from emptied
// ones and puts the two changed preferences back afterwards.
class NavigationTypeTest : public testing::Test {
protected:
    void SetUp() override
    {
        Cache::cache.ClearAll();
        History::history.Clear();
        dir = MakeTempDir("velnor-navigation-type");
        ASSERT_FALSE(dir.empty());
        // Read before the temporary folder is set, or TearDown() would restore the wrong one.
        before = Pref::Default.DownloadDirectoryCopy();
        Pref::Default.SetDownloadDirectory(dir.c_str());
        scripts = Pref::Default.UseJavaScript();
        Pref::Default.SetUseJavaScript(true);
        frame = std::make_unique<FakeFrame>(nullptr, 600, 400);
    }
    void TearDown() override
    {
        // The order matters: the frame goes first, then running decodes are waited for, and only
        // then are the cache and the folder they might need cleared away.
        frame.reset();
        BitmapDecoder::WaitIdle();
        Cache::cache.ClearAll();
        History::history.Clear();
        Pref::Default.SetDownloadDirectory(before.c_str());
        Pref::Default.SetUseJavaScript(scripts);
        RemoveTree(dir);
    }
    // Navigates to a cached url, lets its pictures decode and lays it out;
    // the frame's log of one drawing pass.
    std::vector<std::string> Show(const std::string& url)
    {
        // googletest allows one capture per stream at a time, so a test must not call this while
        // it is capturing stdout or stderr itself.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        frame->SetUrl(url.c_str());
        std::vector<std::string> drawn = Settle();
        testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        return drawn;
    }
    // Formats twice: the first pass comes before the pictures are decoded, the second lays the
    // page out again once they are. The log is cleared just before Draw(), so the result holds
    // that single pass. A frame without a formatter gives an empty log.
    std::vector<std::string> Settle()
    {
        DocFormater* f = frame->Formatter();
        if (!f)
            return {};
        f->format();
        BitmapDecoder::WaitIdle();
        if (PagePictures* p = frame->GetDocument().PicturesIfAny())
            p->NoticeTaken();
        f->format();
        frame->ClearLog();
        f->Draw(false);
        return frame->log;
    }
    // Matches part of a line, not the whole. An empty log gives false, so a check that something
    // was not drawn also holds when nothing was drawn at all.
    static bool Drew(const std::vector<std::string>& log, const std::string& piece)
    {
        for (const std::string& line : log)
            if (line.find(piece) != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<FakeFrame> frame;
    std::string dir;
    std::string before;
    bool scripts = true;
    std::string err;
};

}   // namespace

TEST_F(NavigationTypeTest, OnlyHtmlIsParsedAndRunsScripts)
{
    // The word is joined from two halves, so SCRIPTRAN appears nowhere in the source. Finding it
    // in the log means the script ran, not that its text was shown.
    const std::string page = "<p>words <script>document.write('SCRIPT' + 'RAN')</script>";
    const struct {
        const char* type;
        bool parsed;
        bool picture;
    } kCases[] = {
        {"text/html", true, false},
        {"", true, false},   // untyped: the bytes read as HTML
        {"image/png", false, true},
        {"image/gif", false, true},
        {"text/plain", false, false},
    };
    int i = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.type);
        // The counter gives each case its own url, so none is answered with the cached bytes of
        // the one before.
        std::string url = "http://types.test/" + std::to_string(i++);
        Serve(url, page, c.type[0] ? c.type : nullptr);
        std::vector<std::string> drawn = Show(url);
        ASSERT_NE(frame->GetDocument().url, nullptr);
        EXPECT_EQ(std::string(frame->GetDocument().url->String()), url);
        EXPECT_EQ(Drew(drawn, "SCRIPTRAN"), c.parsed) << "the script ran";
        // Takes both halves: text was drawn, and the tag was not drawn as text.
        EXPECT_EQ(Drew(drawn, "DrawString") && !Drew(drawn, "<script>"), c.parsed) << "read as markup";
        // The bytes are no real picture, so this checks that the type alone makes the choice.
        EXPECT_EQ(frame->GetDocument().pictureAlone != Document::PictureAlone::kNo, c.picture);
    }
}

TEST_F(NavigationTypeTest, WhatIsNoPageIsSavedAndThePageShownStays)
{
    Serve("http://types.test/page.html", "<p>the page", "text/html");
    Show("http://types.test/page.html");
    const std::string script = "document.write('<p>x')";
    for (const char* type : {"application/octet-stream", "application/javascript", "application/pdf"}) {
        SCOPED_TRACE(type);
        // Skips the 12 characters of "application/": "application/pdf" gives pdf.bin, both in the
        // url and in the download folder.
        std::string url = std::string("http://types.test/files/") + (type + 12) + ".bin";
        Serve(url, script, type);
        // Emptied for each type, so the last message below can't be left over from the previous
        // download.
        frame->messages.clear();
        Show(url);
        EXPECT_STREQ(frame->GetDocument().url->String(), "http://types.test/page.html") << "the page stays";
        EXPECT_FALSE(frame->IsWaiting());
        std::string saved = dir + "/" + (type + 12) + ".bin";
        EXPECT_EQ(ReadTestFile(saved), script);
        ASSERT_FALSE(frame->messages.empty());
        EXPECT_EQ(frame->messages.back(), "Saved to " + saved);
    }
    EXPECT_EQ(History::history.head->next, nullptr) << "a download is no page of the history";
}

// The numbers are x, y, width and height in a 600x400 frame. 1200x200 is halved to 600x100 and
// centred at y = (400 - 100) / 2 = 150; at full size it starts at x = 0, not at a negative x.
// 100x50 already fits and is not enlarged, so both states look the same.
TEST_F(NavigationTypeTest, APictureAloneIsCentredFittedAndAClickShowsItsFullSize)
{
    const struct {
        int w, h;
        const char* fitted;
        const char* full;
    } kCases[] = {
        {1200, 200, "DrawImg 0 150 600 100 bitmap", "DrawImg 0 100 1200 200 bitmap"},
        {300, 800, "DrawImg 225 0 150 400 bitmap", "DrawImg 150 0 300 800 bitmap"},
        {100, 50, "DrawImg 250 175 100 50 bitmap", "DrawImg 250 175 100 50 bitmap"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.fitted);
        std::string url = "http://pictures.test/" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png";
        Serve(url, EncodePicture(SolidPicture(c.w, c.h, 0xFF00FF00), "PNG"), "image/png");
        std::vector<std::string> drawn = Show(url);
        EXPECT_TRUE(Drew(drawn, c.fitted)) << testing::PrintToString(drawn);
        EXPECT_FALSE(Drew(drawn, "FillRect")) << "the background shows through";
        // The point 10,10 lies outside the smaller pictures, such as 100x50 drawn at 250,175, so a
        // click beside the picture has to toggle too.
        ASSERT_TRUE(frame->Select(10, 10, ACTION_CLICK));
        // Settle() and not Show(), which would navigate again instead of drawing the toggled
        // state.
        EXPECT_TRUE(Drew(Settle(), c.full));
        ASSERT_TRUE(frame->Select(10, 10, ACTION_CLICK));
        EXPECT_TRUE(Drew(Settle(), c.fitted)) << "fitted again";
        EXPECT_FALSE(frame->Select(10, 10, ACTION_MOVE)) << "a move changes nothing";
    }
}

using NavigationTypeThreadTest = NavigationTypeTest;

TEST_F(NavigationTypeThreadTest, TheWorkerSavesADownloadWhileTheWindowWatchesIt)
{
    // Trickled, so the window reads the list while the worker writes it.
    const std::string body(600 * 1024, 'z');
    TestHttpServer server;
    server.Route("/big.zip", TestHttpResponse::Trickle("HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\n"
        "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n", body, 64 * 1024, 30));
    Inbox window;
    // Replaces the frame from SetUp(), which had no window. This one posts to the inbox, and the
    // test thread plays the window's part.
    frame = std::make_unique<FakeFrame>(&window, 600, 400);
    const std::string url = server.Url("/big.zip");
    testing::internal::CaptureStderr();
    frame->SetUrl(url.c_str());
    int progress = 0;
    int32 id = 0;
    bool ended = false;
    // A deadline, so a download that never ends fails the test instead of hanging it.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ended && std::chrono::steady_clock::now() < until) {
        std::unique_ptr<BMessage> m = window.Next();
        if (!m) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        // The id outlives the loop: the last one seen finds the finished entry below.
        if (m->what == kMsgDownloadProgress && m->FindInt32("id", &id) == B_OK) {
            DownloadEntry e;
            EXPECT_TRUE(DownloadList::Default.Find(id, &e));
            EXPECT_LE(e.received, int64_t(body.size()));
            progress++;
        } else if (m->what == kMsgDownloaded) {
            const char* done = nullptr;
            const char* reason = nullptr;
            m->FindString("url", &done);
            m->FindString("reason", &reason);
            // Called while m still lives, since both strings point into the message. Passing the
            // end on to the frame is the window's job, done here by hand.
            frame->DownloadEnded(done, reason);
            ended = true;
        }
    }
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended);
    EXPECT_GE(progress, 2) << "started, and ended at least";
    DownloadEntry e;
    ASSERT_TRUE(DownloadList::Default.Find(id, &e));
    EXPECT_EQ(e.state, DownloadEntry::kSaved) << e.reason;
    EXPECT_EQ(e.path, dir + "/big.zip");
    EXPECT_EQ(ReadTestFile(e.path), body);
    EXPECT_FALSE(frame->IsWaiting());
    // This frame never showed a page, so the download must leave it without one.
    EXPECT_EQ(frame->GetDocument().url, nullptr) << "no page";
    ASSERT_FALSE(frame->messages.empty());
    EXPECT_EQ(frame->messages.back(), "Saved to " + e.path);
    // The frame belongs to the fixture and would otherwise outlive the window, a local of this
    // test to which it holds a pointer.
    frame.reset();
}
