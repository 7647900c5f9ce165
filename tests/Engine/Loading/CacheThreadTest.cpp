#include "tests/Engine/Loading/CacheFixture.h"

#include <chrono>
#include <set>
#include <thread>

namespace {

class CacheThreadTest : public CacheFixture {
protected:
    void SetUp() override
    {
        CacheFixture::SetUp();
        Cache::cache.Init();
    }
    // Waits until done() holds, at most about 60 seconds.
    template <class F>
    static bool WaitFor(F done)
    {
        for (int i = 0; i < 6000 && !done(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    }
};

}   // namespace

// Several workers fetch overlapping URLs, synchronously and through a
// download worker, while the window thread looks them up and clears the
// cache: no corrupted list, one line per URL, resources whole.
TEST_F(CacheThreadTest, WorkersFetchWhileTheWindowFindsAndClears)
{
    constexpr int kUrls = 8;
    std::vector<std::string> urls;
    std::vector<int> sizes;
    for (int i = 0; i < kUrls; i++) {
        std::string path = dir + "/page" + std::to_string(i) + ".html";
        if (i < 6) {
            WriteFile(path, std::string(size_t(10 + i), char('a' + i)));
            sizes.push_back(10 + i);
        } else {
            sizes.push_back(0);   // missing: a resource of size 0
        }
        urls.push_back("file://" + path);
    }
    // Two windows, each with its worker; the window thread switches between
    // them as frames do.
    NoticeCounter window, otherWindow;
    window.Run();
    otherWindow.Run();
    ResourceGetter worker(&window), otherWorker(&otherWindow);
    worker.Run();
    otherWorker.Run();
    Cache::cache.SetResourceGetter(&worker);

    std::atomic<int> wrong{0};
    std::atomic<int> running{4};
    std::vector<std::thread> fetchers;
    testing::internal::CaptureStderr();
    for (int t = 0; t < 4; t++)
        fetchers.emplace_back([&, t] {
            for (int k = 0; k < 300; k++) {
                int i = (t + k) % kUrls;
                Url url(urls[i].c_str(), nullptr, k % 3 != 0, false);
                if (Resource* r = url.GetResource()) {
                    if (r->size != sizes[i])
                        wrong++;
                } else if (k % 3 == 0) {
                    wrong++;   // a synchronous file fetch always yields a resource
                }
            }
            running--;
        });
    int round = 0;
    while (running.load() > 0) {
        Cache::cache.SetResourceGetter(round % 2 ? &worker : &otherWorker);
        Url look(urls[round % kUrls].c_str(), nullptr, true, true);
        if (Resource* r = look.GetIfAvail())
            if (r->size != sizes[round % kUrls])
                wrong++;
        if (++round % 7 == 0)
            Cache::cache.ClearAll();
    }
    for (auto& f : fetchers)
        f.join();
    worker.Quit();
    otherWorker.Quit();
    window.Quit();
    otherWindow.Quit();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(wrong.load(), 0);
    for (const std::string& u : urls) {
        SCOPED_TRACE(u);
        EXPECT_LE(Cache::cache.CountLines(u.c_str()), 1);
    }
}

// A page with 500 images: the first hundred requests fill the worker's
// queue, the rest wait and are posted as it drains. Every image arrives and
// the window hears of each.
TEST_F(CacheThreadTest, FiveHundredImagesAllArrive)
{
    constexpr int kImages = 500;
    NoticeCounter window;
    window.Run();
    ResourceGetter worker(&window);
    Cache::cache.SetResourceGetter(&worker);
    std::vector<std::string> keys;
    for (int i = 0; i < kImages; i++) {
        std::string location = "file://" + dir + "/img" + std::to_string(i) + ".gif";
        Url url(location.c_str(), nullptr, true, true);
        EXPECT_EQ(url.GetResource(), nullptr);
        keys.push_back(url.String());
    }
    EXPECT_EQ(worker.CountQueued(), ResourceGetter::kQueueCapacity);
    EXPECT_EQ(Cache::cache.OverflowCount(), size_t(kImages - ResourceGetter::kQueueCapacity));
    testing::internal::CaptureStderr();
    worker.Run();
    bool all = WaitFor([&] { return window.notices.load() == kImages; });
    worker.Quit();
    window.Quit();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(all) << window.notices.load();
    EXPECT_EQ(window.reformats.load(), kImages);
    EXPECT_EQ(Cache::cache.OverflowCount(), 0u);
    int fetched = 0;
    for (const std::string& k : keys)
        fetched += Cache::cache.StateOf(k.c_str()) == Cache::kInMemory;
    EXPECT_EQ(fetched, kImages);
}

TEST_F(CacheThreadTest, ConcurrentExitWritesKeepEveryLineAndFile)
{
    // Browsers sharing one configuration end at the same moment: every page
    // each of them fetched is logged once, under a file of its own.
    constexpr int kCaches = 6;
    constexpr int kPages = 5;
    std::vector<std::unique_ptr<Cache>> caches;
    for (int i = 0; i < kCaches; i++) {
        caches.push_back(std::make_unique<Cache>());
        caches.back()->Init();
        for (int p = 0; p < kPages; p++) {
            std::string id = std::to_string(i) + "-" + std::to_string(p);
            caches.back()->AddResource(("http://h.example/" + id).c_str(), Memory(id, "text/html"));
        }
    }
    std::vector<std::thread> threads;
    for (auto& c : caches)
        threads.emplace_back([&c] { c->Shutdown(); });
    for (auto& t : threads)
        t.join();
    std::set<std::string> files;
    int lines = 0;
    for (const auto& line : LogLines()) {
        ASSERT_EQ(line.size(), 8u);
        lines++;
        EXPECT_EQ("http://h.example/" + ReadFile(folder + line[3]), line[4]);
        files.insert(line[3]);
    }
    EXPECT_EQ(lines, kCaches * kPages);
    EXPECT_EQ(files.size(), size_t(kCaches * kPages));
}
