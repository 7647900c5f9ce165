/*
 * Locations go through Url, and the tests check the canonical string, the parts, the reason for a
 * refusal and what a Url holds on to. The Urls are queued with no resource getter set, so parsing
 * and resolving fetch nothing; the one synchronous fetch is of a missing local file. A relative
 * location takes a second Url as its base, which has to be parsed first. The cache and the trace
 * flags are global: tests that add to the cache or fetch into it clear it at the end, and the
 * trace test puts the flags back.
 */
#include "Engine/Loading/Url.h"

#include "Engine/Base/Trace.h"
#include "Engine/Loading/Cache.h"
#include "Engine/Loading/Resource.h"
#include "Platform/Core/DataIO.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Parsing tests queue (no getter is set, so nothing is fetched) instead of
// fetching synchronously, which for http: would reach the network.
std::unique_ptr<Url> Parse(const char* location, const Url* base = nullptr)
{
    // The getter is a setting of the one shared cache, so it is taken away on each call and does
    // not depend on which test ran before.
    Cache::cache.SetResourceGetter(nullptr);
    // The third argument, true, queues the Url instead of fetching it in the constructor.
    return std::make_unique<Url>(location, base, true, false);
}

// Makes an HTML resource in memory that can stand in the cache without a file or a server. The
// caller gets a bare pointer and hands it to the cache.
MemoryResource* MakePage(const char* text)
{
    auto* r = new MemoryResource;
    auto* io = new BMallocIO;
    io->Write(text, std::strlen(text));
    // The text is written before the resource gets the buffer, and the buffer is not deleted here,
    // as the resource goes on reading from it.
    r->SetData(io);
    // The size is a field of its own that has to be set by hand. It counts the text without its
    // terminating NUL.
    r->size = int32_t(std::strlen(text));
    r->SetMimeType("text/html");
    return r;
}

}   // namespace

// The order of the table and the ids are two different things: "file:" stands at index 1 with id
// 2, and "https:" at index 2 with id 1. Code that has an id must not use it as an index.
TEST(UrlTest, ProtocolTable)
{
    const struct {
        const char* name;
        int32_t id;
        bool hasHost;
        int32_t port;
        bool getter;
    } kRows[] = {
        {"http:", 0, true, 80, true},
        {"file:", 2, false, 0, true},
        {"https:", 1, true, 443, true},
        {"mailto:", 3, false, 0, false},
        {"ftp:", 4, true, 21, false},
        {"ws:", 5, true, 80, false},
        {"wss:", 6, true, 443, false},
        {"data:", 9, false, 0, true},
    };
    int i = 0;
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const Protocol& p = protocol_list[i++];
        EXPECT_STREQ(p.name, row.name);
        EXPECT_EQ(p.id, row.id);
        EXPECT_EQ(p.hasHost, row.hasHost);
        EXPECT_EQ(p.defaultPort, row.port);
        // Whether a scheme can be fetched is told by its getter being there or null, so the row
        // holds a bool and does not name the function.
        EXPECT_EQ(p.getter != nullptr, row.getter);
    }
    // After eight rows i is at the closing entry. Its null name is what a walk through the list
    // can stop at, so a new protocol has to go before it.
    EXPECT_EQ(protocol_list[i].name, nullptr);
    EXPECT_EQ(protocol_list[i].id, 7);
}

