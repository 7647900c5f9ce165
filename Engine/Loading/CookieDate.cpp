/*
 * Reads a cookie date by cutting the text at delimiters and offering each token to the time, day,
 * month and year readers in that order; a kind already found is not tried again, and a token that
 * fits none is passed over. Once all four are there, a short year is widened, the ranges are
 * checked and the date is counted into seconds by arithmetic alone. *seconds is written only on
 * success.
 */
#include "Engine/Loading/CookieDate.h"

#include <strings.h>

namespace {

// RFC 6265 5.1.1: %x09 / %x20-2F / %x3B-40 / %x5B-60 / %x7B-7E.
bool IsDelimiter(unsigned char c)
{
    // The colon, 0x3A, is left out so that "08:49:37" stays one token.
    return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) || (c >= 0x5B && c <= 0x60)
        || (c >= 0x7B && c <= 0x7E);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// 1 to max digits at p, then the token's end or a non-digit: the value and
// the digits read. False when the token does not start that way.
bool LeadingNumber(const char* p, const char* end, int min, int max, int* value, const char** after)
{
    int digits = 0;
    int v = 0;
    // Reads up to one digit more than max, so that "1994" with max 2 counts 3 digits and is
    // refused as a day instead of being taken for 19.
    while (p < end && IsDigit(*p) && digits <= max) {
        v = v * 10 + (*p - '0');
        p++;
        digits++;
    }
    if (digits < min || digits > max)
        return false;
    *value = v;
    *after = p;
    return true;
}

// hms-time = time-field ":" time-field ":" time-field, each 1*2DIGIT, then
// the token's end or a non-digit.
bool ParseTime(const char* p, const char* end, int* h, int* m, int* s)
{
    const char* next;
    if (!LeadingNumber(p, end, 1, 2, h, &next) || next >= end || *next != ':')
        return false;
    if (!LeadingNumber(next + 1, end, 1, 2, m, &next) || next >= end || *next != ':')
        return false;
    return LeadingNumber(next + 1, end, 1, 2, s, &next);
}

int ParseMonth(const char* p, const char* end)
{
    static const char* const kMonths[] = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    // Keeps strncasecmp from comparing past the end of a token of one or two letters.
    if (end - p < 3)
        return 0;
    for (int i = 0; i < 12; i++)
        if (strncasecmp(p, kMonths[i], 3) == 0)
            return i + 1;
    return 0;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days from 1970-01-01 to the date (proleptic Gregorian), without the C
// library's time zone or range.
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    // Years are counted from March, so a leap day falls at the year's end. For 1970-01-01 that
    // makes y 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}   // namespace

bool ParseCookieDate(const char* text, size_t length, int64_t* seconds)
{
    if (!text)
        return false;
    bool haveTime = false, haveDay = false, haveMonth = false, haveYear = false;
    int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;
    const char* end = text + length;
    for (const char* p = text; p < end;) {
        while (p < end && IsDelimiter((unsigned char)*p))
            p++;
        const char* start = p;
        while (p < end && !IsDelimiter((unsigned char)*p))
            p++;
        if (start == p)
            continue;
        const char* after;
        int v;
        // The time must be tried before the day: "08:49:37" starts with two digits and a
        // non-digit, which would pass as day 8.
        if (!haveTime && ParseTime(start, p, &hour, &minute, &second)) {
            haveTime = true;
        } else if (!haveDay && LeadingNumber(start, p, 1, 2, &v, &after)) {
            haveDay = true;
            day = v;
        } else if (!haveMonth && (v = ParseMonth(start, p)) != 0) {
            haveMonth = true;
            month = v;
        } else if (!haveYear && LeadingNumber(start, p, 2, 4, &v, &after)) {
            haveYear = true;
            year = v;
        }
    }
    if (!haveTime || !haveDay || !haveMonth || !haveYear)
        return false;
    if (year >= 70 && year <= 99)
        year += 1900;
    else if (year >= 0 && year <= 69)
        year += 2000;
    // ParseMonth has given 1 to 12 here, which DaysInMonth needs for its index. A three-digit year
    // is not widened above and fails as below 1601.
    if (year < 1601 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
        return false;
    *seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}
