// How the client reads what servers answer: bodies by length, by chunks and
// until close, bodiless statuses, redirects, dates, and the malformed or
// hostile answers it must survive.
#include "Engine/Base/Trace.h"
#include "Engine/Http/ConnectionMgr.h"
#include "tests/Engine/Http/HttpTestUtil.h"
#include "tests/Engine/Loading/CacheFixture.h"
#include "tests/Support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

using After = TestHttpResponse::After;

// The bytes go out exactly as given, status line, framing and all, so a row can send a head that
// no well-behaved server would. KeepOpen is the default: the client then has to find the end of
// the answer in the bytes themselves. Rows whose answer ends with the connection must pass
// After::Close.
TestHttpResponse Raw(const std::string& bytes, After after = After::KeepOpen)
{
    return TestHttpResponse::Raw(bytes, after);
}

// The index keeps the header names distinct, and each line costs its width plus 14 bytes, or one
// more per extra digit of the index. Lines(99, 10) with a Content-Length makes exactly 100 header
// lines. Lines(70, 1000) stays below that count but comes to 71040 bytes, over the 65536 of 64
// KiB, so the two limits are tested apart.
std::string Lines(int count, size_t width)
{
    std::string s;
    for (int i = 0; i < count; i++)
        s += "X-Filler-" + std::to_string(i) + ": " + std::string(width, 'f') + "\r\n";
    return s;
}

// The chunked rows announce this string as 1a, which is 26 in hexadecimal. Changing its length
// means changing those size lines too.
const std::string k26 = "abcdefghijklmnopqrstuvwxyz";
// Longer than the 1000-byte cap that two of the tests set, so it is cut there, while
// CannedResponses expects it whole.
const std::string kBig(5000, 'b');

// The rows fill this by position, so a new or moved field has to be carried through the whole
// table.
struct Expect {
    // 0 does not mean a 2xx status: the 404 and 302 rows return 0 as well and differ in ok. The
    // 204 row returns -1 although nothing went wrong on the wire.
    int rc;
    // When this is false the loop skips the body, ok, mime and location checks, so the values such
    // rows give for those fields are placeholders.
    bool resource;
    std::string body;
    bool ok;
    // Compared exactly, including the space that "text/html ; x" leaves behind once its parameters
    // are dropped.
    const char* mime;       // null: no type
    const char* location;   // null: none
    // Searched for anywhere in the output, so it may be a fragment of a line. Null means the
    // output is not looked at, not that it has to be empty.
    const char* errors;     // a line expected on standard error, or null
};

}   // namespace