// String() is the name a page is cached under, so different spellings of one location must give
// the same text. The fragment is left out of it and read through Anchor(), while the query stays,
// both in the string and in File().
TEST(UrlTest, CanonicalStrings)
{
    const struct {
        const char* in;
        const char* string;
        const char* host;
        int32_t port;
        const char* file;
        const char* anchor;
    } kCases[] = {
        {"http://www.example.com", "http://www.example.com/", "www.example.com", 80, "/", ""},
        {"http://www.example.com:80/a", "http://www.example.com/a", "www.example.com", 80, "/a", ""},
        {"http://h:8080", "http://h:8080/", "h", 8080, "/", ""},
        {"http://h:8080/x/y.html", "http://h:8080/x/y.html", "h", 8080, "/x/y.html", ""},
        {"http://h:/x", "http://h/x", "h", 80, "/x", ""},
        {"http://h:1/", "http://h:1/", "h", 1, "/", ""},
        {"http://h:65535/", "http://h:65535/", "h", 65535, "/", ""},
        {"http://h/p?q=1#frag", "http://h/p?q=1", "h", 80, "/p?q=1", "frag"},
        {"http://h?q=1", "http://h/?q=1", "h", 80, "/?q=1", ""},
        {"https://s.example/z", "https://s.example/z", "s.example", 443, "/z", ""},
        {"ftp://f.example/pub", "ftp://f.example/pub", "f.example", 21, "/pub", ""},
        {"file:///tmp/a.html", "file:///tmp/a.html", "", 0, "/tmp/a.html", ""},
        {"/abs/path.html", "file:///abs/path.html", "", 0, "/abs/path.html", ""},
        // Without a base a location is read against "file:///".
        {"foo.html", "file:///foo.html", "", 0, "/foo.html", ""},
        // Schemes compare without regard to case; the string has the table's.
        {"HTTP://x/y", "http://x/y", "x", 80, "/y", ""},
        {"FiLe:///tmp/a", "file:///tmp/a", "", 0, "/tmp/a", ""},
        {"http://a.b/x\ny\t\r", "http://a.b/xy", "a.b", 80, "/xy", ""},
        // The white space around a location (an attribute's) is not part of
        // it; a space inside a path is encoded.
        {" \t\r\n\fhttp://a.b/c d \n ", "http://a.b/c%20d", "a.b", 80, "/c%20d", ""},
        // One page by one name: host case, the default port and dot
        // segments (%2e too) are not part of it.
        {"HTTP://ExAmPlE.CoM:80/a/./b", "http://example.com/a/b", "example.com", 80, "/a/b", ""},
        {"http://h/a/%2e/b/%2E%2e/c", "http://h/a/c", "h", 80, "/a/c", ""},
        {"http://h\\a\\b", "http://h/a/b", "h", 80, "/a/b", ""},
        // Hosts: IPv4 number forms, IPv6 with compression, IDNA.
        {"http://0x7f.1/", "http://127.0.0.1/", "127.0.0.1", 80, "/", ""},
        {"http://[0:0::1]:8080/x", "http://[::1]:8080/x", "[::1]", 8080, "/x", ""},
        {"http://fa\xC3\x9F.ExAmPlE/", "http://xn--fa-hia.example/", "xn--fa-hia.example", 80, "/", ""},
        // User info is kept apart from the host and port.
        {"http://us%20er:p@ss@h:81/", "http://us%20er:p%40ss@h:81/", "h", 81, "/", ""},
        // Other schemes are absolute, with opaque paths.
        {"mailto:Joe@Example.org", "mailto:Joe@Example.org", "", 0, "Joe@Example.org", ""},
        {"g:h", "g:h", "", 0, "h", ""},
        // A space before the query or fragment of an opaque path is encoded:
        // the key without them must not end in a blank it would lose.
        {"sc:a b #f", "sc:a b%20", "", 0, "a b%20", "f"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in);
        auto u = Parse(c.in);
        // The parts mean something for a valid Url, so the row stops here with the reason if the
        // location was refused.
        ASSERT_TRUE(u->IsValid()) << u->InvalidReason();
        EXPECT_STREQ(u->String(), c.string);
        EXPECT_STREQ(u->Host(), c.host);
        EXPECT_EQ(u->Port(), c.port);
        EXPECT_STREQ(u->File(), c.file);
        EXPECT_STREQ(u->Anchor(), c.anchor);
    }
}

