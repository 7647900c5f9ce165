/*
 * Checks the page cache through its whole life: Init reads the log in the cache folder,
 * AddResource or a fetch fills lines in memory, and Shutdown writes bodies and log back to disk. A
 * lookup happens inside the Url constructor, which finds a copy, fetches one itself, or queues a
 * request with the ResourceGetter last given to SetResourceGetter. Tests that use Url share the
 * static Cache::cache, so Init comes first and a worker must be set before a request can be
 * queued. Apart from the form test, the workers are not run, so their queues stand still and can
 * be counted or emptied by hand.
 */
#include "tests/Engine/Loading/CacheFixture.h"

#include <algorithm>
#include <climits>
#include <map>
#include <dirent.h>
#include <cstdio>
#include <ctime>

// No network in these tests: the HTTP getter reports no connection.
__attribute__((weak)) int httpGetter(Url*, Resource** result)
{
    *result = nullptr;
    // Weak linkage lets a strong httpGetter elsewhere in the program take the place of this one
    // without a duplicate symbol error. Where this one is used, the null result and -1 make an
    // http fetch end as a failure at once.
    return -1;
}

namespace {

// Helpers such as Memory, Held, LogLines and WriteFile, and the paths dir and folder, are
// inherited from CacheFixture. The empty subclass gives the tests here a suite name of their own.
class CacheTest : public CacheFixture {};

// Counts line ends, not lines: "a\nb" gives 1, because a last line without its newline does not
// count. The checks on stderr rely on each message ending in a newline.
int Lines(const std::string& text)
{
    return int(std::count(text.begin(), text.end(), '\n'));
}

}   // namespace

TEST_F(CacheTest, FreshnessWithoutALifetimeOfItsOwn)
{
    // An answer without Cache-Control max-age or Expires: younger than an
    // hour, or than the time it went unchanged, and at most five days old.
    // (Answers that give a lifetime: FreshnessTest.)
    const time_t now = 1700000000;
    // The cases sit on both sides of each limit. At age 3601 the hour is over, so the unchanged
    // time decides: 3601 seconds unchanged is still enough, 3600 is not. 432000 is 5 * 86400, the
    // last fresh second; 432001 is stale even with no last-modified to hold against it.
    const struct {
        const char* name;
        long age;
        long lastModifiedBefore;   // date - lastModified; -1: none
        bool fresh;
    } kCases[] = {
        {"new", 0, -1, true},
        {"an hour", 3600, -1, true},
        {"over an hour, no last-modified", 3601, -1, true},
        {"over an hour, modified long before", 3601, 3601, true},
        {"over an hour, modified just before", 3601, 3600, false},
        {"five days", 432000, -1, true},
        {"five days and a second", 432001, -1, false},
        {"dated in the future", -50, -1, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MemoryResource* r = Memory("x", "text/plain");
        r->date = now - c.age;
        // Zero in lastModified means the answer gave none. Such a copy is expected to stay fresh
        // past the hour, up to the five days. Otherwise the value is counted back from date, not
        // from now, since the rule compares the age with how long the page had been unchanged when
        // it was fetched.
        r->lastModified = c.lastModifiedBefore < 0 ? 0 : r->date - c.lastModifiedBefore;
        Cache::cacheLine line;
        line.resource = r;
        // The line is filled in by hand instead of by AddResource, so the reference it holds on
        // the resource has to be taken by hand as well.
        r->Acquire();
        line.state = Cache::kInMemory;
        EXPECT_EQ(line.IsValidAt(now), c.fresh);
        // A body cut short is never fresh.
        r->complete = false;
        // Same line, same moment, same dates: for the cases that were fresh just above, only the
        // complete flag can have changed the answer.
        EXPECT_FALSE(line.IsValidAt(now));
        line.Remove();
    }
    // A line without a resource has no dates to judge, so it must answer false instead of reading
    // through the pointer.
    Cache::cacheLine empty;
    EXPECT_FALSE(empty.IsValidAt(now));
}

TEST_F(CacheTest, LogLinesAreReadAndBadOnesSkippedWithOneLineInAll)
{
    // The current time keeps the log lines fresh. With an old date Init would drop them as
    // expired, and the counts below would no longer show what the reader accepted.
    const long now = long(std::time(nullptr));
    const std::string t = std::to_string(now);
    WriteFile(folder + "Cache1-0.html", "<p>one</p>");
    std::string outside = dir + "/outside.txt";
    WriteFile(outside, "abs");
    // A log line has eight fields parted by single spaces: the date comes first, the file name
    // fourth, the url fifth, the type with its charset sixth, a reserved value seventh and the
    // size last.
    const std::string good = t + " 0 0 Cache1-0.html http://h.example/1 text/html 5 10\n";
    // Each line the reader refuses, and why.
    const struct {
        const char* name;
        // Held as std::string because the lines are put together at run time and one contains a
        // NUL, which a C string would end at. The long ones are sized to break one rule each: with
        // a ten-digit date the "line too long" case has 10 + 7 + 17 + 990 + 15 = 1039 characters,
        // over the limit of 999.
        std::string line;
        const char* reason;
    } kBad[] = {
        {"outside", t + " 0 0 " + outside + " http://h.example/abs text/plain 0 3\n",
            "its file lies outside the cache folder"},
        {"fields missing", t + " 0 0 missing http://h.example/2\n", "missing fields"},
        {"not a number", "yesterday 0 0 f http://h.example/3 text/plain 0 1\n", "a number field is not a number"},
        {"file too long", t + " 0 0 " + std::string(148, 'f') + " http://h.example/4 text/plain 0 1\n",
            "a field is too long"},
        {"type too long", t + " 0 0 f http://h.example/5 " + std::string(52, 't') + " 0 1\n", "a field is too long"},
        {"line too long", t + " 0 0 f http://h.example/" + std::string(990, 'u') + " text/plain 0 1\n",
            "longer than 999 bytes"},
        {"too many fields", t + " 0 0 f http://h.example/6 text/plain 0 1 extra more\n", "too many fields"},
        {"size out of range", t + " 0 0 f http://h.example/7 text/plain 0 99999999999\n",
            "a number field is out of range"},
        {"the same url again", good, "a second line for the same url"},
        {"empty", "\n", "missing fields"},
        {"a NUL byte", t + " 0 0 Cache1-0.html http://h.example/n" + std::string("\0", 1) + "ul text/html 0 1\n",
            "a NUL byte"},
    };
    for (const auto& c : kBad) {
        SCOPED_TRACE(c.name);
        WriteFile(LogFile(), good + c.line);
        testing::internal::CaptureStderr();
        Cache::cache.Init();
        std::string err = testing::internal::GetCapturedStderr();
        // Compares the whole of stderr, so a second message or a different wording fails as well
        // as a missing one.
        EXPECT_EQ(err, "Cache: " + LogFile() + ": 1 line skipped, the first (line 2): " + c.reason + "\n");
        EXPECT_EQ(Cache::cache.Count(), 1);
    }

    // All of them in one log: one line says how many, and the first; the
    // line after the NUL byte is read as the line it is.
    std::string log = t + " 0 0 Cache1-0.html http://h.example/1 text/html;charset=koi8-r 5 10\n";
    for (const auto& c : kBad)
        log += c.line;
    log += t + " 0 0 Cache1-0.html http://h.example/after-nul text/html 0 10\n";
    WriteFile(LogFile(), log);
    enableTrace.store(enableTrace.load() | kTraceUrl);   // dirname self-test
    testing::internal::CaptureStderr();
    Cache::cache.Init();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Cache: " + LogFile() + ": 11 lines skipped, the first (line 2): its file lies outside the cache folder\n");
    // The two lines left name the same file, Cache1-0.html. Only a repeated url is refused; two
    // urls may share one file.
    EXPECT_EQ(Cache::cache.Count(), 2);
    EXPECT_EQ(Cache::cache.StateOf("http://h.example/1"), Cache::kOnDisk);
    EXPECT_EQ(Cache::cache.StateOf("http://h.example/after-nul"), Cache::kOnDisk);
    // A line naming a file outside the cache folder is never served.
    EXPECT_EQ(Cache::cache.StateOf("http://h.example/abs"), -1);

    Resource* one = Held("http://h.example/1");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(std::string(one->CachedFile()), folder + "Cache1-0.html");
    EXPECT_EQ(one->size, 10);
    EXPECT_STREQ(one->mimeType, "text/html");
    // The type field "text/html;charset=koi8-r" is split at the semicolon into mimeType and
    // charset when read, and must be joined again at exit, as the check on the written line shows.
    EXPECT_STREQ(one->charset, "koi8-r");

    // At exit they come back with their file field and reserved value, and
    // the bad lines, read again to keep other processes' entries, are not
    // reported a second time.
    testing::internal::CaptureStderr();
    Cache::cache.Shutdown();
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("skipped"), std::string::npos) << err;
    auto lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (std::vector<std::string>{t, "0", "0", "Cache1-0.html", "http://h.example/1",
        "text/html;charset=koi8-r", "5", "10"}));
    EXPECT_EQ(lines[1][4], "http://h.example/after-nul");
}

