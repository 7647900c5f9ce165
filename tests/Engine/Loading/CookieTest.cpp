// One cookie: the file's line read and written, and the matching rules of
// RFC 6265 (domain 5.1.3, path and default path 5.1.4).
#include "Engine/Loading/Cookie.h"

#include <gtest/gtest.h>

#include <string>

// Accepted forms of a line, up to the longest domain and path that still fit.
TEST(CookieTest, ReadsTheWordsOfALine)
{
    // The pair splits at its first equals sign, so "session=abc=def" has the value "abc=def"; a
    // word without one is a name with an empty value. A negative expiry is read as 0, the domain
    // loses its leading dot and its capitals, and an unknown flag is ignored. The last row has a
    // domain of 199 bytes and a path of 99; its null fields are not compared.
    const struct {
        std::string line;
        const char* name;
        const char* value;
        const char* domain;
        const char* path;
        int64_t expires;
        const char* flags;   // s secure, h httponly, o host only, then the SameSite initial
    } kCases[] = {
        {"example.com /path 1234 session=abc=def\n", "session", "abc=def", "example.com", "/path", 1234, ""},
        {".Example.COM / 0 flag", "flag", "", "example.com", "/", 0, ""},
        {"example.com / -1 =nameless", "", "nameless", "example.com", "/", 0, ""},
        {"h.example / 5 a=1 secure;httponly;hostonly;samesite=strict", "a", "1", "h.example", "/", 5, "shoS"},
        {"h.example / 5 a=1 SameSite=Lax;unknown", "a", "1", "h.example", "/", 5, "L"},
        {std::string(199, 'd') + " /" + std::string(98, 'p') + " 0 a=b", "a", "b", nullptr, nullptr, 0, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line.substr(0, 60));
        Cookie cookie;
        // Gives the failure message some text even if FromLine returns false without setting a
        // reason.
        const char* why = "unset";
        ASSERT_TRUE(Cookie::FromLine(c.line.c_str(), &cookie, &why)) << why;
        EXPECT_EQ(cookie.name, c.name);
        EXPECT_EQ(cookie.value, c.value);
        if (c.domain) {
            EXPECT_EQ(cookie.domain, c.domain);
        }
        if (c.path) {
            EXPECT_EQ(cookie.path, c.path);
        }
        EXPECT_EQ(cookie.expires, c.expires);
        // Holds for expiry 0 as well: a cookie read from a file is persistent whatever its date.
        EXPECT_TRUE(cookie.persistent);
        // Built in the fixed order s, h, o, so the expected string does not depend on the order of
        // the flags in the line.
        std::string flags = std::string(cookie.secure ? "s" : "") + (cookie.httpOnly ? "h" : "")
            + (cookie.hostOnly ? "o" : "")
            + (cookie.sameSite == SameSite::kDefault ? std::string() : std::string(SameSiteName(cookie.sameSite), 1));
        EXPECT_EQ(flags, c.flags);
    }
}