// The port is written when it differs from the scheme's default, so 80 is left out for http: and
// 443 for https:, whether the location named it or not.
TEST(UrlTest, HostAndPortStr)
{
    // 300 bytes hold the longest host, 255, with a colon, five digits and the NUL.
    char buffer[300];
    // The Url is a temporary that is gone after this statement. The buffer can be read afterwards
    // because the text was copied into it.
    Parse("http://h:8080/x")->HostAndPortStr(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "h:8080");
    Parse("http://h:80/x")->HostAndPortStr(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "h");
    Parse("https://h/x")->HostAndPortStr(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "h");
    Parse("http://h/x?y")->FilePart(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "/x?y");
}

// A plain name replaces the last segment of the base's path, "page.html", and keeps "/dir/". A
// location with a scheme of its own takes nothing from the base, except that "http:x.html" has the
// base's scheme and no slashes, and so is read as relative.
TEST(UrlTest, ResolutionAgainstABase)
{
    // The base is lent to each Url as a plain pointer, so it is kept here until all rows are done.
    auto base = Parse("http://www.example.com/dir/page.html");
    // "../../x.html" shows the upper end: the first ".." takes "/dir/" to "/", and the second
    // finds nothing left to remove.
    const struct {
        const char* ref;
        const char* string;
        const char* anchor;
    } kCases[] = {
        {"img/a.gif", "http://www.example.com/dir/img/a.gif", ""},
        {"/x.html", "http://www.example.com/x.html", ""},
        {"./x.html", "http://www.example.com/dir/x.html", ""},
        {"././x.html", "http://www.example.com/dir/x.html", ""},
        {"../x.html", "http://www.example.com/x.html", ""},
        {"../../x.html", "http://www.example.com/x.html", ""},
        {"a/./b/../c.html", "http://www.example.com/dir/a/c.html", ""},
        {"a.html#sec", "http://www.example.com/dir/a.html", "sec"},
        {"?q=1", "http://www.example.com/dir/page.html?q=1", ""},
        {"#top", "http://www.example.com/dir/page.html", "top"},
        {"//other.org/y", "http://other.org/y", ""},
        {"https://secure.example/z", "https://secure.example/z", ""},
        {"http://other.org:81", "http://other.org:81/", ""},
        {"HTTP://x/y", "http://x/y", ""},
        {"  ../x.html  ", "http://www.example.com/x.html", ""},
        {"http:x.html", "http://www.example.com/dir/x.html", ""},   // the base's own scheme: relative
        {"file:///tmp/a.html", "file:///tmp/a.html", ""},   // no host borrowed
        // Every other scheme is absolute, fetched or not.
        {"mailto:someone@example.org", "mailto:someone@example.org", ""},
        {"tel:+1-555-0100", "tel:+1-555-0100", ""},
        {"news:comp.lang.c", "news:comp.lang.c", ""},
        {"irc://irc.example.org/channel", "irc://irc.example.org/channel", ""},
        {"foo:/", "foo:/", ""},
        {"data:,x", "data:,x", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.ref);
        auto u = Parse(c.ref, base.get());
        EXPECT_STREQ(u->String(), c.string);
        EXPECT_STREQ(u->Anchor(), c.anchor);
    }
    // A relative reference keeps the base's port.
    auto portBase = Parse("http://h:8080/a/b");
    // "c" takes the place of "b" in "/a/b", and host and port come over together.
    EXPECT_STREQ(Parse("c", portBase.get())->String(), "http://h:8080/a/c");
    // A single-segment base: going above the root stays under "/".
    auto top = Parse("http://h/page.html");
    EXPECT_STREQ(Parse("../../x.html", top.get())->String(), "http://h/x.html");
}

