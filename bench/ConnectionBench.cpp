// Connection reuse the way a page uses it: a page and its pictures from one
// local server (plain or TLS), asked for as a frame asks, each picture's Url
// queued in the cache and fetched by the frame's download worker, which
// tells its window when each has come. Reports the time from the page's
// request to the last picture's notice and how many connections the server
// accepted.
//
//   connection_bench [--pictures N] [--https] [--no-keep] [--runs R] [--bytes B]
//
// --no-keep sets the pool's idle time to 0, so that no connection is kept
// and every exchange opens its own, as before connections were kept alive.
// The engine's diagnostic lines go to /dev/null; the report goes to
// standard output. The median of the runs (default 7) is reported.

#include "Engine/Base/Trace.h"
#include "Engine/Http/ConnectionMgr.h"
#include "Engine/Loading/Cache.h"
#include "Engine/Loading/ResourceGetter.h"
#include "Engine/Loading/Url.h"
#include "Platform/Core/Looper.h"
#include "tests/Support/TestHttpServer.h"
#include "tests/Support/TestTls.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The window: counts the worker's download notices.
class Window : public BLooper {
public:
    Window() : BLooper("bench window", 10, 1000) {}
    ~Window() override { Quit(); }
    void MessageReceived(BMessage* message) override
    {
        if (message->what != kMsgDownloaded)
            return;
        std::lock_guard<std::mutex> l(countLock);
        notices++;
        changed.notify_all();
    }
    bool WaitFor(int count, int timeoutMs)
    {
        std::unique_lock<std::mutex> l(countLock);
        return changed.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return notices >= count; });
    }

private:
    std::mutex countLock;
    std::condition_variable changed;
    int notices = 0;
};

struct RunResult {
    double ms = 0;
    int connections = 0;
    bool ok = false;
};

RunResult LoadPage(bool https, int pictures, size_t pictureBytes)
{
    RunResult out;
    TestHttpServer server;
    if (https && !server.UseTls(TestCertificateAuthority::Shared().Issue({"127.0.0.1"})))
        return out;
    const std::string picture(pictureBytes, 'p');
    server.SetHandler([&picture](const TestHttpRequest& r) {
        if (r.target == "/page.html")
            return TestHttpResponse::Length("<html><body><p>pictures</p></body></html>");
        return TestHttpResponse::Length(picture, "image/png");
    });
    Cache::cache.ClearAll();
    Window window;
    window.Run();
    ResourceGetter worker(&window);
    worker.Run();
    Cache::cache.SetResourceGetter(&worker);

    auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<Url>> urls;
    urls.push_back(std::make_unique<Url>(server.Url("/page.html").c_str(), nullptr, true, true));
    bool ok = window.WaitFor(1, 30000);
    // Layout asks for the pictures once the page is there.
    for (int i = 0; i < pictures && ok; i++) {
        std::string path = "/pic" + std::to_string(i) + ".png";
        urls.push_back(std::make_unique<Url>(server.Url(path.c_str()).c_str(), nullptr, true, true));
    }
    ok = ok && window.WaitFor(1 + pictures, 60000);
    out.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    out.ok = ok && server.RequestCount() == size_t(1 + pictures);
    urls.clear();
    worker.Quit();
    Cache::cache.SetResourceGetter(nullptr);
    Cache::cache.ClearAll();
    ConnectionMgr::Default.CloseIdle();
    out.connections = server.Connections();
    return out;
}

}   // namespace

int main(int argc, char** argv)
{
    int pictures = 20;
    int runs = 7;
    size_t bytes = 2000;
    bool https = false;
    bool keep = true;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--pictures") && i + 1 < argc)
            pictures = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--bytes") && i + 1 < argc)
            bytes = size_t(std::atol(argv[++i]));
        else if (!std::strcmp(argv[i], "--https"))
            https = true;
        else if (!std::strcmp(argv[i], "--no-keep"))
            keep = false;
        else {
            std::fprintf(stderr, "usage: %s [--pictures N] [--https] [--no-keep] [--runs R] [--bytes B]\n", argv[0]);
            return 2;
        }
    }
    if (https && !TestCertificateAuthority::Shared().Ok())
        return 1;
    if (!keep)
        ConnectionMgr::SetIdleTimeout(0);
    enableTrace.store(0);
    // The worker's lines would dominate the time on a terminal.
    int savedErr = dup(2);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);

    std::vector<RunResult> results;
    for (int r = 0; r < runs; r++)
        results.push_back(LoadPage(https, pictures, bytes));
    dup2(savedErr, 2);

    bool allOk = std::all_of(results.begin(), results.end(), [](const RunResult& r) { return r.ok; });
    std::sort(results.begin(), results.end(), [](const RunResult& a, const RunResult& b) { return a.ms < b.ms; });
    const RunResult& median = results[results.size() / 2];
    int most = 0;
    for (const RunResult& r : results)
        most = std::max(most, r.connections);
    std::printf("%s page with %d pictures of %zu bytes, connections %s: median %.1f ms (min %.1f, max %.1f) "
                "over %d runs; connections opened: %d (at most %d)%s\n",
        https ? "https" : "http", pictures, bytes, keep ? "kept" : "not kept", median.ms, results.front().ms,
        results.back().ms, runs, median.connections, most, allOk ? "" : "; SOME RUNS FAILED");
    return allOk ? 0 : 1;
}