// The rows fall into two groups. A head the client refuses gives rc -1 and no resource. Once the
// head is accepted, trouble in the body still gives rc 0 and a resource with the bytes that came
// before it: the row that sends "ok" and then the chunk size "nope" keeps "ok" and reports the bad
// size on standard error.
TEST(HttpResponseTest, CannedResponses)
{
    // Every row must answer at once: a client that waited for a kept-alive
    // connection to close would sit out the whole time-out.
    ScopedTimeout timeout(4000);
    // Shared by the rows with a refused head. It names no particular cause, so the row's name is
    // what tells which rule was broken.
    const char* kBad = "Reason : Invalid HTTP header from server\n";
    // Bytes with a NUL are built with std::string(1, '\0'), because a plain literal would end at
    // the NUL when converted to a string. In the chunk-size row the line is 2, NUL, ff: a reader
    // that stopped at the NUL would take it as a valid size of 2, so the row expects an error and
    // an empty body. The message shows just the 2, since the printed text ends at the NUL.
    const struct {
        const char* name;
        // Where the head gives neither a length nor chunks, the end of the connection is the end
        // of the body, as in the HTTP/1.0 404 row. With a Content-Length of 100, a close after 10
        // bytes leaves a short body instead.
        TestHttpResponse response;
        Expect want;
    } kCases[] = {
        {"length-delimited", TestHttpResponse::Length("<p>hi</p>", "text/html; charset=iso-8859-1"),
            {0, true, "<p>hi</p>", true, "text/html", nullptr, nullptr}},
        {"chunked", TestHttpResponse::Chunked({"Hello, ", "world", std::string(3000, 'c')}),
            {0, true, "Hello, world" + std::string(3000, 'c'), true, "text/html", nullptr, nullptr}},
        {"chunked in any case, with an extension",
            Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n1a;x=y\r\n" + k26 + "\r\n0\r\n\r\n"),
            {0, true, k26, true, nullptr, nullptr, nullptr}},
        {"chunk-size line over the buffer",
            Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1a;ext=" + std::string(3000, 'x') + "\r\n" + k26
                + "\r\n0\r\n\r\n"),
            {0, true, "", true, nullptr, nullptr, "chunk-size line longer than 1535 bytes"}},
        // Cut to what the buffer keeps, the zeros would read as the last chunk.
        {"chunk size past the buffer's zeros",
            Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n" + std::string(2000, '0') + "1a\r\n"
                + k26 + "\r\n0\r\n\r\n"),
            {0, true, "ok", true, nullptr, nullptr, "chunk-size line longer than 1535 bytes"}},
        {"NUL in a chunk-size line",
            Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2" + std::string(1, '\0') + "ff\r\nok\r\n0\r\n\r\n"),
            {0, true, "", true, nullptr, nullptr, "invalid chunk size: 2"}},
        {"chunked wins over Content-Length",
            Raw("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n"
                "a\r\n0123456789\r\n0\r\n\r\n"),
            {0, true, "0123456789", true, nullptr, nullptr, nullptr}},
        {"chunked with a bad Content-Length",
            Raw("HTTP/1.1 200 OK\r\nContent-Length: abc\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n"),
            {0, true, "ok", true, nullptr, nullptr, nullptr}},
        {"until close", TestHttpResponse::UntilClose(kBig, "text/plain"),
            {0, true, kBig, true, "text/plain", nullptr, nullptr}},
        {"Content-Length 0 on a kept-alive connection", TestHttpResponse::Length("", "text/html"),
            {0, true, "", true, "text/html", nullptr, nullptr}},
        {"204", TestHttpResponse::NoContent(), {-1, false, "", true, nullptr, nullptr, nullptr}},
        {"304 has no body", Raw("HTTP/1.1 304 Not Modified\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\n"),
            {0, true, "", false, nullptr, nullptr, nullptr}},
        {"interim 100 skipped",
            Raw("HTTP/1.1 100 Continue\r\nX-Any: 1\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"),
            {0, true, "ok", true, nullptr, nullptr, nullptr}},
        {"404 with a body", TestHttpResponse::NotFound("<h1>gone</h1>"),
            {0, true, "<h1>gone</h1>", false, "text/html", nullptr, nullptr}},
        {"HTTP/1.0 404 until close", Raw("HTTP/1.0 404 Not Found\r\n\r\nmissing", After::Close),
            {0, true, "missing", false, nullptr, nullptr, nullptr}},
        {"302 redirect", TestHttpResponse::Redirect(302, "http://elsewhere/x.html"),
            {0, true, "", false, nullptr, "http://elsewhere/x.html", nullptr}},
        {"first location wins",
            Raw("HTTP/1.1 301 Moved\r\nLocation: \r\nContent-Location: /first\r\nLocation: /second\r\n"
                "Content-Length: 0\r\n\r\n"),
            {0, true, "", false, nullptr, "/first", nullptr}},
        {"type parameters dropped, space kept",
            Raw("HTTP/1.1 200 OK\r\nContent-Type: text/html ; x\r\nContent-Length: 1\r\n\r\nx"),
            {0, true, "x", true, "text/html ", nullptr, nullptr}},
        {"long status line", Raw("HTTP/1.1 200 " + std::string(2000, 'r') + "\r\nContent-Type: text/plain\r\n"
                                 "Content-Length: 2\r\n\r\nok"),
            {0, true, "ok", true, "text/plain", nullptr, nullptr}},
        {"long header line is cut, the next one still parsed",
            Raw("HTTP/1.1 200 OK\r\nX-Long: " + std::string(9000, 'a') + "\r\nContent-Type: text/plain\r\n"
                "Content-Length: 2\r\n\r\nok"),
            {0, true, "ok", true, "text/plain", nullptr, "HTTP WARNING : header line longer than 8191 bytes cut"}},
        {"100 header lines are fine", Raw("HTTP/1.1 200 OK\r\n" + Lines(99, 10) + "Content-Length: 2\r\n\r\nok"),
            {0, true, "ok", true, nullptr, nullptr, nullptr}},
        {"more than 100 header lines", Raw("HTTP/1.1 200 OK\r\n" + Lines(101, 10) + "Content-Length: 2\r\n\r\nok"),
            {-1, false, "", true, nullptr, nullptr, kBad}},
        {"header block over 64 KiB", Raw("HTTP/1.1 200 OK\r\n" + Lines(70, 1000) + "Content-Length: 2\r\n\r\nok"),
            {-1, false, "", true, nullptr, nullptr, kBad}},
        {"one endless header line", Raw("HTTP/1.1 200 OK\r\nX-Endless: " + std::string(70000, 'e') + "\r\n\r\n"),
            {-1, false, "", true, nullptr, nullptr, kBad}},
        {"HTTP/2 rejected", Raw("HTTP/2 200 OK\r\nContent-Length: 2\r\n\r\nok"),
            {-1, false, "", true, nullptr, nullptr, kBad}},
        {"lower-case version rejected", Raw("http/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"),
            {-1, false, "", true, nullptr, nullptr, kBad}},
        {"no status number", Raw("HTTP/1.1 OK\r\nContent-Length: 2\r\n\r\nok"),
            {-1, false, "", true, nullptr, nullptr, kBad}},
        {"status out of range", Raw("HTTP/1.1 20000 OK\r\nContent-Length: 2\r\n\r\nok"),
            {-1, false, "", true, nullptr, nullptr, kBad}},
        {"closed before any byte", Raw("", After::Close),
            {-1, false, "", true, nullptr, nullptr, "Reason : The server closed the connection without answering\n"}},
        {"closed inside the header block", Raw("HTTP/1.1 200 OK\r\nContent-Ty", After::Close),
            {0, true, "", true, nullptr, nullptr, nullptr}},
        {"non-numeric Content-Length", Raw("HTTP/1.1 200 OK\r\nContent-Length: abc\r\n\r\nok"),
            {-1, false, "", true, nullptr, nullptr, kBad}},
        {"negative Content-Length", Raw("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nok"),
            {-1, false, "", true, nullptr, nullptr, kBad}},
        {"overflowing Content-Length", Raw("HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nok"),
            {-1, false, "", true, nullptr, nullptr, kBad}},
        {"short body keeps what came", Raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789", After::Close),
            {0, true, "0123456789", true, nullptr, nullptr, nullptr}},
        {"non-numeric chunk size", Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nok\r\n0\r\n\r\n"),
            {0, true, "", true, nullptr, nullptr, "Reason : Error while reading data from server\n"}},
        {"negative chunk size", Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-1\r\nok\r\n0\r\n\r\n"),
            {0, true, "", true, nullptr, nullptr, "invalid chunk size: -1"}},
        {"overflowing chunk size",
            Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffff\r\nok\r\n0\r\n\r\n"),
            {0, true, "", true, nullptr, nullptr, "invalid chunk size: ffffffffffff"}},
        {"bad chunk after good data",
            Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\nnope\r\n"),
            {0, true, "ok", true, nullptr, nullptr, "invalid chunk size: nope"}},
        // A NUL would cut what the server sent short: the head is invalid.
        {"NUL in the status line",
            Raw("HTTP/1.1 200 OK" + std::string(1, '\0') + "junk\r\nContent-Length: 2\r\n\r\nok"),
            {-1, false, "", true, nullptr, nullptr, kBad}},
        {"NUL in a header value",
            Raw("HTTP/1.1 200 OK\r\nContent-Type: text/html" + std::string(1, '\0') + "x\r\nContent-Length: 2\r\n\r\nok"),
            {-1, false, "", true, nullptr, nullptr, kBad}},
        {"NUL in a header name",
            Raw("HTTP/1.1 200 OK\r\nLoca" + std::string(1, '\0') + "tion: /x\r\nContent-Length: 2\r\n\r\nok"),
            {-1, false, "", true, nullptr, nullptr, kBad}},
        // Lengths that differ leave no way to find the body's end.
        {"two different Content-Length",
            Raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 5\r\n\r\nok"),
            {-1, false, "", true, nullptr, nullptr, kBad}},
        {"a Content-Length list that differs", Raw("HTTP/1.1 200 OK\r\nContent-Length: 2, 5\r\n\r\nok"),
            {-1, false, "", true, nullptr, nullptr, kBad}},
        {"the same Content-Length twice",
            Raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nok"),
            {0, true, "ok", true, nullptr, nullptr, nullptr}},
        {"a Content-Length list of one value", Raw("HTTP/1.1 200 OK\r\nContent-Length: 2 , 2\r\n\r\nok"),
            {0, true, "ok", true, nullptr, nullptr, nullptr}},
        {"unknown headers and Set-Cookie change nothing",
            Raw("HTTP/1.1 200 OK\r\nX-Whatever: 1\r\nSet-Cookie: a=b\r\nNoColon\r\nContent-Length: 2\r\n\r\nok"),
            {0, true, "ok", true, nullptr, nullptr, nullptr}},
    };
    // A failed EXPECT lets the remaining rows run, while a failed ASSERT ends the whole test, so
    // the ASSERTs are kept for what later lines depend on.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh server per row keeps a response that was not consumed from being handed to the
        // next row.
        TestHttpServer server;
        ASSERT_TRUE(server.Ok());
        server.Enqueue(c.response);
        FetchResult f = Fetch(server.Url("/page"));
        EXPECT_EQ(f.rc, c.want.rc) << f.errors;
        // Well below the 4000 of the time-out, so a client that got the right body merely by
        // giving up on the connection still fails here.
        EXPECT_LT(f.elapsedMs, 2500);
        // Compares presence with expectation in both directions: a resource that should not exist
        // fails as surely as a missing one. Past this line f.resource is non-null exactly when the
        // row wants it.
        ASSERT_EQ(f.resource != nullptr, c.want.resource) << f.errors;
        if (c.want.errors) {
            EXPECT_NE(f.errors.find(c.want.errors), std::string::npos) << f.errors;
        }
        if (!f.resource)
            continue;
        EXPECT_EQ(f.body, c.want.body);
        // The size is a field of its own, so it is checked apart from the body text.
        EXPECT_EQ(f.resource->size, int32_t(c.want.body.size()));
        // An empty body must have no buffer at all, not one of zero length. The 302 and 304 rows
        // and the one with Content-Length 0 rely on this.
        EXPECT_EQ(f.resource->Data() != nullptr, !c.want.body.empty());
        EXPECT_EQ(f.resource->ok, c.want.ok);
        if (c.want.mime) {
            EXPECT_STREQ(f.resource->mimeType, c.want.mime);
        } else {
            // A missing type is a null pointer, not an empty string, and code that reads mimeType
            // has to allow for it.
            EXPECT_EQ(f.resource->mimeType, nullptr);
        }
        // In the row with three candidates the empty Location is passed over, Content-Location
        // supplies /first, and the later Location no longer replaces it.
        if (c.want.location) {
            EXPECT_STREQ(f.resource->location, c.want.location);
        } else {
            EXPECT_EQ(f.resource->location, nullptr);
        }
    }
}