// RFC 3986 section 5.4, normal and abnormal examples, against its base.
// Written in this browser's canonical form: an empty http path is "/",
// and the fragment is kept apart from the string (shown after "#").
TEST(UrlTest, Rfc3986ResolutionExamples)
{
    // The last segment is "d;p" and the query is "q". A path in the reference drops both, "?y"
    // drops the query alone, and "#s" or an empty reference keeps them.
    auto base = Parse("http://a/b/c/d;p?q");
    const struct {
        const char* ref;
        const char* want;
    } kCases[] = {
        {"g:h", "g:h"}, {"g", "http://a/b/c/g"}, {"./g", "http://a/b/c/g"}, {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"}, {"//g", "http://g/"}, {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"}, {"#s", "http://a/b/c/d;p?q#s"}, {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"}, {";x", "http://a/b/c/;x"}, {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"}, {"", "http://a/b/c/d;p?q"}, {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"}, {"..", "http://a/b/"}, {"../", "http://a/b/"}, {"../g", "http://a/b/g"},
        {"../..", "http://a/"}, {"../../", "http://a/"}, {"../../g", "http://a/g"},
        // Abnormal examples.
        {"../../../g", "http://a/g"}, {"../../../../g", "http://a/g"}, {"/./g", "http://a/g"},
        {"/../g", "http://a/g"}, {"g.", "http://a/b/c/g."}, {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."}, {"..g", "http://a/b/c/..g"}, {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"}, {"g/./h", "http://a/b/c/g/h"}, {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"}, {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"}, {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"}, {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"http:g", "http://a/b/c/g"},   // a special scheme as the base's reads as relative
    };
    // Trace of "../../../g": "/b/c/" goes to "/b/", then to "/", and the third ".." stays at "/",
    // so the result is "/g". Dots in a query or fragment are not segments, so "g?y/../x" keeps
    // them as they are.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.ref);
        auto u = Parse(c.ref, base.get());
        std::string got = u->String();
        // The string has no fragment, so it is put back for the comparison. A Url without one has
        // an empty anchor, not a null one, which is why its first character is tested.
        if (u->Anchor()[0])
            got += std::string("#") + u->Anchor();
        EXPECT_EQ(got, c.want);
    }
    // Dot segments go from absolute locations too, and from local files.
    EXPECT_STREQ(Parse("http://h/a/./b/../c")->String(), "http://h/a/c");
    EXPECT_STREQ(Parse("file:///x/y/../z.html")->String(), "file:///x/z.html");
    auto local = Parse("file:///doc/guide/page.html");
    // A fragment alone keeps the file's whole path, and the string is that of the page itself.
    EXPECT_STREQ(Parse("#sec", local.get())->String(), "file:///doc/guide/page.html");
    EXPECT_STREQ(Parse("../index.html", local.get())->String(), "file:///doc/index.html");
}

// The path is cut at its last slash, and the slash goes too, so "/truc/" loses just its end and
// "/truc" becomes empty. A doubled slash goes as one: "/truc//bidule" gives "/truc". A name with
// no slash has no directory and gives an empty string.
TEST(UrlTest, DirnamePairs)
{
    const struct {
        const char* in;
        const char* out;
    } kPairs[] = {
        {"/", ""},
        {"/truc", ""},
        {"/truc/", "/truc"},
        {"/truc/bidule", "/truc"},
        {"/truc/bidule/", "/truc/bidule"},
        {"/truc//bidule", "/truc"},
        {"", ""},
        {"nom", ""},
    };
    for (const auto& p : kPairs) {
        SCOPED_TRACE(p.in);
        // UrlDirname works in place, so the row's literal is copied to a buffer that can be
        // written.
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s", p.in);
        UrlDirname(buffer);
        EXPECT_STREQ(buffer, p.out);
        std::string s = p.in;
        // The overload for std::string has to agree with the one for a buffer on every row.
        UrlDirname(&s);
        EXPECT_EQ(s, p.out);
    }
}

// The traces follow the steps of a resolution. "/dir/page.html" is cut to "/dir"; then ".." cuts
// that to nothing and itself from the reference, leaving "x.html", and the joined result is
// "/x.html".
TEST(UrlTest, TracesOfParsingAndResolution)
{
    // The base is parsed before the flag is set, so its own lines do not mix with those being
    // tested.
    auto base = Parse("http://h/dir/page.html");
    // The old flags are kept so that the test adds one bit and later puts back exactly what was
    // there.
    uint32_t saved = enableTrace.load();
    enableTrace = saved | kTraceUrl;
    // Both streams are captured because the trace is split: the start and the directory steps go
    // to stderr, the decoding of the parts to stdout.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto u = Parse("../x.html", base.get());
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    // The flags are restored before the checks, so a failed check does not leave the trace on for
    // other tests.
    enableTrace = saved;
    EXPECT_NE(err.find("new URL for ../x.html (base=http://h/dir/page.html)\n"), std::string::npos) << err;
    EXPECT_NE(err.find("URL DIRNAME avant /dir/page.html\nURL DIRNAME apres /dir\n"
                       "URL DIRNAME(..) avant /dir + ../x.html\nURL DIRNAME(..) apres  + x.html\n"),
        std::string::npos)
        << err;
    EXPECT_NE(out.find("URL: Decoding file : /x.html\n"), std::string::npos) << out;

    enableTrace = saved | kTraceUrl;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Parse("http://h:81/a");
    err = testing::internal::GetCapturedStderr();
    out = testing::internal::GetCapturedStdout();
    enableTrace = saved;
    EXPECT_NE(err.find("new URL for http://h:81/a (base=(none))\n"), std::string::npos) << err;
    // Here all of stdout is compared, so the order of the steps counts: protocol, host, port,
    // file.
    EXPECT_EQ(out,
        "URL: found protocol http:\nURL: Decoding hostname h\nURL: Decoding port 81\n"
        "URL: Decoding file : /a\n");
}

// A refused location still gives a Url object. It carries a reason, has a protocol that can be
// read, and answers null when asked for data.
TEST(UrlTest, InvalidLocations)
{
    // The large ports are picked for what they would become if cut to fewer bits: 65616 is 65536 +
    // 80 and would pass as port 80 in 16 bits. A null reason marks the one row that is parsed
    // against the opaque base.
    const struct {
        const char* in;
        const char* reason;
    } kCases[] = {
        {"http://h:65536/", "port out of range"},
        {"http://h:65616/", "port out of range"},
        {"http://h:99999999999999999999/", "port out of range"},
        {"http://h:4294967376/", "port out of range"},   // 80 once wrapped to 32 bits
        // A port is digits only, up to the path.
        {"http://h:-1/", "invalid port"},
        {"http://h:18080abc/", "invalid port"},
        {"http://h:80 /", "invalid port"},
        // A protocol with a server needs one.
        {"https://:443/", "no host name"},
        {"http://user@/", "no host name after the user name"},
        {"http://a b/", "forbidden character in host name"},
        {"http://a%3Cb/", "forbidden character in host name"},
        {"http://h\x1b[2J/", "forbidden character in host name"},
        {"http://192.168.0.257/", "invalid IPv4 address"},
        {"http://[::1/", "invalid IPv6 address"},
        {"http://[1::2::3]/", "invalid IPv6 address"},
        {"http://xn--a.example/", "invalid international host name"},
        {"http://%FF/", "invalid international host name"},
        {"x", nullptr},   // against a base with an opaque path, below
    };
    // A mailto: location has no directory to start from, so "x" cannot be resolved against it.
    auto opaque = Parse("mailto:a@b");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in);
        // The capture spans the parse alone, so err holds the diagnostic of this one location.
        testing::internal::CaptureStderr();
        auto u = c.reason ? Parse(c.in) : Parse(c.in, opaque.get());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(u->IsValid());
        EXPECT_STREQ(u->InvalidReason(), c.reason ? c.reason : "relative location against a base that cannot have one");
        EXPECT_EQ(u->GetIfAvail(), nullptr);
        // Asking for the data at once does not start a fetch either.
        EXPECT_EQ(u->GetDataNow(), nullptr);
        // The protocol is not null even here, so code that reads its fields needs no check for a
        // refused Url.
        EXPECT_NE(u->GetProtocol(), nullptr);
        EXPECT_EQ(err.find('\x1b'), std::string::npos);   // escaped in the diagnostic
    }

    // What used to be refused is read as the standard reads it: control
    // bytes in a path are encoded, port 0 and user info are kept.
    const struct {
        const char* in;
        const char* string;
    } kRead[] = {
        {"http://h:0/", "http://h:0/"},
        {"http://user:secret@h/", "http://user:secret@h/"},
        {"http:1808", "http://0.0.7.16/"},
        {"http:///x", "http://x/"},
        {"http://h/\x01" "a", "http://h/%01a"},
        {"http://h/a\x1b[2Jb", "http://h/a%1B[2Jb"},
        {"file:///tmp/x\x7fy\x0b", "file:///tmp/x%7Fy"},
    };
    // "http:1808" has no slashes and no base, so 1808 is read as the host, an IPv4 address in one
    // number: 7 * 256 + 16, which is 0.0.7.16. In the file: row the 0x7f inside the path is
    // encoded, while the 0x0b at the end is stripped with the white space around a location.
    for (const auto& c : kRead) {
        SCOPED_TRACE(c.in);
        EXPECT_STREQ(Parse(c.in)->String(), c.string);
    }

    // A NUL inside a location of known length is read, not a cut.
    static const char kWithNul[] = "http://h/secret\0.html";
    UrlQuery withNul;
    // sizeof counts the literal's closing NUL, so one is taken off; the NUL in the middle stays
    // within the length.
    withNul.SetUrl(kWithNul, sizeof kWithNul - 1);
    Url nul(&withNul, nullptr, true, false);
    EXPECT_STREQ(nul.String(), "http://h/secret%00.html");
    static const char kNulHost[] = "http://h\0x/";
    // The same query object is used again; the Url built from it above has already been checked.
    withNul.SetUrl(kNulHost, sizeof kNulHost - 1);
    testing::internal::CaptureStderr();
    // In a path a NUL is encoded, but a host has no encoded form for it, so this location is
    // refused.
    Url nulHost(&withNul, nullptr, true, false);
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(nulHost.InvalidReason(), "forbidden character in host name");

    // The host field holds 255 bytes: a longer host is refused, never cut.
    std::string longHost = "http://" + std::string(256, 'h') + "/x";
    testing::internal::CaptureStderr();
    auto u = Parse(longHost.c_str());
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(u->InvalidReason(), "host name too long");
    std::string okHost = "http://" + std::string(255, 'h') + "/x";
    // 255 bytes is the longest host that fits. It is a single label here, far over the 63 bytes
    // DNS allows, so the parser leaves that limit to others.
    EXPECT_TRUE(Parse(okHost.c_str())->IsValid());
}

