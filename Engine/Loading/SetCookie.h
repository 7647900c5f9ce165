#pragma once

// One Set-Cookie header value read as RFC 6265bis section 5.6 says a user
// agent reads it, before anything is known of the request it came with:
// the name and value, and the attributes Expires, Max-Age, Domain, Path,
// Secure, HttpOnly and SameSite (the last of each kind wins; unknown ones
// are passed over).
//
// Refused whole: a control byte other than a tab anywhere in the value
// (so a NUL or a line break never reaches the store), a name and a value
// both empty, or a name and value longer than kMaxNameValue together. An
// attribute whose value is longer than kMaxAttributeValue is ignored, as is
// a Domain that is empty, an Expires that is no date and a Max-Age that is
// no number.

#include <cstddef>
#include <cstdint>
#include <string>

enum class SameSite : uint8_t { kDefault, kNone, kLax, kStrict };

struct SetCookie {
    static constexpr size_t kMaxNameValue = 4096;
    static constexpr size_t kMaxAttributeValue = 1024;
    // Expiry times are capped this far ahead (400 days, as RFC 6265bis
    // asks), so a cookie cannot outlive the people who set it.
    static constexpr int64_t kMaxLifetime = 400LL * 24 * 3600;

    std::string name;
    std::string value;
    // Seconds since the epoch when Max-Age or Expires gave a time (Max-Age
    // wins); a time at or before "now" deletes the cookie.
    bool hasExpiry = false;
    int64_t expires = 0;
    std::string domain;     // lower case, without a leading "."; empty: none
    std::string path;       // empty unless it starts with "/"
    bool secure = false;
    bool httpOnly = false;
    SameSite sameSite = SameSite::kDefault;
};

// Reads text (length bytes, no header name) as received at now (seconds
// since the epoch). False with *why (a literal) when the cookie is refused.
bool ParseSetCookie(const char* text, size_t length, int64_t now, SetCookie* out, const char** why);

// "Strict", "Lax", "None" or "Default".
const char* SameSiteName(SameSite s);