// The rows fix how the parameter is found: its name matches in any case, spaces around the equals
// sign and an unrelated parameter before it do no harm, and quotes are stripped. The value keeps
// its own case, so "Shift_JIS" comes back unchanged.
TEST(HttpResponseTest, ContentTypeKeepsItsCharset)
{
    const struct {
        const char* contentType;
        const char* mime;
        // Null both when there are no parameters and when the ones present do not include a
        // charset.
        const char* charset;   // null: none
    } kCases[] = {
        {"text/html; charset=iso-8859-1", "text/html", "iso-8859-1"},
        {"text/html;charset=\"Shift_JIS\"", "text/html", "Shift_JIS"},
        {"text/plain; format=flowed; CharSet = euc-jp", "text/plain", "euc-jp"},
        {"text/html; foo=bar", "text/html", nullptr},
        {"text/html", "text/html", nullptr},
    };
    // One server does for all rows here, because each response is queued right before the fetch
    // that uses it up.
    TestHttpServer server;
    ASSERT_TRUE(server.Ok());
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.contentType);
        server.Enqueue(TestHttpResponse::Length("x", c.contentType));
        FetchResult f = Fetch(server.Url("/typed"));
        ASSERT_TRUE(f.resource);
        EXPECT_STREQ(f.resource->mimeType, c.mime);
        if (c.charset) {
            EXPECT_STREQ(f.resource->charset, c.charset);
        } else {
            EXPECT_EQ(f.resource->charset, nullptr);
        }
    }
}