// One location has several texts for different readers. String() keeps the user info as the cache
// key, Shown() is for people and drops the password, and WithoutCredentials() drops user info and
// fragment both.
TEST(UrlTest, WhatPeopleAndProxiesAreShown)
{
    auto u = Parse("http://Us%65r:pa%3Ass@H/p?q#f");
    // The host is lowered from "H" to "h", but "%65" in the user name stays as written: user info
    // is not decoded in the string.
    EXPECT_STREQ(u->String(), "http://Us%65r:pa%3Ass@h/p?q");   // the cache key keeps user info
    EXPECT_EQ(u->Shown(), "http://Us%65r@h/p?q#f");
    EXPECT_EQ(u->WithoutCredentials(), "http://h/p?q");
    // Username and Password are decoded: "%65" is "e" and "%3A" is ":". The colon had to be
    // encoded, as a bare one would part the name from the password.
    EXPECT_EQ(u->Username(), "User");
    EXPECT_EQ(u->Password(), "pa:ss");
    EXPECT_TRUE(u->HasCredentials());
    // With the password gone and no user name, nothing is left before the host, and the "@" goes
    // too.
    EXPECT_EQ(Parse("http://:secret@h/")->Shown(), "http://h/");
    // The brackets belong to the way an IPv6 address is written in a URL; a lookup takes the
    // address alone. Host() keeps them.
    EXPECT_EQ(Parse("http://[::1]:81/")->LookupHost(), "::1");
    EXPECT_STREQ(Parse("tel:+1-555")->Scheme(), "tel:");
    // Schemes outside the table share this one protocol entry, so Scheme() is what tells them
    // apart.
    EXPECT_EQ(Parse("tel:+1-555")->GetProtocol(), &kOtherProtocol);
    // The scheme is found the way the parser reads it: white space in front is skipped, the
    // newline inside is dropped and case does not count. Index 1 is "file:".
    EXPECT_EQ(Url::ProtocolOf(" \tFi\nLe:///x"), &protocol_list[1]);
    // For a scheme outside the table ProtocolOf gives null, unlike GetProtocol above, so its
    // callers have to check.
    EXPECT_EQ(Url::ProtocolOf("tel:1"), nullptr);
    EXPECT_EQ(Url::ProtocolOf("page.html"), nullptr);
}

