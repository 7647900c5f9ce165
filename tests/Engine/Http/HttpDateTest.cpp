// HTTP dates: the three forms a recipient accepts, the two-digit year of
// the oldest, what is no date, and the form written.
#include "Engine/Http/HttpDate.h"

#include <gtest/gtest.h>

namespace {

constexpr time_t kRfcExample = 784111777;   // Sun, 06 Nov 1994 08:49:37 GMT
constexpr time_t k2024 = 1718000000;        // June 2024, "now" for two-digit years

}   // namespace

TEST(HttpDateTest, TheThreeFormsAndWhatIsNoDate)
{
    const struct {
        const char* text;
        bool ok;
        time_t want;
    } kCases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", true, kRfcExample},
        {"Sunday, 06-Nov-94 08:49:37 GMT", true, kRfcExample},
        {"Sun Nov  6 08:49:37 1994", true, kRfcExample},
        {"Sun Nov 16 08:49:37 1994", true, kRfcExample + 10 * 86400},
        {"  sun, 06 nov 1994 08:49:37 gmt \t", true, kRfcExample},   // any case, white space around
        {"Thu, 01 Jan 1970 00:00:00 GMT", true, 0},
        {"Wed, 31 Dec 1969 23:59:59 GMT", true, -1},
        {"Tue, 29 Feb 2000 12:00:00 GMT", true, 951825600},
        {"Fri, 31 Dec 9999 23:59:59 GMT", true, 253402300799},
        {"Sat, 30 Jun 2012 23:59:60 GMT", true, 1341100799},   // a leap second
        {"Sun, 06 Nov 1994 08:49:37 UTC", false, 0},
        {"Sun, 06 Nov 1994 08:49:37 +0000", false, 0},
        {"Sun, 6 Nov 1994 08:49:37 GMT", false, 0},
        {"Sun, 06 Nov 94 08:49:37 GMT", false, 0},
        {"Sun, 06 Nov 1994 8:49:37 GMT", false, 0},
        {"Sun, 06 Nov 1994 08:49:37 GMT junk", false, 0},
        {"Sun, 06 Nov 1994 24:00:00 GMT", false, 0},
        {"Sun, 30 Feb 1994 08:49:37 GMT", false, 0},
        {"Mon, 29 Feb 1900 08:49:37 GMT", false, 0},
        {"Sun, 06 Noe 1994 08:49:37 GMT", false, 0},
        {"Sund, 06 Nov 1994 08:49:37 GMT", false, 0},
        {"Sunday, 06 Nov 1994 08:49:37 GMT", false, 0},
        {"Sunday, 06-Nov-1994 08:49:37 GMT", false, 0},
        {"Sun Nov  6 08:49:37 1994 GMT", false, 0},
        {"0", false, 0},
        {"", false, 0},
        {"-1", false, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        time_t t = 12345;
        EXPECT_EQ(ParseHttpDate(c.text, &t, k2024), c.ok);
        EXPECT_EQ(t, c.ok ? c.want : time_t(12345)) << "a refused text leaves the value";
    }
    time_t t = 0;
    EXPECT_FALSE(ParseHttpDate(nullptr, &t));
}

TEST(HttpDateTest, TwoDigitYearsAreNeverMoreThanFiftyYearsAhead)
{
    const struct {
        const char* text;
        int year;
    } kCases[] = {
        {"Monday, 01-Jan-74 00:00:00 GMT", 2074},
        {"Saturday, 01-Jan-75 00:00:00 GMT", 1975},
        {"Saturday, 01-Jan-00 00:00:00 GMT", 2000},
        {"Friday, 31-Dec-99 23:59:59 GMT", 1999},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        time_t t = 0;
        ASSERT_TRUE(ParseHttpDate(c.text, &t, k2024));
        struct tm parts {};
        gmtime_r(&t, &parts);
        EXPECT_EQ(parts.tm_year + 1900, c.year);
    }
}

TEST(HttpDateTest, WrittenAsImfFixdateAndReadBack)
{
    EXPECT_EQ(FormatHttpDate(kRfcExample), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(FormatHttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    for (time_t t : {time_t(0), kRfcExample, k2024, time_t(951825600), time_t(253402300799)}) {
        time_t back = -5;
        ASSERT_TRUE(ParseHttpDate(FormatHttpDate(t).c_str(), &back)) << t;
        EXPECT_EQ(back, t);
    }
    EXPECT_EQ(FormatHttpDate(time_t(253402300800)), "") << "past year 9999 there is no such date";
}