// Three fetches from one server: dates that can be read, dates that cannot, and no dates at all.
// Each response is queued just before its fetch, so the order of the blocks matters.
TEST(HttpResponseTest, DatesAreReadAsGmt)
{
    TestHttpServer server;
    ASSERT_TRUE(server.Ok());
    // Each header carries a different date form for the same moment, so one number checks all
    // three. The last form names no zone and must still be taken as GMT, or the result would shift
    // with the machine's local time.
    server.Enqueue(Raw("HTTP/1.1 200 OK\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
                       "Expires: Sunday, 06-Nov-94 08:49:37 GMT\r\n"
                       "Last-Modified: Sun Nov  6 08:49:37 1994\r\nContent-Length: 1\r\n\r\nd"));
    FetchResult f = Fetch(server.Url("/dated"));
    ASSERT_TRUE(f.resource);
    // The three forms a recipient accepts.
    EXPECT_EQ(f.resource->date, time_t(784111777));
    // 784111777 is 9075 whole days of 86400 seconds since 1970, plus 31777 seconds, which is
    // 08:49:37. The Expires form has a two-digit year, so 94 has to become 1994 to reach it.
    EXPECT_EQ(f.resource->expires, time_t(784111777));
    EXPECT_EQ(f.resource->lastModified, time_t(784111777));
    EXPECT_EQ(f.errors.find("unknown http date format"), std::string::npos) << f.errors;

    // What cannot be read: the answer stays dated now, an Expires is long
    // past, a Last-Modified is none; one line each.
    server.Enqueue(Raw("HTTP/1.1 200 OK\r\nDate: yesterday\r\nExpires: 0\r\nLast-Modified: soon\r\n"
                       "Content-Length: 1\r\n\r\nd"));
    // Taken before the request, so it is a lower bound for a date the client fills in while
    // fetching.
    time_t asked = time(nullptr);
    FetchResult bad = Fetch(server.Url("/baddates"));
    ASSERT_TRUE(bad.resource);
    EXPECT_GE(bad.resource->date, asked);
    // One second after the epoch is past by any clock, and it stays distinct from the 0 that
    // lastModified uses below for no date.
    EXPECT_EQ(bad.resource->expires, time_t(1));
    EXPECT_EQ(bad.resource->lastModified, 0);
    // The newline at the end makes the match cover the whole value: without it the search for "0"
    // would also accept a longer value that starts with 0.
    for (const char* value : {"yesterday", "0", "soon"})
        EXPECT_NE(bad.errors.find(std::string("ERROR: unknown http date format: ") + value + "\n"), std::string::npos)
            << bad.errors;

    // Without a Date header the resource is dated now.
    server.Enqueue(TestHttpResponse::Length("n"));
    time_t before = time(nullptr);
    FetchResult now = Fetch(server.Url("/undated"));
    ASSERT_TRUE(now.resource);
    EXPECT_GE(now.resource->date, before);
    // The clock is read again after the fetch, so together with the earlier reading it brackets
    // the date without assuming the fetch fits in one second.
    EXPECT_LE(now.resource->date, time(nullptr));
}

