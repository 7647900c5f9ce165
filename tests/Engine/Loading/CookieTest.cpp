/*
 * Checks how a cookie is parsed from a line of text, matched against a host and path, and kept in
 * a store that is loaded from a file and written back. The plain tests build single cookies and
 * ask them for a match. The fixture tests work on files in a temporary folder made anew for each
 * test. A loaded store is read by walking its linked list, which runs in the reverse order of the
 * file. Complaints go to standard error, so it is captured around calls expected to complain.
 */
#include "Engine/Loading/Cookies.h"
#include "tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Follows the next pointers from the head, so the names come out in list order. The loading test
// relies on that to see the reversal.
std::vector<std::string> Names(const CookiesMgr& store)
{
    std::vector<std::string> names;
    for (Cookie* c = store.CookiesList(); c; c = c->next)
        names.push_back(c->name);
    return names;
}

class CookieFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("velnor-cookies");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override
    {
        store.Clear();
        RemoveTree(dir);
    }
    std::string dir;
    CookiesMgr store;   // reads "Cookies.data" of the test's folder: none
};

}   // namespace

TEST(CookieTest, ParsesTheFourWordsOfALine)
{
    Cookie c("example.com /path 1234 session=abc=def\n", nullptr);
    // The line feed that ends the input is dropped: the value below compares equal without it.
    ASSERT_TRUE(c.IsValid());
    EXPECT_STREQ(c.domain, "example.com");
    EXPECT_STREQ(c.path, "/path");
    EXPECT_EQ(c.expires, 1234);
    EXPECT_STREQ(c.name, "session");
    EXPECT_STREQ(c.value, "abc=def");   // the value keeps further '='

    Cookie bare("example.com / 0 flag", nullptr);
    ASSERT_TRUE(bare.IsValid());
    EXPECT_STREQ(bare.name, "flag");
    EXPECT_EQ(bare.value, nullptr);
    // A word without '=' leaves the value null, yet the header text still gets the '=': "flag" is
    // sent as "Cookie: flag=".
    char buffer[64];
    ASSERT_TRUE(bare.match("example.com", "/", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "Cookie: flag=");
}

TEST(CookieTest, RejectsLinesThatDoNotYieldACookie)
{
    // The lines are std::string because two rows are built by repetition. Both hex escapes are
    // followed by a character that is no hex digit ('x' and '='), so each ends after its two
    // digits; a digit or a letter from a to f there would change the byte.
    const struct {
        const char* name;
        std::string line;
    } kCases[] = {
        {"empty line", "\n"},
        {"three words", "example.com / 0\n"},
        {"expiry not a number", "example.com / soon a=b\n"},
        {"expiry with trailing letters", "example.com / 12x a=b\n"},
        {"domain of 200 bytes", std::string(200, 'd') + " / 0 a=b\n"},
        {"path of 100 bytes", "example.com /" + std::string(99, 'p') + " 0 a=b\n"},
        {"control byte in value", "example.com / 0 a=b\x01x\n"},
        {"delete byte in name", "example.com / 0 a\x7f=b\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Cookie cookie(c.line.c_str(), nullptr);
        EXPECT_FALSE(cookie.IsValid());
        // A rejected line must also leave a reason, not just an invalid cookie.
        EXPECT_NE(cookie.Error(), nullptr);
    }
    // The longest words that fit are accepted.
    Cookie longest((std::string(199, 'd') + " /" + std::string(98, 'p') + " 0 a=b").c_str(), nullptr);
    // A domain of 199 bytes and a path of 99 (the slash plus 98) pass, while 200 and 100 fail in
    // the table above, so both limits are pinned from either side.
    EXPECT_TRUE(longest.IsValid());
}

TEST(CookieTest, DomainMatchNeedsADotBoundary)
{
    // A leading dot in the domain makes no difference, nor does letter case. "badexample.com" does
    // end in "example.com", but the character before that suffix is 'd' and not a dot, so it is
    // refused. An empty domain or a lone dot matches nothing.
    const struct {
        const char* host;
        const char* domain;
        bool match;
    } kCases[] = {
        {"example.com", "example.com", true},
        {"www.example.com", "example.com", true},
        {"www.example.com", ".example.com", true},
        {"example.com", ".example.com", true},
        {"a.b.example.com", "example.com", true},
        {"WWW.Example.COM", "example.com", true},
        {"www.example.com", "EXAMPLE.com", true},
        {"badexample.com", "example.com", false},
        {"badexample.com", ".example.com", false},
        {"example.com", "www.example.com", false},   // longer than the host
        {"example.org", "example.com", false},
        {"example.com", "", false},
        {"example.com", ".", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.host) + " / " + c.domain);
        EXPECT_EQ(Cookie::hostMatchDomain(c.host, c.domain), c.match);
    }
}

TEST(CookieTest, PathIsACharacterPrefixOfTheRequestPath)
{
    // Characters are compared, not path segments, so "/a" covers "/abc" as well as "/a/b". Unlike
    // the host, the path is case-sensitive. The null buffer with size 0 asks for the verdict
    // alone.
    Cookie c("example.com /a 0 n=v", nullptr);
    const struct {
        const char* path;
        bool match;
    } kCases[] = {{"/a", true}, {"/a/b", true}, {"/abc", true}, {"/b/a", false}, {"/", false}, {"/A", false}};
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(c.match("www.example.com", row.path, nullptr, 0), row.match);
    }
}