TEST_F(CacheTest, ExpiredLinesAtStartDeleteOnlyFilesInsideTheCacheFolder)
{
    // 500000 seconds is beyond the 432000 of five days, so with no lifetime in the log all three
    // lines are expired when Init reads them.
    const std::string old = std::to_string(long(std::time(nullptr)) - 500000);
    WriteFile(folder + "Cache1-0.gif", "gif");
    std::string outside = dir + "/precious.txt";
    WriteFile(outside, "keep me");
    std::string sneaky = folder + "../../precious2.txt";
    WriteFile(dir + "/precious2.txt", "keep me too");
    // One expired line names a file in the folder, one an absolute path outside it, and one a
    // relative name that climbs out through "..". Init deletes files of expired lines, so the test
    // for "inside" must hold against both ways of naming something else.
    WriteFile(LogFile(),
        old + " 0 0 Cache1-0.gif http://h.example/a.gif image/gif 0 3\n" + old + " 0 0 " + outside +
            " http://h.example/p text/plain 0 7\n" + old + " 0 0 ../../precious2.txt http://h.example/q text/plain 0 11\n");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Cache::cache.Init();
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(Exists(folder + "Cache1-0.gif"));
    EXPECT_NE(out.find("Cache: removed " + folder + "Cache1-0.gif"), std::string::npos) << out;
    EXPECT_TRUE(Exists(outside));
    EXPECT_TRUE(Exists(dir + "/precious2.txt"));
    EXPECT_NE(err.find("outside the cache folder"), std::string::npos) << err;
    EXPECT_EQ(Cache::cache.StateOf("http://h.example/a.gif"), -1);
    EXPECT_EQ(Cache::cache.StateOf("http://h.example/p"), -1);
}

