// The shared store used by many download workers at once: cookies set,
// sent, asked about, listed and cleared from several threads, under
// ThreadSanitizer.
#include "Engine/Loading/Cookies.h"
#include "tests/Engine/Loading/CookieTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Accepts every cookie after a pause, as a person would, remembering the
// answer for the site half of the time.
class SlowAsker : public CookieAsker {
public:
    CookieAnswer Ask(const CookieQuestion& q, bool* remember) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        asked++;
        *remember = q.name.back() % 2 == 0;
        return CookieAnswer::kAccept;
    }
    std::atomic<int> asked{0};
};

}   // namespace

TEST(CookieJarThreadTest, WorkersSetAndSendWhileTheWindowListsAndClears)
{
    ScopedCookieAction ask(kCookieAsk);
    CookiesMgr store;
    auto asker = std::make_shared<SlowAsker>();
    store.SetAsker(asker);
    constexpr int kWorkers = 6;
    constexpr int kRounds = 200;
    const int64_t now = 1700000000;
    std::atomic<bool> done{false};
    std::atomic<int> sentWithCookie{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; w++) {
        workers.emplace_back([&, w] {
            CookieTarget page{"w" + std::to_string(w) + ".example.com", "/p/x", w % 2 == 0};
            for (int i = 0; i < kRounds; i++) {
                store.SetFromHttp(page, "c" + std::to_string(i % 20) + "=" + std::to_string(i) + "; Max-Age=60", now);
                if (!store.CookieHeader(page, now).empty())
                    sentWithCookie++;
            }
        });
    }
    // The window thread meanwhile: the cookies window and Clear Cookies.
    std::thread window([&] {
        while (!done.load()) {
            for (const Cookie& c : store.Cookies())
                if (c.name == "c3")
                    store.Remove(c.name, c.domain, c.path);
            store.SiteAnswers();
            store.Clear();
            std::this_thread::yield();
        }
    });
    for (std::thread& t : workers)
        t.join();
    done.store(true);
    window.join();
    store.SetAsker(nullptr);

    EXPECT_GT(asker->asked.load(), 0);
    EXPECT_GT(sentWithCookie.load(), 0);
    EXPECT_LE(store.Cookies().size(), size_t(kWorkers * 20));
    // Every site was answered at least once and remembered ("c0" ends in an
    // even byte) by the end.
    EXPECT_EQ(store.SiteAnswers().size(), 1u);   // all hosts are of example.com
}