TEST(CookieTest, ExpiredCookiesAreNotSentOthersAre)
{
    // Zero and negative times mean that the cookie does not expire, while 1 is a real time long
    // past. 4102444800 is above 2147483647, so it would not survive being stored in 32 signed
    // bits. The margins of an hour and ten seconds keep the result independent of how fast the
    // test runs.
    const long now = long(std::time(nullptr));
    const struct {
        const char* name;
        long expires;
        bool sent;
    } kCases[] = {
        {"no expiry", 0, true},
        {"negative", -5, true},
        {"future", now + 3600, true},
        {"after 2038", 4102444800L, true},
        {"past", now - 10, false},
        {"long past", 1, false},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        std::string line = "example.com / " + std::to_string(row.expires) + " n=v";
        Cookie c(line.c_str(), nullptr);
        ASSERT_TRUE(c.IsValid());
        // The filler shows that a refused match leaves the caller's buffer as it was.
        char buffer[32] = "untouched";
        EXPECT_EQ(c.match("example.com", "/x", buffer, sizeof buffer), row.sent);
        EXPECT_STREQ(buffer, row.sent ? "Cookie: n=v" : "untouched");
    }
}

TEST(CookieTest, MatchTruncatesIntoTheBuffer)
{
    Cookie c("example.com / 0 name=a-long-value", nullptr);
    char buffer[12];
    // The call is told of 10 bytes although the array has 12. "Cookie: " takes 8, which leaves
    // room for one letter of the name and the terminator; the 'x' at index 11 proves that nothing
    // was written that far.
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_TRUE(c.match("example.com", "/", buffer, 10));
    EXPECT_STREQ(buffer, "Cookie: n");
    EXPECT_EQ(buffer[11], 'x');
}

TEST(CookieTest, SetCookieValuesAreCheckedAgainstTheHost)
{
    // The two refused rows name a domain that does not cover the host. Rows without a domain pass,
    // even with a null host, and so does an empty text. The header name may be present or absent,
    // in either case and after spaces.
    const struct {
        const char* text;
        const char* host;
        bool ok;
    } kCases[] = {
        {"Set-Cookie: id=1; path=/; domain=.example.com", "www.example.com", true},
        {"  set-cookie: id=1; Path=/a; Secure", "www.example.com", true},
        {"id=1; domain=example.com", "badexample.com", false},
        {"id=1; domain=other.org; path=/", "www.example.com", false},
        {"id=1; expires=Wed, 01 Jan 2031 00:00:00 GMT", "example.com", true},
        {"id=1", nullptr, true},
        {"", "example.com", true},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Cookie::parseCookieFromHttp(row.text, row.host), row.ok);
    }
}