TEST_F(CacheTest, FindIsExactAndDropsLinesWhoseFileIsGone)
{
    Cache::cache.Init();
    Cache::cache.AddResource("http://h.example/Page", Memory("data", "text/html"));
    // Building the Url does the lookup; GetResource only hands out what was found. The third
    // argument, true here, sends a miss to the worker. With false the constructor fetches the page
    // itself before it returns.
    Url same("http://h.example/Page", nullptr, true, false);
    EXPECT_NE(same.GetResource(), nullptr);
    Url other("http://h.example/page", nullptr, true, false);   // differs in case only
    EXPECT_EQ(other.GetResource(), nullptr);

    Cache::cache.Shutdown();
    std::string t = std::to_string(long(std::time(nullptr)));
    // Written after Shutdown, which rewrites the log and would otherwise replace this line.
    // Gone-0.html is not created.
    WriteFile(LogFile(), t + " 0 0 Gone-0.html http://h.example/gone text/html 0 4\n");
    Cache::cache.Init();
    // Init takes the line without looking for its file. The missing file is noticed only when the
    // url is asked for.
    EXPECT_EQ(Cache::cache.StateOf("http://h.example/gone"), Cache::kOnDisk);
    Url gone("http://h.example/gone", nullptr, true, false);   // stat fails: removed, then queued
    EXPECT_EQ(gone.GetResource(), nullptr);
    // Only the loss of the disk state is checked. What the line becomes next depends on whether a
    // worker is there to take the request: kPending with one, kExpired without.
    EXPECT_NE(Cache::cache.StateOf("http://h.example/gone"), Cache::kOnDisk);
}

TEST_F(CacheTest, TwoAsyncRequestsQueueOneDownload)
{
    Cache::cache.Init();
    ResourceGetter worker(nullptr);   // not running: requests stay queued
    Cache::cache.SetResourceGetter(&worker);
    // The flag is added to those already set, so tracing chosen from outside stays on. The trace
    // goes to stdout, which is why that stream is captured here and stderr elsewhere.
    enableTrace.store(enableTrace.load() | kTraceCache);
    testing::internal::CaptureStdout();
    Url first("http://h.example/img.gif", nullptr, true, true);
    Url second("http://h.example/img.gif", nullptr, true, true);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(first.GetResource(), nullptr);
    EXPECT_EQ(second.GetResource(), nullptr);
    // A download under way is not an error. A null resource with Error() false tells the caller to
    // wait; a null resource with Error() true tells it that the fetch failed.
    EXPECT_FALSE(second.Error());
    EXPECT_EQ(worker.CountQueued(), 1);
    EXPECT_EQ(Cache::cache.StateOf("http://h.example/img.gif"), Cache::kPending);
    EXPECT_NE(out.find("Cache::Retreive queueing url http://h.example/img.gif"), std::string::npos) << out;
    EXPECT_NE(out.find("Cache::Retreive: Not http'ing http://h.example/img.gif -- download pending..."),
        std::string::npos)
        << out;
}

namespace {

// A worker that is never run, whose requests can be taken from its queue.
class HeldWorker : public ResourceGetter {
public:
    HeldWorker() : ResourceGetter(nullptr) {}
    // Removes one message from the queue and passes its ownership to the caller, so CountQueued
    // falls by one.
    std::unique_ptr<BMessage> Next() { return Dequeue(false); }
};

}   // namespace

TEST_F(CacheTest, APicturesLimitGoesWithItsRequestAndToAWindowWaitingForIt)
{
    Cache::cache.Init();
    HeldWorker first;
    HeldWorker second;
    UrlQuery picture;
    picture.SetUrl("http://h.example/p.png");
    picture.pictureLimit = 64;
    Cache::cache.SetResourceGetter(&first);
    Url asked(&picture, nullptr, true, true);
    // Another window asks while the first fetch is under way.
    Cache::cache.SetResourceGetter(&second);
    // The url is already pending for the first worker, so nothing is queued here, but the cache
    // has to remember this asker together with its picture limit. Without that the request passed
    // on below would arrive as an ordinary page request.
    Url waiting(&picture, nullptr, true, true);
    EXPECT_EQ(second.CountQueued(), 0);
    std::unique_ptr<BMessage> request = first.Next();
    ASSERT_NE(request, nullptr);
    int64 limit = 0;
    EXPECT_EQ(request->FindInt64("pictureLimit", &limit), B_OK);
    EXPECT_EQ(limit, 64);
    // The first fetch failed: the waiting window's worker takes it over, as a picture.
    Cache::cache.FetchDone("http://h.example/p.png", &first);
    request = second.Next();
    ASSERT_NE(request, nullptr);
    // Set back to 0 so that the 64 left from the first request cannot satisfy the check on the
    // second.
    limit = 0;
    EXPECT_EQ(request->FindInt64("pictureLimit", &limit), B_OK);
    EXPECT_EQ(limit, 64);
    // Cache::cache is static and outlives the two workers on this stack, so its pointer to the
    // second one is cleared before they go.
    Cache::cache.SetResourceGetter(nullptr);
}

TEST_F(CacheTest, ExpiredCopyIsQueuedAgain)
{
    Cache::cache.Init();
    ResourceGetter worker(nullptr);
    Cache::cache.SetResourceGetter(&worker);
    MemoryResource* stale = Memory("old", "text/html");
    // AddResource accepts a copy of any age; freshness is judged at lookup. At 500000 seconds it
    // is past the five-day limit of 432000, so the Url below gets no resource and a new request is
    // queued.
    stale->date = std::time(nullptr) - 500000;
    Cache::cache.AddResource("http://h.example/stale", stale);
    Url url("http://h.example/stale", nullptr, true, false);
    EXPECT_EQ(url.GetResource(), nullptr);
    EXPECT_EQ(worker.CountQueued(), 1);
}

TEST_F(CacheTest, RequestWithoutWorkerIsNotLeftPending)
{
    Cache::cache.Init();
    testing::internal::CaptureStderr();
    Url early("http://h.example/early", nullptr, true, false);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no download worker"), std::string::npos) << err;
    // The line must not stay kPending, because nobody is fetching it. A later request would take
    // it for a download under way and wait for an end that never comes; as kExpired it is queued
    // as soon as there is a worker.
    EXPECT_EQ(Cache::cache.StateOf("http://h.example/early"), Cache::kExpired);

    ResourceGetter worker(nullptr);
    Cache::cache.SetResourceGetter(&worker);
    Url later("http://h.example/early", nullptr, true, false);
    EXPECT_EQ(worker.CountQueued(), 1);
}

