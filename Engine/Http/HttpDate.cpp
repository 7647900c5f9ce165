/*
 * Reads the text of an HTTP date into seconds since the epoch and writes such seconds back as
 * text. A cursor walks the text once from left to right: the day name and the character after it
 * choose one of three layouts, whose fields are then taken in order by a chain of && that ends at
 * the first mismatch. Ranges are checked after the layout has matched, and plain arithmetic then
 * turns the fields into seconds. No state is kept between calls.
 */
#include "Engine/Http/HttpDate.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Sunday and January have index 0, as in struct tm: FormatHttpDate indexes these tables with
// tm_wday and tm_mon.
const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A cursor over the date text.
struct Reader {
    const char* p;

    bool Take(char c)
    {
        if (*p != c)
            return false;
        p++;
        return true;
    }
    // Exactly n digits.
    bool Digits(int n, int* value)
    {
        int v = 0;
        for (int i = 0; i < n; i++) {
            // The terminating zero is no digit, so this never reads past the text. p has not moved
            // yet, so the caller can try another form from the same place.
            if (!IsDigit(p[i]))
                return false;
            v = v * 10 + (p[i] - '0');
        }
        p += n;
        *value = v;
        return true;
    }
    // The index of the word at p among names (any case), the word taken.
    int Name(const char* const* names, int count)
    {
        // The whole word is measured first, so "Sunday" (6 letters) does not match "Sun" (3) and
        // can still be tried against the long names.
        size_t n = 0;
        while (IsAlpha(p[n]))
            n++;
        for (int i = 0; i < count; i++)
            if (std::strlen(names[i]) == n && strncasecmp(p, names[i], n) == 0) {
                p += n;
                return i;
            }
        return -1;
    }
    // "hh:mm:ss"
    bool Time(int* h, int* m, int* s)
    {
        return Digits(2, h) && Take(':') && Digits(2, m) && Take(':') && Digits(2, s);
    }
    bool Gmt()
    {
        if (strncasecmp(p, "GMT", 3) != 0)
            return false;
        p += 3;
        return true;
    }
    bool AtEnd()
    {
        while (*p == ' ' || *p == '\t')
            p++;
        return *p == '\0';
    }
};

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysIn(int month, int year)
{
    static const int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 1 && IsLeap(year) ? 29 : kDaysIn[month];
}

// Days from 1970-01-01 to the date (proleptic Gregorian), without the C
// library's time zone or range.
long long DaysFromEpoch(int year, int month, int day)
{
    // Howard Hinnant's days_from_civil.
    year -= month <= 1;
    // Division rounds toward zero, so a negative year is shifted first: January of year 0 counts
    // as year -1 and must land in era -1, not 0.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yoe = unsigned(year - era * 400);
    const unsigned m = unsigned(month + 1);
    // Days since 1 March, which puts a leap day last in its year. 6 November: m is 11, (153 * 8 +
    // 2) / 5 = 245, plus 6 - 1 gives 250.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + unsigned(day) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is what the sum gives for 1970-01-01, so that day becomes 0; 1994-11-06 becomes 9075.
    return era * 146097 + (long long)doe - 719468;
}

int YearOf(time_t t)
{
    struct tm parts {};
    if (!gmtime_r(&t, &parts))
        return 1970;
    return parts.tm_year + 1900;
}

}   // namespace

bool ParseHttpDate(const char* text, time_t* out, time_t now)
{
    if (!text)
        return false;
    Reader r {text};
    while (*r.p == ' ' || *r.p == '\t')
        r.p++;
    int day = 0, month = -1, year = 0, hour = 0, minute = 0, second = 0;
    const bool shortName = r.Name(kDays, 7) >= 0;
    const bool longName = !shortName && r.Name(kLongDays, 7) >= 0;
    if (shortName && r.Take(',')) {
        // IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT"
        if (!(r.Take(' ') && r.Digits(2, &day) && r.Take(' ') && (month = r.Name(kMonths, 12)) >= 0 && r.Take(' ')
                && r.Digits(4, &year) && r.Take(' ') && r.Time(&hour, &minute, &second) && r.Take(' ') && r.Gmt()))
            return false;
    } else if (longName && r.Take(',')) {
        // RFC 850: "Sunday, 06-Nov-94 08:49:37 GMT"
        int shortYear = 0;
        if (!(r.Take(' ') && r.Digits(2, &day) && r.Take('-') && (month = r.Name(kMonths, 12)) >= 0 && r.Take('-')
                && r.Digits(2, &shortYear) && r.Take(' ') && r.Time(&hour, &minute, &second) && r.Take(' ')
                && r.Gmt()))
            return false;
        // RFC 9110 5.6.7: a year more than 50 years ahead is the most recent
        // past year with the same last two digits.
        const int thisYear = YearOf(now);
        // With now in 2024, "74" stays 2074, while "94" gives 2094, past 2074, and becomes 1994.
        year = thisYear / 100 * 100 + shortYear;
        if (year > thisYear + 50)
            year -= 100;
    } else if (shortName && r.Take(' ')) {
        // asctime: "Sun Nov  6 08:49:37 1994"
        if (!((month = r.Name(kMonths, 12)) >= 0 && r.Take(' ')))
            return false;
        // Two digits are tried first, so that "16" is not cut to "1"; then a padded " 6", then a
        // bare "6".
        if (!(r.Digits(2, &day) || (r.Take(' ') && r.Digits(1, &day)) || r.Digits(1, &day)))
            return false;
        if (!(r.Take(' ') && r.Time(&hour, &minute, &second) && r.Take(' ') && r.Digits(4, &year)))
            return false;
    } else {
        return false;
    }
    if (!r.AtEnd())
        return false;
    // A leap second reads as the second before.
    if (second == 60)
        second = 59;
    // month is tested first because DaysIn uses it as an index.
    if (month < 0 || day < 1 || day > DaysIn(month, year) || hour > 23 || minute > 59 || second > 59)
        return false;
    // 1994-11-06 08:49:37 gives 9075 * 86400 + 31777 = 784111777. *out is written only on success.
    long long seconds = DaysFromEpoch(year, month, day) * 86400LL + hour * 3600 + minute * 60 + second;
    *out = time_t(seconds);
    return true;
}

bool ParseHttpDate(const char* text, time_t* out) { return ParseHttpDate(text, out, std::time(nullptr)); }

std::string FormatHttpDate(time_t t)
{
    struct tm parts {};
    // A year that does not fit four digits has no IMF-fixdate, so the result is empty.
    if (!gmtime_r(&t, &parts) || parts.tm_year + 1900 > 9999 || parts.tm_year + 1900 < 0)
        return std::string();
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[parts.tm_wday], parts.tm_mday,
        kMonths[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}