TEST(UrlTest, InvalidUrlNeverAsksTheCache)
{
    // An invalid Url has an empty string; even a line under that key is
    // not consulted.
    MemoryResource* page = MakePage("<p>");
    // The line is stored under the empty key that a refused Url would ask for, so a lookup that
    // did take place would find a page.
    Cache::cache.AddResource("", page);
    testing::internal::CaptureStderr();
    auto u = Parse("http://h:65536/");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(u->GetIfAvail(), nullptr);
    // The shared cache is emptied so that the page under the empty key does not stay for later
    // tests.
    Cache::cache.ClearAll();
}

// The two locations differ in their very last byte, after 3000 equal ones. If either were cut,
// both would have the same string and one page would be answered with the other's cache line.
TEST(UrlTest, LongPathIsKeptWhole)
{
    std::string query(3000, 'q');
    std::string a = "http://h/search?" + query + "A";
    std::string b = "http://h/search?" + query + "B";
    auto ua = Parse(a.c_str());
    auto ub = Parse(b.c_str());
    EXPECT_EQ(std::string(ua->String()), a);
    EXPECT_EQ(std::string(ub->String()), b);
    EXPECT_STRNE(ua->String(), ub->String());
    // The anchor is held apart from the string, so its length is tested on its own.
    std::string anchor(1000, 'f');
    auto uc = Parse(("http://h/p#" + anchor).c_str());
    EXPECT_EQ(std::string(uc->Anchor()), anchor);
}

