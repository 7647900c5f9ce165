// Expires dates as RFC 6265 5.1.1 reads them: every form servers send, and
// the dates it refuses.
#include "Engine/Loading/CookieDate.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CookieDateTest, EveryFormReadsAlike)
{
    const struct {
        const char* text;
        int64_t seconds;
    } kCases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},      // IMF-fixdate
        {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},     // RFC 850, two-digit year
        {"Sun Nov  6 08:49:37 1994", 784111777},           // asctime
        {"6 nov 1994 8:49:37", 784111777},                 // one digit, lower case
        {"Nov-06-1994 08:49:37 GMT", 784111777},           // month first
        {"Sun, 06 November 1994 08:49:37 +0200", 784111777},   // the zone is not read
        {"Wed, 09 Jun 21 10:18:14 GMT", 1623233894},       // 21 is 2021
        {"Thu, 01 Jan 70 00:00:00 GMT", 0},                // 70 is 1970
        {"01 Jan 69 00:00:00", 3124224000},                // 69 is 2069
        {"Tue, 29 Feb 2000 12:00:00 GMT", 951825600},      // a leap day
        {"Mon, 01 Jan 1601 00:00:00 GMT", -11644473600},   // the earliest year
        {"Fri, 31 Dec 9999 23:59:59 GMT", 253402300799},
        {"1994 08:49:37 Nov 06 xx", 784111777},            // any order of the tokens
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        int64_t seconds = -1;
        ASSERT_TRUE(ParseCookieDate(c.text, std::strlen(c.text), &seconds));
        EXPECT_EQ(seconds, c.seconds);
    }
}

TEST(CookieDateTest, DatesThatDoNotExistAreRefused)
{
    for (const char* text : {
             "", "never", "Sun, 06 Nov 1994",     // no time
             "06 Nov 1994 24:00:00", "06 Nov 1994 08:60:00", "06 Nov 1994 08:49:60",
             "31 Feb 2021 00:00:00", "29 Feb 2100 00:00:00", "00 Nov 1994 08:49:37", "32 Nov 1994 08:49:37",
             "06 Nov 1600 08:49:37", "06 Foo 1994 08:49:37", "06 Nov 12345 08:49:37", "06 Nov 1994 123:4:5",
         }) {
        SCOPED_TRACE(text);
        int64_t seconds = 7;
        EXPECT_FALSE(ParseCookieDate(text, std::strlen(text), &seconds));
        EXPECT_EQ(seconds, 7);
    }
}
