// Set-Cookie values read as RFC 6265bis 5.6 says: the pair, each
// attribute, the last of a kind winning, Max-Age over Expires, and what
// refuses a cookie whole.
#include "Engine/Loading/SetCookie.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A fixed clock makes the expiry times exact: the date 01:47:40 in the rows below is 60 seconds
// after it.
constexpr int64_t kNow = 1000000000;   // 2001-09-09 01:46:40 UTC

// The fields of a parsed cookie in one line, so a table row reads as what
// it means.
std::string Describe(const SetCookie& c)
{
    // Name and value are printed even when empty, so "novalue" gives "[][novalue]" and shows that
    // a text without "=" is a value with no name.
    std::string s = "[" + c.name + "][" + c.value + "]";
    // Expiry is shown relative to kNow. INT64_MIN, which stands for a cookie that has already
    // expired, is tested first because subtracting kNow from it would overflow.
    if (c.hasExpiry)
        s += " expires " + (c.expires == INT64_MIN ? std::string("min") : std::to_string(c.expires - kNow));
    if (!c.domain.empty())
        s += " domain " + c.domain;
    if (!c.path.empty())
        s += " path " + c.path;
    if (c.secure)
        s += " secure";
    if (c.httpOnly)
        s += " httponly";
    // An unknown SameSite value leaves kDefault, so it prints like a missing attribute.
    if (c.sameSite != SameSite::kDefault)
        s += std::string(" samesite ") + SameSiteName(c.sameSite);
    return s;
}

}   // namespace

// An attribute that cannot be read is dropped and the cookie is still accepted. A bad Max-Age is
// as if it were not there, but an empty Path is a valid last word: "Path=/x; Path=" ends with no
// path.
TEST(SetCookieTest, ReadsThePairAndEveryAttribute)
{
    const struct {
        std::string text;
        const char* want;
    } kCases[] = {
        {"id=42", "[id][42]"},
        {"  id =  a b  ; ", "[id][a b]"},
        {"id=x=y", "[id][x=y]"},
        {"novalue", "[][novalue]"},
        {"=v", "[][v]"},
        {"id=\"quoted\"", "[id][\"quoted\"]"},
        {"a=1; Max-Age=60", "[a][1] expires 60"},
        {"a=1; max-age=0", "[a][1] expires min"},
        {"a=1; Max-Age=-5", "[a][1] expires min"},
        {"a=1; Max-Age=6x; Max-Age=+5; Max-Age=", "[a][1]"},
        {"a=1; Max-Age=99999999999999999999999", "[a][1] expires 34560000"},   // capped at 400 days
        {"a=1; Expires=Sun, 09 Sep 2001 01:47:40 GMT", "[a][1] expires 60"},
        {"a=1; Expires=Sun, 09 Sep 2001 01:47:40 GMT; Max-Age=10", "[a][1] expires 10"},
        {"a=1; Max-Age=10; Expires=Sun, 09 Sep 2001 01:47:40 GMT", "[a][1] expires 10"},
        {"a=1; Expires=tomorrow", "[a][1]"},
        {"a=1; Expires=Fri, 31 Dec 9999 23:59:59 GMT", "[a][1] expires 34560000"},
        {"a=1; Domain=.Example.COM", "[a][1] domain example.com"},
        {"a=1; Domain=", "[a][1]"},
        {"a=1; Domain=a.com; Domain=b.com", "[a][1] domain b.com"},
        {"a=1; Path=/x/y", "[a][1] path /x/y"},
        {"a=1; Path=x", "[a][1]"},
        {"a=1; Path=/x; Path=", "[a][1]"},
        {"a=1; Secure; HttpOnly", "[a][1] secure httponly"},
        {"a=1; SECURE=no; httponly", "[a][1] secure httponly"},
        {"a=1; SameSite=Strict", "[a][1] samesite Strict"},
        {"a=1; samesite=lax", "[a][1] samesite Lax"},
        {"a=1; SameSite=None; Secure", "[a][1] secure samesite None"},
        {"a=1; SameSite=Bogus", "[a][1]"},
        {"a=1; Unknown=2; ;;  ; Version=1", "[a][1]"},
        {"a=1; Path=/" + std::string(1030, 'p'), "[a][1]"},   // an attribute value over 1 KiB is ignored
        {"a=1\t; Path=/\t", "[a][1] path /"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        // A fresh cookie for each row keeps attributes of the row before from showing up in this
        // one.
        SetCookie parsed;
        // The start value is not null, so the check below proves that success sets the reason to
        // null.
        const char* why = "unset";
        ASSERT_TRUE(ParseSetCookie(c.text.data(), c.text.size(), kNow, &parsed, &why)) << why;
        EXPECT_EQ(why, nullptr);
        EXPECT_EQ(Describe(parsed), c.want);
    }
}

// A control byte refuses the whole cookie wherever it stands, in the name, the value or an
// attribute. The size row has 1 + 4096 bytes of name and value, one more than the limit.
TEST(SetCookieTest, RefusesControlBytesEmptyAndOversizedCookies)
{
    // The NUL row needs its length of 5; as a bare literal it would end at "a=b", which is a good
    // cookie.
    const struct {
        std::string text;
        const char* why;
    } kCases[] = {
        {"", "no name and no value"},
        {" = ; Path=/", "no name and no value"},
        {std::string("a=b\0c", 5), "a control byte in it"},
        {"a=b\rSet-Cookie: x=y", "a control byte in it"},
        {"a=b; Path=/\n", "a control byte in it"},
        {"a\x7f=b", "a control byte in it"},
        {"n=" + std::string(4096, 'v'), "larger than 4096 bytes"},
    };
    for (const auto& c : kCases) {
        // The trace is cut to 40 bytes so that the oversized row does not fill the log.
        SCOPED_TRACE(c.text.substr(0, 40));
        SetCookie parsed;
        const char* why = nullptr;
        EXPECT_FALSE(ParseSetCookie(c.text.data(), c.text.size(), kNow, &parsed, &why));
        EXPECT_STREQ(why, c.why);
    }
    // 4096 bytes of name and value together are the most a cookie holds;
    // its attributes do not count.
    std::string largest = "n=" + std::string(4095, 'v') + "; Path=/" + std::string(1000, 'p');
    SetCookie parsed;
    const char* why = nullptr;
    // The name's 1 byte and the value's 4095 make exactly 4096. The whole text is 5105 bytes long,
    // so a limit put on the text instead of the pair would refuse it.
    EXPECT_TRUE(ParseSetCookie(largest.data(), largest.size(), kNow, &parsed, &why)) << why;
}