// The parameters change hands twice, from the caller to the query and from the query to the Url,
// and each source is spoiled or destroyed before the result is read.
TEST(UrlTest, QueryAndUrlOwnTheirParameters)
{
    auto q = std::make_unique<UrlQuery>();
    EXPECT_EQ(q->name, nullptr);
    EXPECT_EQ(q->method, kMethodGet);
    EXPECT_EQ(q->redirectBudget, 10);
    EXPECT_EQ(q->nbParams, 0);
    EXPECT_EQ(q->Url(), nullptr);
    q->SetUrl("http://h/form");
    q->method = kMethodPost;
    std::string param = "name=value";
    q->AddParam(param.c_str());
    q->AddParam("b=2");
    // The string that was passed in is overwritten, so the query passes if it made a copy of its
    // own and fails if it kept the pointer.
    param.assign("overwritten");
    // This test builds its Url without Parse, so it has to take the getter away itself.
    Cache::cache.SetResourceGetter(nullptr);
    Url u(q.get(), nullptr, true, false);
    // The query is destroyed before the Url is read, so method and parameters must already be the
    // Url's own.
    q.reset();
    EXPECT_EQ(u.Method(), kMethodPost);
    ASSERT_EQ(u.NbParams(), 2);
    EXPECT_STREQ(u.ParamAt(0), "name=value");
    EXPECT_STREQ(u.ParamAt(1), "b=2");
    // An index past the end or below zero gives null, so a loop may run until it meets one.
    EXPECT_EQ(u.ParamAt(2), nullptr);
    EXPECT_EQ(u.ParamAt(-1), nullptr);

    StrRef shared("http://h/shared");
    UrlQuery q2;
    q2.SetUrl(&shared);
    // The addresses are compared, not the texts: given a StrRef, the query shares it instead of
    // copying. The count of 2 is shared itself and q2, and q2, declared later, is destroyed first.
    EXPECT_EQ(q2.Url(), shared.String());
    EXPECT_EQ(shared.Count(), 2);
}