TEST_F(CacheTest, DestroyedWorkerReleasesItsPendingLines)
{
    Cache::cache.Init();
    {
        ResourceGetter worker(nullptr);
        Cache::cache.SetResourceGetter(&worker);
        Url url("http://h.example/x", nullptr, true, false);
        EXPECT_EQ(Cache::cache.StateOf("http://h.example/x"), Cache::kPending);
    }
    // The worker's queue went with it, so its request can no longer be answered. With no other
    // window waiting, the line falls back to kExpired, and the next worker can be asked afresh.
    EXPECT_EQ(Cache::cache.StateOf("http://h.example/x"), Cache::kExpired);
    ResourceGetter next(nullptr);
    Cache::cache.SetResourceGetter(&next);
    Url again("http://h.example/x", nullptr, true, false);
    EXPECT_EQ(next.CountQueued(), 1);
}

TEST_F(CacheTest, FormRequestsCarryMethodAndParameters)
{
    // A worker that keeps what it is sent.
    struct Recorder : ResourceGetter {
        Recorder() : ResourceGetter(nullptr) {}
        // Stops the looper before received and done are destroyed. Left to the base class
        // destructor, the stop would come after these members are gone, while the looper's thread
        // might still be writing to them.
        ~Recorder() override { Quit(); }
        // The message is copied before done is set. The test thread reads received only after it
        // has seen the atomic flag, so it finds the finished copy.
        void MessageReceived(BMessage* message) override { received = *message; done = true; }
        BMessage received;
        std::atomic<bool> done{false};
    } recorder;
    Cache::cache.Init();
    Cache::cache.SetResourceGetter(&recorder);
    UrlQuery query;
    query.SetUrl("http://h.example/form");
    query.method = kMethodPost;
    query.AddParam("a=1");
    query.AddParam("b=two%20words");
    Url url(&query, nullptr, true, false);
    // The looper starts only now, with the request already in its queue, so this also shows that
    // messages posted before Run are kept and delivered.
    recorder.Run();
    // Waits at most 500 * 10 ms, about five seconds, and leaves as soon as the message is in. On a
    // timeout the assertion on done ends the test before the empty message is read.
    for (int i = 0; i < 500 && !recorder.done; i++)
        usleep(10000);
    recorder.Quit();
    ASSERT_TRUE(recorder.done);
    const char* text = nullptr;
    ASSERT_EQ(recorder.received.FindString("url", &text), B_OK);
    EXPECT_STREQ(text, "http://h.example/form");
    int32 method = 0;
    ASSERT_EQ(recorder.received.FindInt32("method", &method), B_OK);
    EXPECT_EQ(method, kMethodPost);
    const char* p0 = nullptr;
    const char* p1 = nullptr;
    // Both parameters are stored under the one name "param" and told apart by index, in the order
    // of the AddParam calls. "%20" arrives as it was given: nothing on the way decodes it.
    ASSERT_EQ(recorder.received.FindString("param", 0, &p0), B_OK);
    ASSERT_EQ(recorder.received.FindString("param", 1, &p1), B_OK);
    EXPECT_STREQ(p0, "a=1");
    EXPECT_STREQ(p1, "b=two%20words");
    // A plain GET carries neither.
    Cache::cache.ForgetResourceGetter(&recorder);
}

TEST_F(CacheTest, ResourceInUseSurvivesClearAllAndRemove)
{
    Cache::cache.Init();
    std::string page = dir + "/page.html";
    WriteFile(page, "<p>hello</p>");
    Url url(("file://" + page).c_str(), nullptr, false, false);
    Resource* r = url.GetResource();
    ASSERT_NE(r, nullptr);
    ResourceGetter worker(nullptr);
    Cache::cache.SetResourceGetter(&worker);
    Url pending("http://h.example/pending", nullptr, true, false);
    Cache::cache.ClearAll();
    // The line is gone from the cache, but url still holds the resource, so r stays valid for the
    // reads below. ClearAll drops the cache's hold on a resource, not the resource itself.
    EXPECT_EQ(Cache::cache.StateOf(("file://" + page).c_str()), -1);
    // The queued download keeps its line: asking again queues nothing.
    EXPECT_EQ(Cache::cache.StateOf("http://h.example/pending"), Cache::kPending);
    Url again("http://h.example/pending", nullptr, true, false);
    EXPECT_EQ(worker.CountQueued(), 1);
    // The page still reads its resource.
    ASSERT_TRUE(r->Open());
    char buffer[64] = {};
    int n = r->ReadChar(buffer, sizeof buffer - 1);
    r->Close();
    // ReadChar's result is checked before it becomes a length: a negative value turned into size_t
    // would be huge and make the string read far past the buffer. Zero makes the comparison fail
    // cleanly instead.
    EXPECT_EQ(std::string(buffer, size_t(n > 0 ? n : 0)), "<p>hello</p>");
}

