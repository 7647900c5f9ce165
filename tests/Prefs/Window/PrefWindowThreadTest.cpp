// OK assigns the working copy to Pref::Default on the GUI thread while a
// download worker copies the strings it needs: the worker only ever sees a
// whole old or a whole new value.
#include "Prefs/Model/Pref.h"
#include "Prefs/Window/PrefWindow.h"
#include "tests/Prefs/Window/PrefWindowTestSupport.h"
#include "tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

// Runs the worker against twenty windows opened and confirmed in turn on the test's own thread.
// The windows alternate between two names, two places and two ports of different lengths, so a
// torn or half-copied string would match neither candidate and be counted in bad.
TEST(PrefWindowThreadTest, OkWhileAWorkerCopiesTheProxyAndTheCacheLocation)
{
    PrivateConfigRoot root("velnor-prefwindow-thread");
    ASSERT_FALSE(root.Path().empty());
    // Kept so that the shared preferences can be put back at the end, after the worker has been
    // joined and reads them no more.
    const Pref saved(Pref::Default);
    const std::string names[] = {"proxy-one.example.org", "a-much-longer-proxy-name.two.example.org"};
    const std::string places[] = {"/tmp/cache-one/", "/tmp/a/much/longer/cache/location/two/"};
    Pref::Default.SetEnableProxies(true);
    Pref::Default.SetHttpProxyName(names[0].c_str());
    Pref::Default.SetCacheLocation(places[0].c_str());

    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::atomic<int> reads{0};
    std::thread worker([&] {
        while (!stop.load()) {
            bool has = false;
            std::string name = Pref::Default.HttpProxyNameCopy(&has);
            std::string place = Pref::Default.CacheLocationCopy();
            int port = Pref::Default.HttpProxyPort();
            if (!has || (name != names[0] && name != names[1]))
                bad++;
            if (place != places[0] && place != places[1])
                bad++;
            // The port is not set before the worker starts, so -1 is accepted beside the two
            // values typed below.
            if (port != -1 && port != 3128 && port != 8080)
                bad++;
            reads++;
        }
    });
    for (int i = 0; i < 20; i++) {
        auto* w = new PrefWindow;
        w->show();
        std::string why;
        // Turn 0 picks names[1], so the first OK already changes the value; turn 19 picks
        // names[0], which the last check expects.
        EXPECT_TRUE(w->SetControl("http_proxy_name", names[(i + 1) % 2].c_str(), &why)) << why;
        EXPECT_TRUE(w->SetControl("http_proxy_port", i % 2 ? "8080" : "3128", &why)) << why;
        EXPECT_TRUE(w->SetControl("cache_location", places[(i + 1) % 2].c_str(), &why)) << why;
        EXPECT_TRUE(w->SetControl("ok_button", "", &why)) << why;
        DeleteClosed();
    }
    // Must come before join, since the worker loops until it sees the flag.
    stop = true;
    worker.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(bad.load(), 0);
    EXPECT_STREQ(Pref::Default.HttpProxyName(), names[0].c_str());
    Pref::Default = saved;
}
