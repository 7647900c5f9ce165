// The download worker tells its window why a fetch failed, in the words the
// HTTP getter reports, so the status bar can show them.

#include "Engine/Loading/Cache.h"
#include "Engine/Loading/ResourceGetter.h"
#include "Platform/Core/Looper.h"
#include "tests/Support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A looper that is never run: the notices posted to it stay in its queue.
class Inbox : public BLooper {
public:
    Inbox() : BLooper("inbox", 10, 10) {}
    std::unique_ptr<BMessage> Next() { return Dequeue(false); }
};

std::string ReasonOfFetch(const std::string& url)
{
    Inbox inbox;
    ResourceGetter worker(&inbox);
    BMessage request(kMsgGetImage);
    request.AddString("url", url.c_str());
    testing::internal::CaptureStderr();
    worker.MessageReceived(&request);
    testing::internal::GetCapturedStderr();
    std::unique_ptr<BMessage> notice = inbox.Next();
    Cache::cache.ClearAll();
    if (!notice)
        return "(no notice)";
    const char* reason = nullptr;
    return notice->FindString("reason", &reason) == B_OK ? reason : "";
}

}   // namespace

TEST(WorkerReasonTest, NoticeCarriesWhyTheFetchFailed)
{
    TestHttpServer server;
    server.Route("/ok.html", TestHttpResponse::Length("<p>fine</p>"));
    server.Route("/broken.html", TestHttpResponse::Length("", "text/html", 500));
    server.Route("/bad.html", TestHttpResponse::Raw("HTTP/2 200 OK\r\n\r\n"));
    std::string refused = TestHttpServer::RefusedUrl("/x.html");

    const struct {
        std::string url;
        const char* reason;
    } kCases[] = {
        {server.Url("/ok.html"), ""},
        {server.Url("/broken.html"), "The server answered with status 500"},
        {server.Url("/bad.html"), "Invalid HTTP header from server"},
        {refused, "Could not connect to server: Connection refused"},
        {"http://unknown..invalid/x.html", "Unknown host unknown..invalid (Name or service not known)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(ReasonOfFetch(c.url), c.reason);
    }
}
