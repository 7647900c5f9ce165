// The Cookie lines a request carries, from CookiesMgr::Default.
#include "Engine/Loading/Cookies.h"
#include "tests/Engine/Http/HttpTestUtil.h"
#include "tests/Support/TestHttpServer.h"
#include "tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace {

// Loads a cookie file into the shared store for one test, and empties the
// store afterwards so nothing is written at exit.
class ScopedCookies {
public:
    explicit ScopedCookies(const std::string& lines)
    {
        dir = MakeTempDir("velnor-cookies");
        path = dir + "/Cookies.data";
        std::ofstream(path) << lines;
        CookiesMgr::Default.LoadFrom(path.c_str());
    }
    ~ScopedCookies()
    {
        CookiesMgr::Default.Clear();
        unlink(path.c_str());
        rmdir(dir.c_str());
    }

private:
    std::string dir;
    std::string path;
};

// One fetch of a path from a server answering "ok"; the request it saw is
// kept in request.
class HttpCookieTest : public ::testing::Test {
protected:
    void FetchOnce(const char* path)
    {
        ASSERT_TRUE(server.Ok());
        server.Enqueue(TestHttpResponse::Length("ok"));
        f = Fetch(server.Url(path));
        EXPECT_EQ(f.rc, 0) << f.errors;
        ASSERT_EQ(server.RequestCount(), 1u);
        request = server.Requests()[0];
    }

    TestHttpServer server;
    FetchResult f;
    TestHttpRequest request;
};

}   // namespace

TEST_F(HttpCookieTest, MatchingCookiesAreSentInStoreOrder)
{
    ScopedCookies cookies("# domain path expires name=value\n"
                          "127.0.0.1 / 0 id=42\n"
                          "127.0.0.1 /other 0 no=1\n"
                          "example.org / 0 elsewhere=1\n"
                          "127.0.0.1 /a 0 second=x=y\n");
    ASSERT_NO_FATAL_FAILURE(FetchOnce("/a/b.html"));
    // The store holds the file's cookies last line first.
    EXPECT_EQ(request.Raw(),
        "GET /a/b.html HTTP/1.1\r\nHost: " + server.HostAndPort()
            + "\r\nConnection: Keep-Alive\r\nUser-Agent: Velnor\r\nCookie: second=x=y\r\nCookie: id=42\r\n\r\n");
}

TEST_F(HttpCookieTest, CookieLinesAreCapped)
{
    std::string lines;
    for (int i = 0; i < 5; i++)
        lines += "127.0.0.1 / 0 c" + std::to_string(i) + "=" + std::string(3000, 'v') + "\n";
    ScopedCookies cookies(lines);
    ASSERT_NO_FATAL_FAILURE(FetchOnce("/"));
    const TestHttpRequest& r = request;
    // Two lines of about 3 KiB fit in 8 KiB; the third would not.
    EXPECT_NE(r.head.find("Cookie: c4="), std::string::npos);
    EXPECT_NE(r.head.find("Cookie: c3="), std::string::npos);
    EXPECT_EQ(r.head.find("Cookie: c2="), std::string::npos);
    EXPECT_LT(r.head.size(), 8192u + 200u);
    EXPECT_NE(f.errors.find("cookie lines over 8192 bytes, the rest not sent"), std::string::npos) << f.errors;
}