TEST_F(CacheTest, ExitWritesOnlyWholeResponsesWithTheirFileNames)
{
    Cache::cache.Init();
    // Taken before and after the writes, the two times bracket the one in the file names, so a
    // second that ticks over in between does not fail the test.
    const time_t before = std::time(nullptr);
    Cache::cache.AddResource("http://h.example/a.gif", Memory("GIF89a", "image/gif"));
    Cache::cache.AddResource("http://h.example/b", Memory("bytes", nullptr));
    Cache::cache.AddResource("http://h.example/c", Memory("<html>", "text/html; charset=utf-8"));
    // The third argument false marks an answer that is not a success. It is kept for this run only
    // and must be missing from the log, as must the empty body added next.
    Cache::cache.AddResource("http://h.example/404", Memory("not found", "text/html", false));
    Cache::cache.AddResource("http://h.example/empty", Memory("", "text/html"));
    Cache::cache.AddResource("http://h.example/odd", Memory("x", "application/../../evil"));
    // A 404 is served from memory during the run.
    Url missing("http://h.example/404", nullptr, true, false);
    EXPECT_NE(missing.GetResource(), nullptr);
    Cache::cache.Shutdown();
    const time_t after = std::time(nullptr);

    auto lines = LogLines();
    ASSERT_EQ(lines.size(), 4u);
    // Newest first: odd (counter 0), c (1), b (2), a.gif (3).
    const struct {
        const char* url;
        // The type as logged. The blank in "text/html; charset=utf-8" is taken out because blanks
        // part the fields, and a missing type becomes "notype" so that the line still has eight of
        // them.
        const char* type;
        // The extension is a dot and the part of the type after its first slash, with further
        // slashes replaced. "application/../../evil" leaves "../../evil", which becomes
        // "..._.._evil": an odd name, but one that stays in the folder.
        const char* extension;
        const char* data;
    } kWant[] = {
        {"http://h.example/odd", "application/../../evil", "..._.._evil", "x"},   // no '/' in a name
        {"http://h.example/c", "text/html;charset=utf-8", ".html", "<html>"},
        {"http://h.example/b", "notype", "", "bytes"},
        {"http://h.example/a.gif", "image/gif", ".gif", "GIF89a"},
    };
    for (size_t i = 0; i < 4; i++) {
        SCOPED_TRACE(kWant[i].url);
        ASSERT_EQ(lines[i].size(), 8u);
        EXPECT_EQ(lines[i][4], kWant[i].url);
        EXPECT_EQ(lines[i][5], kWant[i].type);
        EXPECT_EQ(lines[i][6], "0");
        // "Cache<time>-<counter><extension>"
        const std::string& name = lines[i][3];
        unsigned long when = 0;
        int counter = -1, used = 0;
        // %n stores how many characters were read and does not add to the result, so 2 means that
        // both numbers were found. For "Cache1700000000-2.gif" used is 17, and the rest from there
        // is ".gif".
        ASSERT_EQ(std::sscanf(name.c_str(), "Cache%lu-%d%n", &when, &counter, &used), 2) << name;
        EXPECT_GE(long(when), long(before));
        EXPECT_LE(long(when), long(after));
        EXPECT_EQ(counter, int(i));
        EXPECT_EQ(name.substr(size_t(used)), kWant[i].extension);
        EXPECT_EQ(ReadFile(folder + lines[i][3]), kWant[i].data);
    }
    // Nothing else was written into the folder (the 404 and the empty one).
    int entries = 0;
    // If the folder cannot be opened, entries stays 0 and the count below fails. Names with a
    // leading dot are passed over, which leaves out "." and "..".
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            entries += e->d_name[0] != '.';
        closedir(d);
    }
    EXPECT_EQ(entries, 6);   // four files, the log and its lock
}

TEST_F(CacheTest, ContentLocationIsUsedOnlyOnTheSameServer)
{
    Cache::cache.Init();
    const struct {
        const char* asked;
        const char* location;
        bool ok;
        // The url expected in the log. A Content-Location replaces the asked url only if scheme,
        // host and port all agree and it is absolute and without blanks; otherwise the page is
        // still written, under the url that was asked for.
        const char* logged;   // null: not written
    } kCases[] = {
        {"http://h.example/1", "http://h.example/one", true, "http://h.example/one"},
        {"http://h.example/2", "http://evil.example/two", true, "http://h.example/2"},
        {"http://h.example/3", "http://h.example:8080/three", true, "http://h.example/3"},
        {"http://h.example:8080/4", "http://h.example:8080/four", true, "http://h.example:8080/four"},
        {"http://h.example/5", "https://h.example/five", true, "http://h.example/5"},
        {"http://h.example/6", "/relative", true, "http://h.example/6"},
        {"http://h.example/7", "http://h.example/with space", true, "http://h.example/7"},
        {"http://h.example/8", "http://h.example/moved", false, nullptr},   // a redirect
    };
    for (const auto& c : kCases)
        Cache::cache.AddResource(c.asked, Memory(c.ok ? "body" : "", "text/html", c.ok, c.location));
    Cache::cache.Shutdown();
    std::vector<std::string> logged;
    for (const auto& line : LogLines())
        logged.push_back(line.at(4));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.asked);
        bool found = c.logged && std::find(logged.begin(), logged.end(), c.logged) != logged.end();
        EXPECT_EQ(found, c.logged != nullptr);
    }
    // Eight urls were added and the redirect is not written, which leaves seven. The loop above
    // cannot see a surplus line; this count can.
    EXPECT_EQ(logged.size(), 7u);
}

TEST_F(CacheTest, UrlsWithWhiteSpaceNeverCorruptTheLog)
{
    Cache::cache.Init();
    Cache::cache.AddResource("http://h.example/a b", Memory("x", "text/plain"));
    Cache::cache.AddResource("http://h.example/tab\there", Memory("x", "text/plain"));
    Cache::cache.AddResource("http://h.example/ok", Memory("x", "text/plain"));
    testing::internal::CaptureStderr();
    Cache::cache.Shutdown();
    std::string err = testing::internal::GetCapturedStderr();
    // One message for each url left out. A blank or a tab inside a url would be read back as a
    // field boundary, giving a line with too many fields, so such entries are skipped when
    // writing.
    EXPECT_EQ(Lines(err), 2) << err;
    auto lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0][4], "http://h.example/ok");
    // The next start reads every line back.
    testing::internal::CaptureStderr();
    Cache::cache.Init();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Cache::cache.Count(), 1);
}

