// The disk cache through the real binary: runs that share one settings
// folder against a loopback server, and what the cache folder holds after
// each.
#include "tests/EndToEnd/RenderFixture.h"
#include "tests/Support/TestCompress.h"
#include "tests/Support/TestHttpServer.h"
#include "tests/Support/TestPictures.h"

#include <QDir>

#include <atomic>
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace {

// Runs within a test share the cache folder below config, so a later run meets what an earlier one
// left. The helpers build the command line and read the log and the cache files back from disk
// between runs.
class CacheRunTest : public RenderTest {
protected:
    // The extra options go before the address, which stays last. Each call names the same out.png,
    // so Shown gives the picture of the latest run.
    QStringList Render(const std::string& url, const QStringList& extra = {})
    {
        QStringList args = {"--render", QString::fromStdString(dir + "/out.png"), "--size", "300x200"};
        return args + extra + QStringList{QString::fromStdString(url)};
    }
    std::string CacheFolder() const { return config + "/Velnor/NetCache/"; }
    std::string Log() const { return ReadTestFile(CacheFolder() + "CacheLog"); }

    // The cache file the log names for url, read whole; empty when none.
    std::string CachedBody(const std::string& url) const
    {
        std::string log = Log();
        // The spaces on both sides make the address match as a whole word, not as the start or the
        // tail of a longer one.
        size_t at = log.find(" " + url + " ");
        if (at == std::string::npos)
            return "";
        // Goes back to the start of the line that holds the match; the first line of the log has
        // no newline before it, hence the 0. The line is then split at spaces, and its fourth word
        // is the file's name within the cache folder.
        size_t start = log.rfind('\n', at);
        start = start == std::string::npos ? 0 : start + 1;
        std::string words[4];
        size_t p = start;
        for (std::string& w : words) {
            size_t end = log.find(' ', p);
            w = log.substr(p, end - p);
            p = end + 1;
        }
        return ReadTestFile(CacheFolder() + words[3]);
    }
    // Encodes body for chunked transfer: a hexadecimal length, the piece, and a zero-length chunk
    // to end. 1200 bytes in pieces of 500 give chunks headed 1f4, 1f4 and c8. An empty body gives
    // just the ending chunk.
    static std::string Chunks(const std::string& body, size_t size)
    {
        std::string out;
        for (size_t at = 0; at < body.size(); at += size) {
            std::string piece = body.substr(at, size);
            char line[32];
            std::snprintf(line, sizeof line, "%zx\r\n", piece.size());
            out += line + piece + "\r\n";
        }
        return out + "0\r\n\r\n";
    }
    // The margins allow for small colour shifts in the drawn picture. White fails both this test
    // and Red, because all its channels are high.
    static bool Green(QRgb c) { return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60; }
    static bool Red(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
    QImage Shown() const { return QImage(QString::fromStdString(dir + "/out.png")); }

    // The cache files and their bytes in all.
    void CacheFiles(size_t* files, long long* bytes) const
    {
        *files = 0;
        *bytes = 0;
        // A folder that can't be opened leaves both results at 0.
        if (DIR* d = opendir(CacheFolder().c_str())) {
            while (dirent* e = readdir(d)) {
                std::string name = e->d_name;
                // The log shares the "Cache" prefix with the stored files, so it has to be left
                // out by name; otherwise both the count and the total would include it.
                if (name.compare(0, 5, "Cache") != 0 || name.compare(0, 8, "CacheLog") == 0)
                    continue;
                struct stat st;
                if (stat((CacheFolder() + name).c_str(), &st) == 0) {
                    (*files)++;
                    *bytes += st.st_size;
                }
            }
            closedir(d);
        }
    }

    static size_t Occurrences(const std::string& text, const std::string& word)
    {
        size_t n = 0;
        // Moves on by one character after each hit, so overlapping matches count too: "aa" occurs
        // twice in "aaa".
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            n++;
        return n;
    }
};

}   // namespace

TEST_F(CacheRunTest, AFloodOfJunkInTheLogIsOneLine)
{
    // No run has made the folder yet, and the log must be in place before the program starts.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(CacheFolder())));
    std::string junk;
    for (int i = 0; i < 20000; i++)
        junk += "junk line " + std::to_string(i) + "\n";
    WriteTestFile(CacheFolder() + "CacheLog", junk);
    ProcessRun r = Velnor(Render(Page("page.html", "<p>page</p>")));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
    // Read once at start, said once; the exit write reads it again silently.
    EXPECT_EQ(Occurrences(r.err, "CacheLog"), 1u) << r.err.substr(0, 2000);
    EXPECT_NE(r.err.find("CacheLog: 20000 lines skipped, the first (line 1): missing fields\n"), std::string::npos)
        << r.err.substr(0, 2000);
}

TEST_F(CacheRunTest, CompressedPagesAreShownAndCachedDecoded)
{
    // The green background is set at the very start, so even the half-sent copy below decodes far
    // enough to show it.
    std::string page = "<html><body bgcolor=\"#00ff00\">";
    for (int i = 0; i < 300; i++)
        page += "<p>line " + std::to_string(i) + " of a page sent compressed</p>";
    page += "</body></html>";
    const std::string gzip = Compress(page, TestCoding::Gzip);
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
    TestHttpServer server;
    server.Route("/gzip.html", TestHttpResponse::Length(gzip, "text/html", 200, "Content-Encoding: gzip\r\n"));
    // The connection stays open after the reply, so the end of the page has to be found from the
    // last chunk and not from a close.
    server.Route("/deflate.html", TestHttpResponse::Raw(ok + "Content-Encoding: deflate\r\nTransfer-Encoding: chunked\r\n\r\n"
        + Chunks(Compress(page, TestCoding::Zlib), 500), TestHttpResponse::After::KeepOpen));
    // Here the compression belongs to the transfer and not to the content, and the chunks have to
    // be undone before the gzip data can be decoded.
    server.Route("/gzip-chunked.html", TestHttpResponse::Raw(ok + "Transfer-Encoding: gzip, chunked\r\n\r\n"
        + Chunks(gzip, 700), TestHttpResponse::After::KeepOpen));
    // Cuts the compressed data in half, so the reply itself arrives complete while the gzip stream
    // inside it breaks off.
    server.Route("/short.html", TestHttpResponse::Length(gzip.substr(0, gzip.size() / 2), "text/html", 200,
        "Content-Encoding: gzip\r\n"));
    const struct {
        const char* path;
        bool whole;
    } kCases[] = {{"/gzip.html", true}, {"/deflate.html", true}, {"/gzip-chunked.html", true}, {"/short.html", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        std::string png = dir + "/coded.png";
        ProcessRun r = Velnor({"--render", QString::fromStdString(png), "--size", "300x200",
            QString::fromStdString(server.Url(c.path))});
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
        // Read as the page it is: its background is drawn.
        QImage image(QString::fromStdString(png));
        // More than half of the 60000 pixels must be green, which leaves room for the text on top.
        EXPECT_GT(Count(image, Green), 300 * 200 / 2) << r.err.substr(0, 2000);
        // The cache keeps what the page decoded to, and only a whole one.
        EXPECT_EQ(CachedBody(server.Url(c.path)), c.whole ? page : "");
        // Checks both directions: the message must appear for the cut page and must be absent for
        // the whole ones.
        EXPECT_EQ(r.err.find("its compressed data ends too soon") != std::string::npos, !c.whole) << r.err;
    }
}

TEST_F(CacheRunTest, ACompressionBombStopsAtTheCapWithOneLine)
{
    // 300 gzip members of 1 MiB of zeros each: about 300 KB that decode to
    // 300 MiB, past the 64 MiB a picture may bring.
    const std::string member = Compress(std::string(1 << 20, '\0'), TestCoding::Gzip);
    std::string bomb;
    for (int i = 0; i < 300; i++)
        bomb += member;
    TestHttpServer server;
    server.Route("/page.html", TestHttpResponse::Length("<p>a page</p><img src=\"bomb.png\" width=10 height=10>"));
    server.Route("/bomb.png", TestHttpResponse::Length(bomb, "image/png", 200, "Content-Encoding: gzip\r\n"));
    ProcessRun r = Velnor(Render(server.Url("/page.html")), 60000);
    ASSERT_TRUE(r.finished);
    // The oversized picture must not fail the page that holds it.
    EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
    EXPECT_EQ(Occurrences(r.err, "size limit"), 1u) << r.err.substr(0, 2000);
    EXPECT_NE(r.err.find("is incomplete: 67108864 bytes, stopped at the size limit of 67108864 bytes decoded\n"),
        std::string::npos) << r.err.substr(0, 2000);
    // A picture stopped at the limit is incomplete, so it must leave no cache entry behind.
    EXPECT_EQ(CachedBody(server.Url("/bomb.png")), "");
}

TEST_F(CacheRunTest, ARevalidationThatGets304ShowsTheCachedPage)
{
    // The server's page is red now, but the copy the first run kept (green)
    // still holds by its tag: the next run asks, gets a 304 and shows it.
    TestHttpServer server;
    std::atomic<int> pages{0};
    // pages counts full replies alone, since the 304 returns before the increment. The first full
    // reply is green; pages is 1 by the time the tag is chosen, so it gets the "green" tag. Any
    // later one would be red with the "red" tag, and the colour checks would show it.
    server.SetHandler([&pages](const TestHttpRequest& r) {
        if (r.Header("If-None-Match") == "\"green\"")
            return TestHttpResponse::Raw("HTTP/1.1 304 Not Modified\r\nETag: \"green\"\r\n\r\n",
                TestHttpResponse::After::KeepOpen);
        const char* colour = pages++ == 0 ? "#00ff00" : "#ff0000";
        return TestHttpResponse::Length(std::string("<body bgcolor=\"") + colour + "\"><p>page</p></body>",
            "text/html", 200, pages == 1 ? "ETag: \"green\"\r\n" : "ETag: \"red\"\r\n");
    });
    const std::string url = server.Url("/page.html");
    for (int run = 1; run <= 2; run++) {
        SCOPED_TRACE("run " + std::to_string(run));
        ProcessRun r = Velnor(Render(url));
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
        // Both runs must show green. In the second, the 304 has no body, so the green can't have
        // come from the server.
        EXPECT_GT(Count(Shown(), Green), 300 * 200 / 2);
        EXPECT_EQ(Count(Shown(), Red), 0);
    }
    std::vector<TestHttpRequest> seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u) << "once per run, the preference's default";
    EXPECT_FALSE(seen[0].HasHeader("If-None-Match"));
    EXPECT_EQ(seen[1].Header("If-None-Match"), "\"green\"");
    // One full reply in two runs shows that the second was answered with the 304.
    EXPECT_EQ(pages.load(), 1);
    // The copy stays in the cache for the next run, with its tag.
    EXPECT_NE(CachedBody(url).find("#00ff00"), std::string::npos);
    EXPECT_NE(Log().find(",etag=\"green\"\n"), std::string::npos) << Log();
}

TEST_F(CacheRunTest, NoStoreNeverReachesTheDisk)
{
    TestHttpServer server;
    server.Route("/page.html", TestHttpResponse::Length("<p>account 12345</p><img src=\"pic.png\" width=10 height=10>",
        "text/html", 200, "Cache-Control: no-store\r\n"));
    // The picture carries no such header, so it shows that no-store on a page covers that reply
    // and not what the page loads.
    server.Route("/pic.png", TestHttpResponse::Length(EncodePicture(SolidPicture(10, 10, qRgb(0, 0, 255)), "PNG"),
        "image/png"));
    for (int run = 1; run <= 2; run++) {
        SCOPED_TRACE("run " + std::to_string(run));
        ProcessRun r = Velnor(Render(server.Url("/page.html")));
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
        EXPECT_EQ(Log().find("/page.html"), std::string::npos) << Log();
        EXPECT_NE(Log().find("/pic.png"), std::string::npos) << "the picture is kept";
        size_t files;
        long long bytes;
        CacheFiles(&files, &bytes);
        // One file after each run: the picture. The second run must neither add the page nor store
        // the picture a second time.
        EXPECT_EQ(files, 1u);
    }
    // Every run asks for the page again.
    size_t pageRequests = 0;
    for (const TestHttpRequest& q : server.Requests())
        pageRequests += q.target == "/page.html";
    EXPECT_EQ(pageRequests, 2u);
}

TEST_F(CacheRunTest, TheCacheSizeHoldsAfter200Pages)
{
    // 200 pages of about 16 KiB, each a link to the next over the whole
    // view, visited in one run; the cache holds 1 MiB.
    TestHttpServer server;
    std::string filler;
    // Stops at the first length of 16 KiB or more. 200 such pages come to over 3 MiB, about three
    // times what the cache may hold, so old ones have to go.
    for (int i = 0; filler.size() < 16 * 1024; i++)
        filler += "<!-- " + std::to_string(i * 7919) + " filler text that is not drawn -->\n";
    for (int i = 1; i <= 200; i++) {
        std::string next = "/p/" + std::to_string(i + 1) + ".html";
        server.Route("/p/" + std::to_string(i) + ".html",
            TestHttpResponse::Length("<a href=\"" + next + "\"><img src=\"/pic.png\" width=300 height=200></a>\n"
                + filler));
    }
    server.Route("/pic.png", TestHttpResponse::Length(EncodePicture(SolidPicture(4, 4, qRgb(0, 0, 255)), "PNG"),
        "image/png"));
    QStringList args = {"--pref", "_cacheSize=1", "--timeout", "120"};
    // Page 1 is opened by address and 199 clicks in the middle of the view lead on to page 200.
    // Its link to page 201 has no route but isn't clicked.
    for (int i = 1; i < 200; i++)
        args += QStringList{"--click", "150,100"};
    ProcessRun r = Velnor(Render(server.Url("/p/1.html"), args), 150000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
    // The last request being the page also shows that the picture wasn't fetched again after it.
    ASSERT_EQ(server.Requests().back().target, "/p/200.html") << "every page was visited";

    size_t files;
    long long bytes;
    CacheFiles(&files, &bytes);
    EXPECT_LE(bytes, 1 << 20);
    // The total must lie above 1015808 bytes and at or below 1048576. The 32 KiB of slack is about
    // two pages, as whole files are removed to make room.
    EXPECT_GT(bytes, (1 << 20) - 32 * 1024) << "it is filled, not emptied";
    EXPECT_EQ(Occurrences(Log(), "\n"), files) << "one line for each file, no file without one";
    // The pages kept are the ones used last: from some page to the 200th.
    int first = 0;
    for (int i = 1; i <= 200; i++) {
        // The log is searched for the full address with the space that follows it, as in
        // CachedBody.
        bool kept = Log().find(server.Url(("/p/" + std::to_string(i) + ".html").c_str()) + " ") != std::string::npos;
        if (kept && first == 0)
            first = i;
        // Until the first kept page is found, pages must be absent; from it on, each must be
        // present. If page 140 is the first, 1 to 139 must be gone and 140 to 200 there, so a gap
        // in the kept range fails.
        EXPECT_EQ(kept, first != 0) << "page " << i;
    }
    // At 16 KiB or more each, no more than 64 pages fit in 1 MiB, so the first one kept lies well
    // past 100. The check also fails when no page was kept, as first is then still 0.
    EXPECT_GT(first, 100);
    // It was first fetched with page 1, so removal by age of arrival would have dropped it; its
    // use by later pages has to count.
    EXPECT_NE(Log().find("/pic.png"), std::string::npos) << "used by every page, it is kept";
}