// The cap has to hold however the body is delimited. Reaching it counts as a shortened success: rc
// stays 0, the first 1000 bytes are kept, and complete turns false.
TEST(HttpResponseTest, BodyStopsAtTheCap)
{
    // The cap is static and so shared with the other tests in the process. The old value is kept
    // here and put back on the last line.
    int32_t old = ConnectionMgr::MaxBodySize();
    ConnectionMgr::SetMaxBodySize(1000);
    // In the chunked row neither chunk exceeds 1000, but together they hold 1400 bytes. The cap
    // falls 300 bytes into the second one, so a client that checked chunk by chunk would let the
    // body through.
    const struct {
        const char* name;
        TestHttpResponse response;
    } kCases[] = {
        {"by length", TestHttpResponse::Length(kBig)},
        {"by chunks", TestHttpResponse::Chunked({std::string(700, 'b'), std::string(700, 'b')})},
        {"until close", TestHttpResponse::UntilClose(kBig)},
    };
    // Six fetches in all: the three bodies over plain http, then the same three over https, with
    // the same result expected from both.
    for (bool secure : {false, true})
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + (secure ? " (https)" : ""));
        TestHttpServer server;
        if (secure) {
            ASSERT_TRUE(server.UseTestTls());
        }
        server.Enqueue(c.response);
        FetchResult f = Fetch(server.Url("/big"));
        EXPECT_EQ(f.rc, 0);
        ASSERT_TRUE(f.resource);
        // Exactly the cap, with nothing extra from a read that went past it.
        EXPECT_EQ(f.resource->size, 1000);
        EXPECT_EQ(f.body, std::string(1000, 'b'));
        EXPECT_FALSE(f.resource->complete);
        // The reason given is the size limit, although the bodies by length and by chunks are also
        // shorter than what was sent.
        EXPECT_NE(f.errors.find("is incomplete: 1000 bytes, stopped at the size limit of 1000 bytes\n"),
            std::string::npos) << f.errors;
    }
    ConnectionMgr::SetMaxBodySize(old);
}