TEST_F(CacheTest, FailedExitWriteLeavesThePreviousLog)
{
    const std::string previous = std::to_string(long(std::time(nullptr))) + " 0 0 Old-0 http://h.example/old notype 0 3\n";
    WriteFile(folder + "Old-0", "old");
    WriteFile(LogFile(), previous);
    Cache::cache.Init();
    Cache::cache.AddResource("http://h.example/new", Memory("new", "text/plain"));
    // A folder now stands where the new log would first be written, so opening that file fails.
    // The result is asserted because without the obstacle the write would succeed and the test
    // would show nothing.
    ASSERT_EQ(mkdir((LogFile() + ".new").c_str(), 0755), 0);   // the temporary cannot be made
    testing::internal::CaptureStderr();
    Cache::cache.Shutdown();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("could not write the log"), std::string::npos) << err;
    // The new log is built under another name, so a failure on the way leaves the old one byte for
    // byte as it was. The entry of this run is lost, the earlier ones are not.
    EXPECT_EQ(ReadFile(LogFile()), previous);
}

TEST_F(CacheTest, ExitNeverReplacesAnExistingFile)
{
    Cache::cache.Init();
    Cache::cache.AddResource("http://h.example/a", Memory("new", "text/plain"));
    // Occupy the names this second's write would choose first.
    const std::string stamp = std::to_string(unsigned(std::time(nullptr)));
    for (int i = 0; i < 3; i++)
        WriteFile(folder + "Cache" + stamp + "-" + std::to_string(i) + ".plain", "taken");
    Cache::cache.Shutdown();
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(ReadFile(folder + "Cache" + stamp + "-" + std::to_string(i) + ".plain"), "taken");
    auto lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(ReadFile(folder + lines[0][3]), "new");
}

TEST_F(CacheTest, SynchronousFetchStoresTheResourceAndMarksFailures)
{
    Cache::cache.Init();
    std::string page = dir + "/p.html";
    WriteFile(page, "page");
    enableTrace.store(enableTrace.load() | kTraceGetter);
    testing::internal::CaptureStdout();
    // With the third argument false the fetch is over when the constructor returns, so the
    // resource, the trace and the state can be checked without any worker.
    Url url(("file://" + page).c_str(), nullptr, false, false);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(url.GetResource(), nullptr);
    EXPECT_EQ(url.GetResource()->size, 4);
    EXPECT_NE(out.find("Cache->file: for url file://" + page + " ..."), std::string::npos) << out;
    EXPECT_EQ(Cache::cache.StateOf(url.String()), Cache::kInMemory);

    testing::internal::CaptureStderr();
    Url http("http://h.example/down", nullptr, false, false);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(http.Error());
    EXPECT_NE(err.find("http: error when downloading : http://h.example/down"), std::string::npos) << err;
    // A failed synchronous fetch leaves no pending line behind.
    EXPECT_EQ(Cache::cache.StateOf("http://h.example/down"), Cache::kExpired);

    Pref::Default.SetOnline(false);
    testing::internal::CaptureStdout();
    Url offline("http://h.example/off", nullptr, false, false);
    out = testing::internal::GetCapturedStdout();
    // Put back before the checks, because Pref::Default is shared and an offline setting would
    // reach later tests.
    Pref::Default.SetOnline(true);
    EXPECT_TRUE(offline.Error());
    // kTraceGetter is still on, so an attempt would have been traced. Offline, the request has to
    // fail before the http getter is tried.
    EXPECT_EQ(out.find("Cache->http:"), std::string::npos) << out;

    // A scheme with nothing to download must end as an error too, not as a request left open.
    Url mail("mailto:someone@example.org", nullptr, false, false);
    EXPECT_TRUE(mail.Error());
}

TEST_F(CacheTest, ExitWithoutInitLeavesTheLogAlone)
{
    WriteFile(LogFile(), "keep\n");
    Cache local;
    local.AddResource("http://h.example/x", Memory("x", "text/plain"));
    // Without Init this cache has not read the log and must not write one. "keep" is not a valid
    // log line, so a rewrite would lose it and show up in the comparison.
    local.Shutdown();
    EXPECT_EQ(ReadFile(LogFile()), "keep\n");
}

TEST_F(CacheTest, CacheLocationWithoutTrailingSlashStillFindsBareNames)
{
    // The cache must add the missing slash itself, both when joining names to the folder and when
    // testing whether a path lies inside it. The sibling's path begins with the whole of location,
    // so comparing the start without the slash would accept it.
    std::string location = folder.substr(0, folder.size() - 1);   // no '/'
    Pref::Default.SetCacheLocation(location.c_str());
    // A file in a sibling folder whose name starts like the cache folder's.
    std::string sibling = location + "Other";
    create_directory(sibling.c_str(), 0777);
    WriteFile(sibling + "/kept", "kept");
    WriteFile(LogFile(), std::to_string(long(std::time(nullptr))) + " 0 0 " + sibling +
            "/kept http://h.example/kept text/plain 0 4\n");
    Cache::cache.Init();
    Cache::cache.AddResource("http://h.example/x.png", Memory("PNG", "image/png"));
    Cache::cache.Shutdown();
    auto lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);   // the sibling folder is not the cache folder
    EXPECT_EQ(lines[0][3].find('/'), std::string::npos);   // a bare name
    EXPECT_EQ(ReadFile(folder + lines[0][3]), "PNG");
    Cache::cache.Init();
    Resource* again = Held("http://h.example/x.png");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::string(again->CachedFile()), folder + lines[0][3]);
}

namespace {
// A looper that is never run: what is posted to it stays in its queue.
class Mailbox : public BLooper {
public:
    Mailbox() : BLooper("mailbox", 10, 10) {}
    std::unique_ptr<BMessage> Next() { return Dequeue(false); }
};
}   // namespace