TEST_F(CookieFileTest, LoadingReversesTheFileOrderAndSkipsBadLines)
{
    std::string file = dir + "/Cookies.data";
    WriteTestFile(file,
        "# comment line\n"
        "example.com / 0 A=1\n"
        "\n"
        "example.com / 0\n"
        "example.com / 0 bad=\x02\n"
        "example.com / 0 B=2\n" +
            std::string("example.com / 0 long=") + std::string(9000, 'v') + " example.com / 0 TAIL=3\n" +
            std::string("example.com / 0 N=\0\n", 20) +   // a NUL byte: only this line is lost
            "example.com / 0 D=4\n" +
            "example.com / 0 C=3");   // last line without line feed
    testing::internal::CaptureStderr();
    store.LoadFrom(file.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Names(store), (std::vector<std::string>{"C", "D", "B", "A"}));
    // One line per skipped line: empty, three words, control byte, too long,
    // NUL byte.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 5) << err;
    EXPECT_NE(err.find("line 7 skipped"), std::string::npos) << err;
    EXPECT_NE(err.find("line 8 skipped: a NUL byte"), std::string::npos) << err;

    // A request matching all of them sends the later cookie first.
    std::vector<std::string> sent;
    char buffer[64];
    for (Cookie* c = store.CookiesList(); c; c = c->next)
        if (c->match("www.example.com", "/", buffer, sizeof buffer))
            sent.push_back(buffer);
    EXPECT_EQ(sent, (std::vector<std::string>{"Cookie: C=3", "Cookie: D=4", "Cookie: B=2", "Cookie: A=1"}));
}

TEST_F(CookieFileTest, MissingFileLeavesTheStoreEmpty)
{
    testing::internal::CaptureStderr();
    store.LoadFrom((dir + "/none").c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(store.CookiesList(), nullptr);
    // Searching backwards from position 0 makes this a prefix test; the rest of the message is
    // left open.
    EXPECT_EQ(err.rfind("Could not read cookie file: ", 0), 0u) << err;
}

TEST_F(CookieFileTest, OutputListsCookiesReversedWholeExpiryAppendedPrivate)
{
    std::string in = dir + "/Cookies.data";
    std::string out = dir + "/Cookies.out";
    WriteTestFile(in, "example.com / 4102444800 A=1\n.example.org /x 0 B\n");
    // The second round must add to the file, not replace it. WriteTo leaves the store empty, so
    // each round writes the same two lines.
    for (int run = 0; run < 2; run++) {
        store.LoadFrom(in.c_str());
        store.WriteTo(out.c_str());
        EXPECT_EQ(store.CookiesList(), nullptr);
    }
    EXPECT_EQ(ReadTestFile(out),
        ".example.org /x 0 B=\nexample.com / 4102444800 A=1\n"
        ".example.org /x 0 B=\nexample.com / 4102444800 A=1\n");
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Never appended through a symbolic link.
    std::string target = dir + "/elsewhere";
    WriteTestFile(target, "mine\n");
    std::string link = dir + "/Cookies.link";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    // The store was emptied by the last write and has to be filled again: with nothing to write,
    // the link would stay untouched for the wrong reason.
    store.LoadFrom(in.c_str());
    testing::internal::CaptureStderr();
    store.WriteTo(link.c_str());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not write cookie file"), std::string::npos);
    EXPECT_EQ(ReadTestFile(target), "mine\n");
    // An empty store writes nothing, not even an empty file.
    std::string none = dir + "/none.out";
    // Relies on the refused write above having emptied the store too; cookies still held would
    // create this file.
    store.WriteTo(none.c_str());
    EXPECT_NE(stat(none.c_str(), &st), 0);
}
