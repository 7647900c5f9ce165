#pragma once

// The date of a cookie's Expires attribute, read as RFC 6265 section 5.1.1
// says a user agent reads it: the text is cut into tokens at delimiters,
// and the first token of each kind found gives the time (h:m:s), the day of
// the month, the month (its first three letters) and the year. So every
// form servers send reads alike: "Sun, 06 Nov 1994 08:49:37 GMT",
// "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994", and the
// odd ones ("6 Nov 1994 8:49:37", "Nov-06-1994 08:49:37").
//
// Years 70 to 99 are 1970 to 1999, 0 to 69 are 2000 to 2069. A date before
// 1601, past 9999, with an hour, minute or second out of range, or a day the
// month does not have (30 February) is refused. The time is UTC, whatever
// zone the text names.

#include <cstddef>
#include <cstdint>

// Seconds since the epoch (negative before 1970) into *seconds; false
// when text is no date by those rules.
bool ParseCookieDate(const char* text, size_t length, int64_t* seconds);
