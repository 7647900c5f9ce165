// The disk cache through the real binary: runs that share one settings
// folder against a loopback server, and what the cache folder holds after
// each.
#include "tests/EndToEnd/RenderFixture.h"
#include "tests/Support/TestCompress.h"
#include "tests/Support/TestHttpServer.h"

#include <QDir>

#include <cstdio>
#include <string>

namespace {

class CacheRunTest : public RenderTest {
protected:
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
        size_t at = log.find(" " + url + " ");
        if (at == std::string::npos)
            return "";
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
    static bool Green(QRgb c) { return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60; }

    static size_t Occurrences(const std::string& text, const std::string& word)
    {
        size_t n = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            n++;
        return n;
    }
};

}   // namespace

TEST_F(CacheRunTest, AFloodOfJunkInTheLogIsOneLine)
{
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
    std::string page = "<html><body bgcolor=\"#00ff00\">";
    for (int i = 0; i < 300; i++)
        page += "<p>line " + std::to_string(i) + " of a page sent compressed</p>";
    page += "</body></html>";
    const std::string gzip = Compress(page, TestCoding::Gzip);
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
    TestHttpServer server;
    server.Route("/gzip.html", TestHttpResponse::Length(gzip, "text/html", 200, "Content-Encoding: gzip\r\n"));
    server.Route("/deflate.html", TestHttpResponse::Raw(ok + "Content-Encoding: deflate\r\nTransfer-Encoding: chunked\r\n\r\n"
        + Chunks(Compress(page, TestCoding::Zlib), 500), TestHttpResponse::After::KeepOpen));
    server.Route("/gzip-chunked.html", TestHttpResponse::Raw(ok + "Transfer-Encoding: gzip, chunked\r\n\r\n"
        + Chunks(gzip, 700), TestHttpResponse::After::KeepOpen));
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
        EXPECT_GT(Count(image, Green), 300 * 200 / 2) << r.err.substr(0, 2000);
        // The cache keeps what the page decoded to, and only a whole one.
        EXPECT_EQ(CachedBody(server.Url(c.path)), c.whole ? page : "");
        EXPECT_EQ(r.err.find("its compressed data ends too soon") != std::string::npos, !c.whole) << r.err;
    }
}

TEST_F(CacheRunTest, ACompressionBombStopsAtTheCapWithOneLine)
{
    // 300 gzip members of 1 MiB of zeros each: about 300 KB that decode to
    // 300 MiB, past the 256 MiB cap.
    const std::string member = Compress(std::string(1 << 20, '\0'), TestCoding::Gzip);
    std::string bomb;
    for (int i = 0; i < 300; i++)
        bomb += member;
    TestHttpServer server;
    server.Route("/page.html", TestHttpResponse::Length("<p>a page</p><img src=\"bomb.png\" width=10 height=10>"));
    server.Route("/bomb.png", TestHttpResponse::Length(bomb, "image/png", 200, "Content-Encoding: gzip\r\n"));
    ProcessRun r = Velnor(Render(server.Url("/page.html")), 60000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
    EXPECT_EQ(Occurrences(r.err, "size limit"), 1u) << r.err.substr(0, 2000);
    EXPECT_NE(r.err.find("is incomplete: 268435456 bytes, stopped at the size limit of 268435456 bytes decoded\n"),
        std::string::npos) << r.err.substr(0, 2000);
    EXPECT_EQ(CachedBody(server.Url("/bomb.png")), "");
}
