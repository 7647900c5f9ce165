// The Cookie line a request carries, and the Set-Cookie lines a response
// leaves in CookiesMgr::Default.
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
        CookiesMgr::Default.LoadFrom(path.c_str(), Cookie::kFromStoreFile);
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

TEST_F(HttpCookieTest, MatchingCookiesGoInOneLineLongerPathsFirst)
{
    ScopedCookies cookies("# domain path expires name=value\n"
                          "127.0.0.1 / 0 id=42\n"
                          "127.0.0.1 /other 0 no=1\n"
                          "example.org / 0 elsewhere=1\n"
                          "127.0.0.1 /a 0 second=x=y\n"
                          "127.0.0.1 /a/b.htm 0 prefix=1\n");
    ASSERT_NO_FATAL_FAILURE(FetchOnce("/a/b.html"));
    EXPECT_EQ(request.Raw(),
        "GET /a/b.html HTTP/1.1\r\nHost: " + server.HostAndPort()
            + "\r\nConnection: Keep-Alive\r\nUser-Agent: Velnor\r\nAccept-Encoding: gzip, deflate\r\n"
              "Cookie: second=x=y; id=42\r\n\r\n");
}

TEST_F(HttpCookieTest, CookieLineIsCapped)
{
    std::string lines;
    for (int i = 0; i < 5; i++)
        lines += "127.0.0.1 / 0 c" + std::to_string(i) + "=" + std::string(3000, 'v') + "\n";
    ScopedCookies cookies(lines);
    ASSERT_NO_FATAL_FAILURE(FetchOnce("/"));
    const TestHttpRequest& r = request;
    // Two cookies of about 3 KiB fit in 8 KiB; the third would not.
    EXPECT_NE(r.head.find("Cookie: c0="), std::string::npos);
    EXPECT_NE(r.head.find("; c1="), std::string::npos);
    EXPECT_EQ(r.head.find("c2="), std::string::npos);
    EXPECT_LT(r.head.size(), 8192u + 200u);
    EXPECT_NE(f.errors.find("over 8192 bytes, the rest not sent"), std::string::npos) << f.errors;
}

TEST_F(HttpCookieTest, SetCookieOfEveryAnswerIsStored)
{
    ScopedCookies cookies("");
    ASSERT_TRUE(server.Ok());
    // A redirect, a page and an answer without a body each set one; a
    // Set-Cookie line too long for the header line is not taken cut short.
    server.Enqueue(TestHttpResponse::Raw("HTTP/1.1 302 Found\r\nLocation: /p\r\nSet-Cookie: moved=1\r\n"
                                         "Content-Length: 0\r\n\r\n", TestHttpResponse::After::KeepOpen));
    server.Enqueue(TestHttpResponse::Length("ok", "text/html", 200,
        "Set-Cookie: page=2; Path=/\r\nSet-Cookie: long=" + std::string(9000, 'x') + "\r\n"));
    server.Enqueue(TestHttpResponse::Raw("HTTP/1.1 204 No Content\r\nSet-Cookie: empty=3\r\n\r\n",
        TestHttpResponse::After::KeepOpen));
    for (const char* path : {"/r/x", "/p", "/n"})
        Fetch(server.Url(path));
    std::vector<std::string> stored;
    for (const Cookie& c : CookiesMgr::Default.Cookies())
        stored.push_back(c.name + " " + c.domain + " " + c.path);
    EXPECT_EQ(stored, (std::vector<std::string>{"moved 127.0.0.1 /r", "page 127.0.0.1 /", "empty 127.0.0.1 /"}));
    FetchResult next = Fetch(server.Url("/r/y"));
    ASSERT_EQ(server.RequestCount(), 4u);
    EXPECT_EQ(server.Requests()[3].Header("Cookie"), "moved=1; page=2; empty=3");
}
