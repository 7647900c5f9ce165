/*
 * One thread repeatedly assigns two prepared Pref objects to a shared one while three readers
 * fetch strings and the port from it. The readers only count mismatches in an atomic, and the main
 * thread checks the total after joining them.
 */
#include "Prefs/Model/Pref.h"
#include "tests/Prefs/PrefsFixture.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {
class PrefThreadTest : public PrefsFixture {};
}

// Workers read the proxy name and the cache location while the preferences
// window assigns edited copies: the copies they get are always whole.
TEST_F(PrefThreadTest, CopyAccessorsNeverSeeAFreedOrHalfWrittenString)
{
    Pref shared;
    Pref a(shared), b(shared);
    a.SetHttpProxyName("proxy-a.example.org");
    a.SetCacheLocation("/tmp/cache-a/");
    a.SetHttpProxyPort(3128);
    b.SetHttpProxyName("proxy-b.example.org");
    b.SetCacheLocation("/tmp/cache-b/");
    b.SetHttpProxyPort(8080);
    // Must precede the readers: the default proxy name is null and would count as bad.
    shared = a;

    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; t++)
        readers.emplace_back([&] {
            while (!stop.load()) {
                bool has = false;
                std::string name = shared.HttpProxyNameCopy(&has);
                std::string where = shared.CacheLocationCopy();
                if (!has || (name != "proxy-a.example.org" && name != "proxy-b.example.org"))
                    bad++;
                if (where != "/tmp/cache-a/" && where != "/tmp/cache-b/")
                    bad++;
                // Each value is checked by itself, because an assignment may fall between two
                // reads and pair a's name with b's port.
                int port = shared.HttpProxyPort();
                if (port != 3128 && port != 8080)
                    bad++;
            }
        });
    for (int i = 0; i < 2000; i++)
        shared = (i % 2) ? a : b;
    stop = true;
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(bad.load(), 0);
}