// CopyFrom takes over the parts and the error state but leaves the string, so afterwards b's
// String() does not name the location that its host and file do.
TEST(UrlTest, CopyFromAndStrings)
{
    auto a = Parse("http://h:81/a#x");
    auto b = Parse("file:///b");
    // The error is set first so that the copy has something to clear.
    b->SetError();
    b->CopyFrom(a.get());
    EXPECT_STREQ(b->Host(), "h");
    EXPECT_EQ(b->Port(), 81);
    EXPECT_STREQ(b->File(), "/a");
    EXPECT_STREQ(b->Anchor(), "x");
    EXPECT_FALSE(b->Error());
    EXPECT_EQ(b->GetResource(), nullptr);
    EXPECT_STREQ(b->String(), "file:///b");   // the string is not copied

    StrRef out("old");
    a->ToStrRef(&out);
    // Equal addresses show that the StrRef now shares a's text and has let go of "old".
    EXPECT_EQ(out.String(), a->String());
    char small[8];
    a->ToString(small, sizeof small);
    EXPECT_STREQ(small, "http://");
}

TEST(UrlTest, UrlKeepsItsResourceWhenTheCacheDropsIt)
{
    // The key has to be the canonical string, with its closing slash, for the Url below to find
    // the line.
    Cache::cache.AddResource("http://kept.test/", MakePage("<p>kept"));
    auto u = Parse("http://kept.test/");
    // This pointer holds no reference of its own; it is good for as long as the cache or the Url
    // keeps the resource.
    Resource* r = u->GetIfAvail();
    ASSERT_NE(r, nullptr);
    // The check is for at least 2, as it is the two known holders that matter and not the exact
    // count.
    EXPECT_GE(r->References(), 2);   // the cache line and the Url
    Cache::cache.ClearAll();
    EXPECT_GE(r->References(), 1);   // the Url still holds it
    ASSERT_TRUE(r->Open());
    // Reading a byte after the cache let go proves that the data is still there, not just the
    // object.
    EXPECT_EQ(r->nextchar(), '<');
    // From here r points to freed memory and must not be used.
    u.reset();   // the last reference frees it (ASan checks)
}

// A missing file is not an error at this level: the getter answers 0 and makes an empty resource,
// so callers tell it by the size and not by a null pointer.
TEST(UrlTest, FileGetterAlwaysMakesAResource)
{
    Resource* r = nullptr;
    Url u("file:///no/such/file.html", nullptr, true, false);
    // The getter is called directly on a queued Url, so neither the constructor nor the cache has
    // fetched anything before.
    EXPECT_EQ(fileGetter(&u, &r), 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->size, 0);
    EXPECT_STREQ(r->CachedFile(), "/no/such/file.html");
    // The test got the resource straight from the getter and has to dispose of it. It takes a
    // reference and drops it instead of deleting the object.
    r->Acquire();
    r->Release();

    // A synchronous fetch of a missing file still gives a resource, of size 0.
    Url sync("file:///no/such/other.html", nullptr, false, false);
    // This Url was built with false as its third argument, so the fetch is over when the
    // constructor returns and the resource can be read at once.
    ASSERT_NE(sync.GetResource(), nullptr);
    EXPECT_EQ(sync.GetResource()->size, 0);
    // The error flag stays down as well, which leaves the size of 0 as the sign of the missing
    // file.
    EXPECT_FALSE(sync.Error());
    Cache::cache.ClearAll();
}
