/*
 * Drives a download worker by calling its message handler directly on the test's own thread, so
 * results can be checked as soon as the call returns. A request goes in as a message with a URL
 * and optional fields; the resource ends up in the shared cache, and a notice is posted to a
 * looper that is not running, from which the test takes it. The fixture initialises that cache and
 * writes a small page before each test.
 */
#include "tests/Engine/Loading/CacheFixture.h"

#include <memory>

namespace {

// A looper that is never run: the notices posted to it stay in its queue.
class Inbox : public BLooper {
public:
    Inbox() : BLooper("inbox", 10, 10) {}
    // Returns null instead of waiting when the queue is empty, so a test can also prove that no
    // further notice came.
    std::unique_ptr<BMessage> Next() { return Dequeue(false); }
};

class ResourceGetterTest : public CacheFixture {
protected:
    void SetUp() override
    {
        CacheFixture::SetUp();
        Cache::cache.Init();
        page = dir + "/page.html";
        WriteFile(page, "<p>page</p>");
    }
    // Builds the smallest request the worker acts on; tests add further fields to it as needed.
    static BMessage Request(const std::string& url)
    {
        BMessage m(kMsgGetImage);
        m.AddString("url", url.c_str());
        return m;
    }
    std::string page;
};

}   // namespace

TEST_F(ResourceGetterTest, IsANamedLooperWithAQueueOfAHundred)
{
    ResourceGetter worker(nullptr);
    EXPECT_STREQ(worker.Name(), "Http worker");
    EXPECT_EQ(worker.Priority(), 10);
    EXPECT_EQ(worker.Capacity(), 100);
}

TEST_F(ResourceGetterTest, FetchesIntoTheCacheAndNotifiesWithTheReformatFlag)
{
    Inbox inbox;
    ResourceGetter worker(&inbox);
    // Without the field the notice says true, so a request has to ask explicitly for no reformat.
    const struct {
        const char* name;
        int reformat;   // -1: field absent
        bool want;
    } kCases[] = {{"false", 0, false}, {"true", 1, true}, {"absent", -1, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        BMessage request = Request("file://" + page);
        if (c.reformat >= 0)
            request.AddBool("reformat", c.reformat == 1);
        testing::internal::CaptureStderr();
        worker.MessageReceived(&request);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("ResourceGetter: got work : url file://" + page), std::string::npos) << err;
        std::unique_ptr<BMessage> notice = inbox.Next();
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->what, kMsgDownloaded);
        // Starts as the opposite of the expected value, so a lookup that left it alone would fail
        // the comparison.
        bool reformat = !c.want;
        ASSERT_EQ(notice->FindBool("reformat", &reformat), B_OK);
        EXPECT_EQ(reformat, c.want);
        // One request gives exactly one notice.
        EXPECT_EQ(inbox.Next(), nullptr);
    }
    EXPECT_EQ(Cache::cache.StateOf(("file://" + page).c_str()), Cache::kInMemory);
}

TEST_F(ResourceGetterTest, MissingFileGivesAnEmptyResourceAndStillNotifies)
{
    Inbox inbox;
    ResourceGetter worker(&inbox);
    BMessage request = Request("file://" + dir + "/missing.html");
    testing::internal::CaptureStderr();
    worker.MessageReceived(&request);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(inbox.Next(), nullptr);
    // The third argument asks for an asynchronous fetch. The resource is there at once because the
    // handler has already put it into the cache.
    Url url(("file://" + dir + "/missing.html").c_str(), nullptr, true, false);
    ASSERT_NE(url.GetResource(), nullptr);
    EXPECT_EQ(url.GetResource()->size, 0);
}

TEST_F(ResourceGetterTest, FailedFetchNotifiesAndCanBeAskedForAgain)
{
    Inbox inbox;
    ResourceGetter worker(&inbox);
    // Must come before the Url below: building an asynchronous Url is enough to queue a request
    // with the registered worker.
    Cache::cache.SetResourceGetter(&worker);
    Url asked("mailto:someone@example.org", nullptr, true, false);   // queued; no getter for it
    EXPECT_EQ(worker.CountQueued(), 1);
    const std::string key = asked.String();
    // The worker is not running, so the queued message stays where it is and the handler gets a
    // copy made by hand. That is why the count reaches 2 at the end: the first message plus the
    // one from the second Url.
    BMessage request = Request(key);
    testing::internal::CaptureStderr();
    worker.MessageReceived(&request);
    testing::internal::GetCapturedStderr();
    std::unique_ptr<BMessage> notice = inbox.Next();
    ASSERT_NE(notice, nullptr);
    const char* url = nullptr;
    EXPECT_EQ(notice->FindString("url", &url), B_OK);
    EXPECT_EQ(url, key);
    // The failed entry ends as expired, not as still pending, and the same address is then queued
    // again.
    EXPECT_EQ(Cache::cache.StateOf(key.c_str()), Cache::kExpired);
    Url again("mailto:someone@example.org", nullptr, true, false);
    EXPECT_EQ(worker.CountQueued(), 2);
}

TEST_F(ResourceGetterTest, UnknownOrIncompleteMessagesAreReported)
{
    Inbox inbox;
    ResourceGetter worker(&inbox);
    BMessage unknown(FourCC("FORM"));
    testing::internal::CaptureStderr();
    worker.MessageReceived(&unknown);
    // The report shows the four letters of the code in reverse order.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown message for ResourceGetter::MessageReceived MROF\n");
    BMessage noUrl(kMsgGetImage);
    testing::internal::CaptureStderr();
    worker.MessageReceived(&noUrl);
    // A request without a URL is dropped silently, and the next check shows that neither message
    // led to a notice.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(inbox.Next(), nullptr);

    // With no looper to notify, the worker reports that on standard error instead.
    ResourceGetter lonely(nullptr);
    BMessage request = Request("file://" + page);
    testing::internal::CaptureStderr();
    lonely.MessageReceived(&request);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ResourceGetter: cannot notify download completed\n"), std::string::npos) << err;
}

TEST_F(ResourceGetterTest, FormRequestIsRebuiltWithItsMethodAndParameters)
{
    Inbox inbox;
    ResourceGetter worker(&inbox);
    BMessage request = Request("file://" + page);
    // Both parameters are added under one name, which a BMessage keeps as separate values in
    // order. The file URL needs no server, so the test shows that the form fields do not stop the
    // fetch and that the result is found under the plain URL.
    request.AddInt32("method", kMethodPost);
    request.AddString("param", "a=1");
    request.AddString("param", "b=2");
    testing::internal::CaptureStderr();
    worker.MessageReceived(&request);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(inbox.Next(), nullptr);
    EXPECT_EQ(Cache::cache.StateOf(("file://" + page).c_str()), Cache::kInMemory);
}