TEST_F(CacheTest, SecondWindowAskingDuringADownloadIsToldWhenItEnds)
{
    Cache::cache.Init();
    std::string page = dir + "/shared.html";
    WriteFile(page, "shared");
    const std::string location = "file://" + page;
    // The mailboxes are declared before the workers that point to them. Destruction runs in
    // reverse order, so each worker goes while its window still exists.
    Mailbox windowA, windowB;
    ResourceGetter workerA(&windowA), workerB(&windowB);
    Cache::cache.SetResourceGetter(&workerA);
    Url a(location.c_str(), nullptr, true, true);
    Cache::cache.SetResourceGetter(&workerB);
    Url b(location.c_str(), nullptr, true, true);
    EXPECT_EQ(workerA.CountQueued(), 1);
    EXPECT_EQ(workerB.CountQueued(), 0);   // not queued twice

    BMessage request(kMsgGetImage);
    request.AddString("url", a.String());
    testing::internal::CaptureStderr();
    // Called directly on this thread, so the fetch is finished when the call returns. The request
    // built by hand stands in for the queued one, which stays in the queue.
    workerA.MessageReceived(&request);   // A's worker fetches
    EXPECT_NE(windowA.Next(), nullptr);
    EXPECT_EQ(workerB.CountQueued(), 1);   // B's worker is sent the request in turn
    // B's worker has nothing to download, as A's fetch has put the page in the cache, but it must
    // still post to its own window. Otherwise the second window would wait for good.
    workerB.MessageReceived(&request);   // finds it in the cache
    testing::internal::GetCapturedStderr();
    EXPECT_NE(windowB.Next(), nullptr);
    EXPECT_EQ(Cache::cache.StateOf(a.String()), Cache::kInMemory);
}

TEST_F(CacheTest, ClosedWindowHandsItsDownloadToTheNextAsker)
{
    Cache::cache.Init();
    Mailbox windowB;
    ResourceGetter workerB(&windowB);
    {
        ResourceGetter workerA(nullptr);
        Cache::cache.SetResourceGetter(&workerA);
        Url a("http://h.example/both", nullptr, true, true);
        Cache::cache.SetResourceGetter(&workerB);
        Url b("http://h.example/both", nullptr, true, true);
        EXPECT_EQ(workerB.CountQueued(), 0);
    }   // A's frame goes with its queue
    EXPECT_EQ(workerB.CountQueued(), 1);
    // Unlike a destroyed worker with nobody else waiting, which leaves the line kExpired, the line
    // stays pending here because B's worker now has the request.
    EXPECT_EQ(Cache::cache.StateOf("http://h.example/both"), Cache::kPending);
}

TEST_F(CacheTest, AFailedDownloadCanBeAskedForAgain)
{
    Cache::cache.Init();
    Mailbox window;
    ResourceGetter worker(&window);
    Cache::cache.SetResourceGetter(&worker);
    // The empty part between the two dots makes this no valid host name, and .invalid is reserved
    // never to exist, so the fetch fails whatever connection there is.
    Url first("http://unknown..invalid/fails", nullptr, true, true);
    Url meanwhile("http://unknown..invalid/fails", nullptr, true, true);
    EXPECT_EQ(worker.CountQueued(), 1) << "not queued twice while on its way";
    BMessage request(kMsgGetImage);
    request.AddString("url", "http://unknown..invalid/fails");
    testing::internal::CaptureStderr();
    worker.MessageReceived(&request);   // no connection
    testing::internal::GetCapturedStderr();
    // Nothing is on its way any more: the user trying again fetches again.
    EXPECT_EQ(Cache::cache.StateOf("http://unknown..invalid/fails"), Cache::kExpired);
    Url again("http://unknown..invalid/fails", nullptr, true, true);
    // Two, because MessageReceived was called directly and took nothing from the queue: the first
    // request is still there, and the renewed one joins it.
    EXPECT_EQ(worker.CountQueued(), 2);
    Cache::cache.ClearAll();   // the browser's Reload keeps a request on its way
    EXPECT_EQ(Cache::cache.StateOf("http://unknown..invalid/fails"), Cache::kPending);
}

TEST_F(CacheTest, DatesThatDoNotFitAreStaleWithoutOverflow)
{
    const time_t now = 1700000000;
    // With a 64-bit long, now - LONG_MIN is larger than the type can hold, and signed overflow is
    // undefined. Each case forces such a difference, either in the age or in the time unchanged,
    // so the answer has to be reached without computing it carelessly; a wrapped result could pass
    // for a young page.
    const struct {
        const char* name;
        long date, expires, lastModified;
    } kCases[] = {
        {"date at the lowest value", LONG_MIN, 0, 0},
        {"last change at the lowest value", now - 7200, 0, LONG_MIN},
        {"both at the lowest value", LONG_MIN, LONG_MIN, LONG_MIN},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Cache::IsFresh(time_t(c.date), time_t(c.expires), time_t(c.lastModified), now));
    }
    // A log line with such a date is read and dropped, not trusted.
    WriteFile(LogFile(), "-9223372036854775808 0 0 f http://h.example/old text/plain 0 1\n");
    Cache::cache.Init();
    // The date is the lowest 64-bit number, so it parses and is not refused as out of range. The
    // line goes because it is expired.
    EXPECT_EQ(Cache::cache.StateOf("http://h.example/old"), -1);
}

TEST_F(CacheTest, LocationMustBeAnAbsoluteFolderOtherThanRoot)
{
    for (const char* location : {"", "/", "//", "relative/cache"}) {
        SCOPED_TRACE(std::string("\"") + location + "\"");
        Pref::Default.SetCacheLocation(location);
        testing::internal::CaptureStderr();
        Cache::cache.Init();
        Cache::cache.AddResource("http://h.example/page", Memory("<p>page</p>", "text/html"));
        Cache::cache.Shutdown();
        std::string err = testing::internal::GetCapturedStderr();
        // One line, and the default folder (under the settings root) is used.
        EXPECT_EQ(Lines(err), 1) << err;
        EXPECT_NE(err.find("is not an absolute folder"), std::string::npos) << err;
        auto lines = LogLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0][3].find('/'), std::string::npos);
        EXPECT_EQ(ReadFile(folder + lines[0][3]), "<p>page</p>");
        // For "/" and "//" a name joined to the location would land in the root of the file
        // system; this makes sure that nothing was put there.
        EXPECT_FALSE(Exists("/" + lines[0][3]));
        // The body and the log are removed so that the next location starts without entries left
        // by this one.
        std::remove((folder + lines[0][3]).c_str());
        std::remove(LogFile().c_str());
    }
}