TEST(HttpResponseTest, FailuresAreReported)
{
    // A port nobody listens on: the server's port once it has stopped.
    int port;
    {
        // The inner scope destroys the server before the fetch, while its port number lives on
        // outside. Widening the scope would leave a listener there and the refusal would not
        // happen.
        TestHttpServer gone;
        port = gone.Port();
    }
    FetchResult refused = Fetch("http://127.0.0.1:" + std::to_string(port) + "/x");
    EXPECT_EQ(refused.rc, -1);
    EXPECT_FALSE(refused.resource);
    // Two lines are expected: the failing call with its system error, then the reason in the
    // client's own words.
    EXPECT_NE(refused.errors.find("connect: "), std::string::npos) << refused.errors;
    EXPECT_NE(refused.errors.find("Reason : Could not connect to server\n"), std::string::npos);

    // The .invalid top-level domain is reserved and never resolves, so this fails in the name
    // lookup, before any connect.
    FetchResult unknown = Fetch("http://no-such-host.invalid/x");
    EXPECT_EQ(unknown.rc, -1);
    EXPECT_NE(unknown.errors.find("host no-such-host.invalid : "), std::string::npos) << unknown.errors;
    EXPECT_NE(unknown.errors.find("Could not get connection to Server\n"), std::string::npos);
    // A failed fetch must also give back its place in the pending count. Both failures above have
    // run by now, so a leak in either would show.
    EXPECT_EQ(ConnectionMgr::Default.Pending(), 0);

    {
        // The dead port now stands in as the proxy. The host in the URL does not exist either, so
        // blaming the proxy shows that the client went there first and did not look the host up.
        ScopedProxy prefs("127.0.0.1", port);
        FetchResult noProxy = Fetch("http://example.invalid/x");
        EXPECT_EQ(noProxy.rc, -1);
        EXPECT_NE(noProxy.errors.find("Reason : Could not connect to proxy\n"), std::string::npos);
    }
}

TEST(HttpResponseTest, PeerGoneWhileSendingDoesNotKillTheProcess)
{
    // A big POST to a server that hangs up at once: the send fails with one
    // reason line and the process lives on (sends also use MSG_NOSIGNAL, so
    // a write after the reset raises no SIGPIPE).
    TestHttpServer server;
    // Set before the request is made, so the connection is dropped without the request being read.
    server.SetHangUpAtOnce(true);
    // 2000 parameters of 2006 bytes make about 4 MB, more than socket buffers usually take in at
    // once. A small body could be handed to the kernel in full before the reset arrived, and the
    // send would then appear to succeed.
    std::vector<std::string> params(2000, "field=" + std::string(2000, 'p'));
    FetchResult f = Fetch(server.Url("/post"), kMethodPost, params);
    EXPECT_EQ(f.rc, -1);
    // The hang-up may also beat the end of the connect, depending on timing.
    EXPECT_TRUE(f.errors.find("Reason : Could not send request to server\n") != std::string::npos
        || f.errors.find("Reason : Could not connect to server\n") != std::string::npos)
        << f.errors;
}

