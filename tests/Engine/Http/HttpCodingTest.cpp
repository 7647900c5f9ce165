// Compressed answers over the wire: what the client asks for, the content
// and transfer codings it undoes as the body arrives, the ones it refuses,
// broken and short streams, and a bomb held to the body cap.
#include "Engine/Http/ConnectionMgr.h"
#include "tests/Engine/Http/HttpTestUtil.h"
#include "tests/Support/TestCompress.h"
#include "tests/Support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using After = TestHttpResponse::After;

std::string Page()
{
    std::string page = "<html><body>";
    for (int i = 0; i < 500; i++)
        page += "<p>paragraph " + std::to_string(i) + "</p>";
    return page + "</body></html>";
}

std::string Chunks(const std::string& body, size_t size)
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

std::string Head(const std::string& lines) { return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n" + lines + "\r\n"; }

std::string WithLength(const std::string& lines, const std::string& body)
{
    return Head(lines + "Content-Length: " + std::to_string(body.size()) + "\r\n") + body;
}

}   // namespace

TEST(HttpCodingTest, RequestsAskForGzipAndDeflate)
{
    TestHttpServer server;
    server.Enqueue(TestHttpResponse::Length("x"));
    ASSERT_EQ(Fetch(server.Url("/")).rc, 0);
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].Header("Accept-Encoding"), "gzip, deflate");
}