TEST_F(CacheTest, FoldersAndFilesArePrivate)
{
    // Takes the folders away so that the cache has to make them itself. The modes checked below
    // are then the ones it chose.
    RemoveTree(dir + "/Velnor");
    Cache::cache.Init();
    Cache::cache.AddResource("http://h.example/page", Memory("<p>page</p>", "text/html"));
    Cache::cache.Shutdown();
    auto lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    for (const std::string& path : {folder, LogFile(), folder + lines[0][3]}) {
        SCOPED_TRACE(path);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // The mask leaves only the permission bits. A folder needs the execute bit to be entered,
        // hence 0700, while the log and the bodies get 0600.
        EXPECT_EQ(st.st_mode & 0777, S_ISDIR(st.st_mode) ? 0700u : 0600u);
    }
}

TEST_F(CacheTest, ExitWritesOfTwoProcessesSharingTheFolderMerge)
{
    // Two caches over one folder stand for two browsers sharing a
    // configuration: each started before the other wrote anything.
    const long now = long(std::time(nullptr));
    WriteFile(folder + "Kept-0.html", "kept");
    WriteFile(LogFile(), std::to_string(now) + " 0 0 Kept-0.html http://h.example/kept text/html 0 4\n");
    Cache first, second;
    // Both read the log before either writes, so second knows nothing of first's pages. To keep
    // them, its Shutdown must read the log again and merge instead of writing out its own lines
    // alone.
    first.Init();
    second.Init();
    first.AddResource("http://h.example/one", Memory("one", "text/html"));
    second.AddResource("http://h.example/two", Memory("two", "text/html"));
    second.AddResource("http://h.example/both", Memory("older", "text/html"));
    MemoryResource* newer = Memory("newer", "text/html");
    // The newer copy belongs to the cache that writes first. If the last writer simply won,
    // "older" would end up in the log; the date has to decide.
    newer->date += 5;
    first.AddResource("http://h.example/both", newer);
    first.Shutdown();
    second.Shutdown();

    std::map<std::string, std::string> content;
    for (const auto& line : LogLines()) {
        ASSERT_EQ(line.size(), 8u);
        // emplace reports false for a url that is already in the map, so a merge that leaves two
        // lines for one url fails here.
        EXPECT_TRUE(content.emplace(line[4], ReadFile(folder + line[3])).second) << line[4];
    }
    EXPECT_EQ(content, (std::map<std::string, std::string>{{"http://h.example/kept", "kept"},
                           {"http://h.example/one", "one"}, {"http://h.example/two", "two"},
                           {"http://h.example/both", "newer"}}));
}

TEST_F(CacheTest, ExitKeepsTheMostRecentlyUsedWithinTheCacheSize)
{
    const int oldSize = Pref::Default.CacheSize();
    Pref::Default.SetCacheSize(1);   // MB
    // A block is 307200 bytes and the cache 1048576. Three blocks take 921600, a fourth would make
    // 1228800, so exactly three fit.
    const std::string block(300 * 1024, 'x');
    const std::string t = std::to_string(long(std::time(nullptr)));
    // From an earlier run, most recently used first.
    std::string log;
    // The log runs from the most to the least recently used, so old/0 is the newest of these and
    // old/3 the first to be dropped, until it is used again below.
    for (int i = 0; i < 4; i++) {
        std::string name = "CacheOld-" + std::to_string(i);
        WriteFile(folder + name, block);
        log += t + " 0 0 " + name + " http://h.example/old/" + std::to_string(i) + " text/plain 0 "
            + std::to_string(block.size()) + "\n";
    }
    WriteFile(LogFile(), log);
    Cache::cache.Init();
    // This run: two more, one larger than the whole cache, then an old one
    // used again.
    Cache::cache.AddResource("http://h.example/new/a", Memory(block, "text/plain"));
    Cache::cache.AddResource("http://h.example/new/b", Memory(block, "text/plain"));
    Cache::cache.AddResource("http://h.example/huge", Memory(std::string(2 << 20, 'h'), "text/plain"));
    // Asking for old/3 moves it to the front. The order at exit is then old/3, huge, b, a, old/0,
    // old/1, old/2: huge is passed over, the sum reaches 921600 at a, and old/0 no longer fits.
    ASSERT_NE(Held("http://h.example/old/3"), nullptr);
    Cache::cache.Shutdown();
    Pref::Default.SetCacheSize(oldSize);

    // 1 MiB holds three: the most recent first, the huge one left out
    // alone, and once one does not fit it and every older one go.
    std::vector<std::string> kept;
    for (const auto& words : LogLines())
        kept.push_back(words[4]);
    EXPECT_EQ(kept, (std::vector<std::string>{"http://h.example/old/3", "http://h.example/new/b",
                        "http://h.example/new/a"}));
    EXPECT_TRUE(Exists(folder + "CacheOld-3"));
    for (int i = 0; i < 3; i++)
        EXPECT_FALSE(Exists(folder + "CacheOld-" + std::to_string(i))) << i;
    size_t files = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            files += std::strncmp(e->d_name, "Cache", 5) == 0 && std::strncmp(e->d_name, "CacheLog", 8) != 0;
        closedir(d);
    }
    // Counts the bodies, leaving out names that begin with "CacheLog". The three are CacheOld-3
    // and the two new ones: files of dropped entries must be deleted, not just left out of the
    // log.
    EXPECT_EQ(files, 3u) << "no file is left behind";
}