// Pins the wording of the trace output and the stream each line goes to. Diagnostics arrive in
// f.errors, the rest on standard output, and the two lists are checked against their own stream.
TEST(HttpResponseTest, TraceLines)
{
    TestHttpServer server;
    server.Enqueue(Raw("HTTP/1.1 404 Not Found\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\nX-Odd: 1\r\n"
                       "Transfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n"));
    // The mask is global. The new bits are added to those already set, and the old value is stored
    // again once the fetch is over.
    uint32_t old = enableTrace.load();
    enableTrace.store(old | kTraceHttpDates | kTraceHttpBody | kTraceHttp | kTraceHttpHeaders);
    testing::internal::CaptureStdout();
    FetchResult f = Fetch(server.Url("/t"));
    // Text still in the C library's buffer has to be written out while the capture is on, or it
    // could be missing from the string read next.
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    // Restored ahead of the ASSERT below, so a failure there does not leave tracing on for later
    // tests.
    enableTrace.store(old);
    ASSERT_EQ(f.body, "ok");

    // Each entry must occur somewhere, in no particular order. The ones with an address stop at
    // the port, which differs from run to run.
    const char* kErr[] = {
        "Connecting to : 127.0.0.1:",
        "----sending-----\nGET /t HTTP/1.1\\x0d\nHost: 127.0.0.1:",  // DiagErr escapes CR
        "COMPUTED DATE Date IS 784111777, Sun Nov  6 08:49:37 1994\n",
        "HTTP WARNING : unknown header: X-Odd VALUE 1\n",
        "HttpServerConnection::GetData we should recv 2 bytes\n",
        "HttpServerConnection::GetData recv 2 bytes\n",
    };
    for (const char* line : kErr) {
        SCOPED_TRACE(line);
        EXPECT_NE(f.errors.find(line), std::string::npos) << f.errors;
    }
    // The two blanks in "404 -  Not Found" belong to the text: the reason phrase keeps the space
    // that separated it from the number. ChunkSize appears twice, once for the data and once for
    // the zero-length chunk that ends the body.
    const char* kOut[] = {
        "-- OpenConnection error = 0\n",
        "-- ReadHttpStatus error = 404 -  Not Found\n",
        "HTTP status code is 404\n",
        "Info http header Date='Sun, 06 Nov 1994 08:49:37 GMT'\n",
        "Info http header X-Odd='1'\n",
        "ChunkSize = 2\n",
        "ChunkSize = 0\n",
        "-- GetData : got 2 bytes total\n",
        "ConnectionMgr: still 0 connections pending\n",
    };
    for (const char* line : kOut) {
        SCOPED_TRACE(line);
        EXPECT_NE(out.find(line), std::string::npos) << out;
    }
}

namespace {
// TEST_F takes the suite name from the class, so this puts the test under its own name with the
// set-up of CacheFixture.
class HttpCacheTest : public CacheFixture {};
}   // namespace