TEST(HttpCodingTest, CodedBodiesArriveDecoded)
{
    ScopedTimeout timeout(4000);
    ConnectionMgr::Default.CloseIdle();
    const std::string page = Page();
    const std::string gzip = Compress(page, TestCoding::Gzip);
    const struct {
        const char* name;
        std::string response;
        bool kept;   // the connection carries the next request
    } kCases[] = {
        {"gzip by length", WithLength("Content-Encoding: gzip\r\n", gzip), true},
        {"x-gzip in capitals", WithLength("Content-Encoding: X-GZIP\r\n", gzip), true},
        {"deflate as zlib, chunked",
            Head("Content-Encoding: deflate\r\nTransfer-Encoding: chunked\r\n")
                + Chunks(Compress(page, TestCoding::Zlib), 100),
            true},
        {"bare deflate", WithLength("Content-Encoding: deflate\r\n", Compress(page, TestCoding::RawDeflate)), true},
        // The length of a body with a transfer coding is its chunks'.
        {"gzip then chunked", Head("Transfer-Encoding: gzip, chunked\r\nContent-Length: 3\r\n") + Chunks(gzip, 333),
            true},
        {"gzip and chunked on two lines", Head("Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n")
                + Chunks(gzip, 1000),
            true},
        {"gzip content inside a gzip transfer coding",
            Head("Content-Encoding: gzip\r\nTransfer-Encoding: gzip, chunked\r\n")
                + Chunks(Compress(gzip, TestCoding::Gzip), 50),
            true},
        {"identity content coding", WithLength("Content-Encoding: identity\r\n", page), true},
        {"gzip transfer coding until close", Head("Transfer-Encoding: gzip\r\nConnection: close\r\n") + gzip, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestHttpServer server;
        server.Enqueue(TestHttpResponse::Raw(c.response, c.kept ? After::KeepOpen : After::Close));
        server.Enqueue(TestHttpResponse::Length("next"));
        FetchResult f = Fetch(server.Url("/page"));
        EXPECT_EQ(f.rc, 0) << f.errors;
        ASSERT_TRUE(f.resource);
        EXPECT_EQ(f.body, page);
        EXPECT_EQ(f.resource->size, int32_t(page.size()));
        EXPECT_TRUE(f.resource->complete) << f.errors;
        EXPECT_EQ(f.errors.find("incomplete"), std::string::npos) << f.errors;
        EXPECT_EQ(Fetch(server.Url("/next")).body, "next");
        EXPECT_EQ(server.Connections(), c.kept ? 1 : 2);
        ConnectionMgr::Default.CloseIdle();
    }
}

TEST(HttpCodingTest, CodingsThatCannotBeUndone)
{
    ScopedTimeout timeout(4000);
    const std::string page = Page();
    const std::string gzip = Compress(page, TestCoding::Gzip);
    std::string corrupt = gzip;
    for (size_t i = 200; i < 232; i++)
        corrupt[i] = char(0xA5);
    const struct {
        const char* name;
        std::string response;
        int rc;
        const char* body;    // "prefix": a start of the page, "some": bytes of any kind, else the bytes
        bool complete;
        const char* said;    // a line on standard error
    } kCases[] = {
        // Never read as the body: the chunk framing would become the page.
        {"an unknown transfer coding", Head("Transfer-Encoding: br, chunked\r\n") + Chunks("xyz", 2), -1, "", false,
            "Reason : The server sent the page in a transfer coding this browser cannot read (br)\n"},
        {"chunked before another coding", Head("Transfer-Encoding: chunked, gzip\r\n") + Chunks(gzip, 100), -1, "",
            false, "Reason : The server sent the page in a transfer coding this browser cannot read (chunked before "
                   "another)\n"},
        {"chunked twice", Head("Transfer-Encoding: chunked, chunked\r\n") + Chunks(page, 100), -1, "", false,
            "transfer coding chunked cannot be read\n"},
        // A content coding the client never asked for leaves the bytes.
        {"an unknown content coding", WithLength("Content-Encoding: br\r\n", "bytes as sent"), 0, "bytes as sent",
            true, "HTTP WARNING : content coding br unknown: the body is kept as sent\n"},
        // What decodes before zlib notices may differ from the page.
        {"broken in the middle", WithLength("Content-Encoding: gzip\r\n", corrupt), 0, "some", false,
            "is incomplete: "},
        {"cut short by its length", WithLength("Content-Encoding: gzip\r\n", gzip.substr(0, gzip.size() / 2)), 0,
            "prefix", false, "bytes, its compressed data ends too soon\n"},
        {"cut short in the chunks", Head("Transfer-Encoding: gzip, chunked\r\n") + Chunks(gzip.substr(0, 300), 100),
            0, "prefix", false, "bytes, its compressed data ends too soon\n"},
        {"not compressed at all", WithLength("Content-Encoding: gzip\r\n", page), 0, "", false,
            "bytes, its gzip data is broken (incorrect header check)\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestHttpServer server;
        server.Enqueue(TestHttpResponse::Raw(c.response, After::Close));
        FetchResult f = Fetch(server.Url("/page"));
        EXPECT_EQ(f.rc, c.rc) << f.errors;
        EXPECT_NE(f.errors.find(c.said), std::string::npos) << f.errors;
        if (std::string(c.body) == "some") {
            EXPECT_FALSE(f.body.empty());
        } else if (std::string(c.body) == "prefix") {
            EXPECT_FALSE(f.body.empty());
            EXPECT_LT(f.body.size(), page.size());
            EXPECT_EQ(page.compare(0, f.body.size(), f.body), 0);
        } else {
            EXPECT_EQ(f.body, c.body);
        }
        if (f.resource) {
            EXPECT_EQ(f.resource->complete, c.complete);
        }
    }
}

TEST(HttpCodingTest, ABombStopsAtTheCapWithOneLine)
{
    const int32_t old = ConnectionMgr::MaxBodySize();
    ConnectionMgr::SetMaxBodySize(1 << 20);
    // 64 MiB of zeros in about 64 KiB.
    const std::string bomb = Compress(std::string(64 << 20, '\0'), TestCoding::Gzip);
    for (bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "gzip, chunked" : "Content-Encoding: gzip");
        TestHttpServer server;
        server.Enqueue(TestHttpResponse::Raw(chunked ? Head("Transfer-Encoding: gzip, chunked\r\n") + Chunks(bomb, 4096)
                                                     : WithLength("Content-Encoding: gzip\r\n", bomb)));
        FetchResult f = Fetch(server.Url("/bomb"));
        EXPECT_EQ(f.rc, 0) << f.errors;
        ASSERT_TRUE(f.resource);
        EXPECT_EQ(f.resource->size, 1 << 20);
        EXPECT_FALSE(f.resource->complete);
        EXPECT_EQ(f.errors, "HttpServerConnection: the body from 127.0.0.1:" + std::to_string(server.Port())
            + " is incomplete: 1048576 bytes, stopped at the size limit of 1048576 bytes decoded\n");
    }
    ConnectionMgr::SetMaxBodySize(old);
}
