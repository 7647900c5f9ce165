#pragma once

// HTTP dates (Date, Expires, Last-Modified, If-Modified-Since), read in the
// three forms RFC 9110 section 5.6.7 says a recipient accepts:
//   IMF-fixdate  "Sun, 06 Nov 1994 08:49:37 GMT"
//   RFC 850      "Sunday, 06-Nov-94 08:49:37 GMT"
//   asctime      "Sun Nov  6 08:49:37 1994"
// and written as IMF-fixdate. Day and month names are read in any case,
// white space around the date is ignored; the time is always GMT. Anything
// else (another zone, a day the month does not have, an hour past 23) is
// no date.

#include <ctime>
#include <string>

// Seconds since the epoch into *out; false when text is no HTTP date. A
// two-digit RFC 850 year that would lie more than 50 years after now is
// read in the century before.
bool ParseHttpDate(const char* text, time_t* out, time_t now);
bool ParseHttpDate(const char* text, time_t* out);

// The IMF-fixdate of t.
std::string FormatHttpDate(time_t t);