// Four bodies arrive cut and three whole. The complete flag links the steps: it decides whether a
// second request goes back to the server, whether the shutdown writes the body, and whether a line
// explains why it was not written.
TEST_F(HttpCacheTest, BodiesCutShortAreShownButNeverCached)
{
    // Each is fetched as a worker fetches (a synchronous Url through the
    // cache), then the exit writes the cache: only the whole ones reach it.
    ScopedTimeout timeout(400);
    int32_t oldCap = ConnectionMgr::MaxBodySize();
    ConnectionMgr::SetMaxBodySize(1000);
    // The server closes after both "/no-last-chunk" and "/until-close", yet just the second is
    // whole: with chunks the end is the zero-size chunk, and without any framing it is the close
    // itself. "/stalled" announces 100 bytes, sends 7 and keeps the connection open, so each fetch
    // of it lasts until the time-out, which is why that is set so short.
    const struct {
        const char* path;
        TestHttpResponse response;
        std::string body;
        bool complete;
    } kCases[] = {
        {"/short", Raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789", After::Close), "0123456789", false},
        {"/no-last-chunk", Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n", After::Close),
            "ok", false},
        {"/capped", TestHttpResponse::UntilClose(kBig), std::string(1000, 'b'), false},
        {"/stalled", Raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nstalled"), "stalled", false},
        {"/whole", TestHttpResponse::Length("<p>whole"), "<p>whole", true},
        {"/whole-chunked", TestHttpResponse::Chunked({"<p>", "chunks"}), "<p>chunks", true},
        {"/until-close", TestHttpResponse::UntilClose("<p>closed"), "<p>closed", true},
    };
    // Routes are used here instead of the queue because the cut bodies are asked for twice and
    // have to get the same answer again.
    TestHttpServer server;
    ASSERT_TRUE(server.Ok());
    for (const auto& c : kCases)
        server.Route(c.path, c.response);
    Cache::cache.Init();
    // The capture stays on through the shutdown, since the lines about bodies not written come
    // from there.
    testing::internal::CaptureStderr();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        Url url(server.Url(c.path).c_str(), nullptr, false, false);
        Resource* r = url.GetResource();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(BodyOf(r), c.body);
        EXPECT_EQ(r->complete, c.complete);
        // Only the navigation that fetched a cut body finds it; a later
        // request fetches it again.
        size_t asked = server.RequestCount();
        // Nothing is called on this object: constructing it is enough to send the request, or to
        // find the body in the cache.
        Url again(server.Url(c.path).c_str(), nullptr, false, false);
        // "/short" must raise the count by one and "/whole" must leave it alone. This checks both
        // that cut bodies are not reused and that whole ones are.
        EXPECT_EQ(server.RequestCount(), asked + (c.complete ? 0 : 1));
    }
    // The bodies are written to disk here, so the log and the captured errors are read after this
    // call.
    Cache::cache.Shutdown();
    std::string err = testing::internal::GetCapturedStderr();
    // Put back before the checks that follow, so a failed ASSERT among them cannot leave the small
    // cap in force.
    ConnectionMgr::SetMaxBodySize(oldCap);

    std::vector<std::string> logged;
    for (const auto& words : LogLines()) {
        // The size check guards the index on the next line: a log line has eight words, and the
        // fifth is the URL.
        ASSERT_EQ(words.size(), 8u);
        logged.push_back(words[4]);
    }
    // The order of writing is not part of what is tested. Sorted, "/whole" comes before
    // "/whole-chunked", because a string precedes any longer one that begins with it.
    std::sort(logged.begin(), logged.end());
    // The whole list is compared, so a cut body that got into the log would fail this just as a
    // missing whole one would.
    EXPECT_EQ(logged, (std::vector<std::string>{server.Url("/until-close"), server.Url("/whole"),
                          server.Url("/whole-chunked")}));
    for (const auto& c : kCases) {
        if (!c.complete) {
            EXPECT_NE(err.find("Cache : url " + server.Url(c.path) + " not written: it arrived incomplete\n"),
                std::string::npos) << err;
        }
    }
    // Four reasons for a cut body are told apart, one for each incomplete row. The byte counts are
    // the lengths received: 10 for the digits, 2 for "ok", 1000 at the cap and 7 for "stalled".
    EXPECT_NE(err.find("the body from 127.0.0.1:" + std::to_string(server.Port()) + " is incomplete: 10 bytes, fewer "
                       "than announced\n"), std::string::npos) << err;
    EXPECT_NE(err.find("is incomplete: 2 bytes, the last chunk never came\n"), std::string::npos) << err;
    EXPECT_NE(err.find("is incomplete: 1000 bytes, stopped at the size limit of 1000 bytes\n"), std::string::npos)
        << err;
    EXPECT_NE(err.find("is incomplete: 7 bytes, the server did not send the rest in time\n"), std::string::npos)
        << err;
}