// The two length rows, 200 and 100 bytes, are one byte past the longest accepted in the test
// above, so together they pin both limits.
TEST(CookieTest, RefusesLinesThatDoNotYieldACookie)
{
    const struct {
        const char* name;
        std::string line;
    } kCases[] = {
        {"three words", "example.com / 0\n"},
        {"expiry not a number", "example.com / soon a=b\n"},
        {"expiry with trailing letters", "example.com / 12x a=b\n"},
        {"domain of 200 bytes", std::string(200, 'd') + " / 0 a=b\n"},
        {"path of 100 bytes", "example.com /" + std::string(99, 'p') + " 0 a=b\n"},
        {"control byte in value", "example.com / 0 a=b\x01x\n"},
        {"delete byte in name", "example.com / 0 a\x7f=b\n"},
        {"a domain that is only a dot", ". / 0 a=b\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Cookie cookie;
        // Starts as null so that the check below proves a reason was set by the refusal itself.
        const char* why = nullptr;
        EXPECT_FALSE(Cookie::FromLine(c.line.c_str(), &cookie, &why));
        EXPECT_NE(why, nullptr);
    }
}

// The value contains an equals sign on purpose: the round trip works only because reading splits
// the pair at the first one.
TEST(CookieTest, WritesALineThatReadsBackAsTheSameCookie)
{
    Cookie c;
    c.name = "id";
    c.value = "a=b";
    c.domain = "www.example.com";
    c.path = "/x";
    c.expires = 1900000000;
    c.secure = c.httpOnly = c.hostOnly = true;
    c.sameSite = SameSite::kLax;
    std::string line;
    ASSERT_TRUE(c.ToLine(&line));
    EXPECT_EQ(line, "www.example.com /x 1900000000 id=a=b secure;httponly;hostonly;samesite=lax\n");
    Cookie back;
    const char* why;
    ASSERT_TRUE(Cookie::FromLine(line.c_str(), &back, &why));
    EXPECT_EQ(back.Pair(), "id=a=b");
    EXPECT_TRUE(back.secure && back.httpOnly && back.hostOnly);
    EXPECT_EQ(back.sameSite, SameSite::kLax);

    // A plain cookie is the four words alone; what the line cannot hold is
    // not written.
    Cookie plain;
    plain.name = "n";
    plain.value = "v";
    plain.domain = "example.com";
    plain.path = "/";
    ASSERT_TRUE(plain.ToLine(&line));
    EXPECT_EQ(line, "example.com / 0 n=v\n");
    // Spaces separate the words of a line, so a value with one would be read back as a shorter
    // value and a word of flags.
    plain.value = "a b";
    EXPECT_FALSE(plain.ToLine(&line));
    // Put back so that the path, now 100 bytes with its slash, is the only reason left to refuse.
    plain.value = "v";
    plain.path = "/" + std::string(99, 'p');
    EXPECT_FALSE(plain.ToLine(&line));
}

// "badexample.com" ends in the domain, but the character before it is a d and not a dot. "0.0.1"
// does follow a dot in its host, so only the rule for addresses refuses it.
TEST(CookieTest, DomainMatchNeedsADotBoundaryAndANameNotAnAddress)
{
    const struct {
        const char* host;
        const char* domain;
        bool match;
    } kCases[] = {
        {"example.com", "example.com", true},
        {"www.example.com", "example.com", true},
        {"a.b.example.com", "example.com", true},
        {"badexample.com", "example.com", false},
        {"example.com", "www.example.com", false},
        {"example.org", "example.com", false},
        {"example.com", "", false},
        {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1", "0.0.1", false},   // an address has no domains above it
        {"::1", "::1", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.host) + " / " + c.domain);
        EXPECT_EQ(DomainMatch(c.host, c.domain), c.match);
    }
}

TEST(CookieTest, PathMatchIsBySegmentsAndTheDefaultPathIsTheDirectory)
{
    // A cookie path that ends in a slash already ends at a segment boundary, so "/a/" covers
    // "/a/b" but not the shorter "/a". Case counts, unlike in domains.
    const struct {
        const char* request;
        const char* cookie;
        bool match;
    } kMatches[] = {
        {"/a", "/a", true},
        {"/a/b", "/a", true},
        {"/a/", "/a", true},
        {"/abc", "/a", false},   // a character prefix is not a path prefix
        {"/a/b", "/a/", true},
        {"/a", "/a/", false},
        {"/b/a", "/a", false},
        {"/", "/", true},
        {"/anything", "/", true},
        {"/A", "/a", false},
    };
    for (const auto& c : kMatches) {
        SCOPED_TRACE(std::string(c.request) + " / " + c.cookie);
        EXPECT_EQ(PathMatch(c.request, c.cookie), c.match);
    }
    // The path is cut before its last slash: "/a/b/c.html" gives "/a/b". If that slash is the
    // first character, or the path does not start with one, the result is "/".
    const struct {
        const char* request;
        const char* path;
    } kDefaults[] = {
        {"", "/"}, {"x", "/"}, {"/", "/"}, {"/a", "/"}, {"/a/", "/a"}, {"/a/b", "/a"}, {"/a/b/c.html", "/a/b"},
    };
    for (const auto& c : kDefaults) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(DefaultPath(c.request), c.path);
    }
}

TEST(CookieTest, AppliesByHostOnlyFlagSecureAndExpiry)
{
    // One cookie serves all rows; each row sets the three fields that vary, so nothing carries
    // over. The name and path stay the same.
    Cookie c;
    c.name = "n";
    c.domain = "example.com";
    c.path = "/";
    const struct {
        bool hostOnly, secure;
        int64_t expires;
        const char* host;
        bool https;
        bool applies;
    } kCases[] = {
        {false, false, 0, "www.example.com", false, true},
        {true, false, 0, "www.example.com", false, false},
        {true, false, 0, "example.com", false, true},
        {false, true, 0, "example.com", false, false},
        {false, true, 0, "example.com", true, true},
        {false, false, 99, "example.com", false, false},   // expired at 100
        {false, false, 101, "example.com", false, true},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(std::string(row.host) + (row.hostOnly ? " host-only" : "") + (row.secure ? " secure" : "")
            + " expires " + std::to_string(row.expires));
        c.hostOnly = row.hostOnly;
        c.secure = row.secure;
        c.expires = row.expires;
        // The time is fixed at 100 and the path / covers /x, so a refusal can come only from the
        // host, the secure flag or the expiry. Expiry 0 applies at any time.
        EXPECT_EQ(c.AppliesTo(row.host, "/x", row.https, 100), row.applies);
    }
}
