/*
 * Splits a Set-Cookie value into name, value and attributes. ParseSetCookie first refuses text
 * with control bytes, then cuts the pair off at the first ";" and walks the attributes after it,
 * where an unknown one is passed over and does not spoil the cookie. The two lifetimes are held
 * back until the walk ends, because which of them counts does not depend on their order.
 */
#include "Engine/Loading/SetCookie.h"

#include "Engine/Loading/CookieDate.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// The bytes from begin to end without the blanks and tabs around them.
std::string Trimmed(const char* begin, const char* end)
{
    while (begin < end && IsSpaceOrTab(*begin))
        begin++;
    while (end > begin && IsSpaceOrTab(end[-1]))
        end--;
    return std::string(begin, size_t(end - begin));
}

bool NameIs(const std::string& name, const char* want)
{
    return strcasecmp(name.c_str(), want) == 0;
}

// Max-Age: an optional "-" then digits only; false otherwise. Values too
// large for 64 bits saturate (they are capped later anyway).
bool ParseMaxAge(const std::string& text, int64_t* out)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        i++;
    }
    // Empty text and a lone "-" are no number.
    if (i == text.size())
        return false;
    int64_t v = 0;
    for (; i < text.size(); i++) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        // Below this bound v * 10 + 9 still fits; from there on, further digits are only checked.
        // Thirty nines stop at eighteen, 999999999999999999, which can be negated without overflow
        // too.
        if (v < INT64_MAX / 20)
            v = v * 10 + (text[i] - '0');
    }
    *out = negative ? -v : v;
    return true;
}

}   // namespace

const char* SameSiteName(SameSite s)
{
    switch (s) {
    case SameSite::kStrict:
        return "Strict";
    case SameSite::kLax:
        return "Lax";
    case SameSite::kNone:
        return "None";
    default:
        return "Default";
    }
}

// Sets why to null on success and to a fixed text otherwise. After a refusal out may be partly
// filled.
bool ParseSetCookie(const char* text, size_t length, int64_t now, SetCookie* out, const char** why)
{
    *out = SetCookie();
    if (!text) {
        *why = "no value";
        return false;
    }
    const char* end = text + length;
    for (const char* p = text; p < end; p++) {
        unsigned char c = (unsigned char)*p;
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            *why = "a control byte in it";
            return false;
        }
    }
    const char* semicolon = static_cast<const char*>(std::memchr(text, ';', length));
    const char* pairEnd = semicolon ? semicolon : end;
    // Searched within the pair only, so in "flag; Path=/" the "=" of Path does not count and
    // "flag" is the value. The first "=" splits: "a=b=c" is the name "a" with the value "b=c".
    const char* equals = static_cast<const char*>(std::memchr(text, '=', size_t(pairEnd - text)));
    // No "=": the whole pair is the value of a cookie without a name.
    if (equals) {
        out->name = Trimmed(text, equals);
        out->value = Trimmed(equals + 1, pairEnd);
    } else {
        out->value = Trimmed(text, pairEnd);
    }
    if (out->name.empty() && out->value.empty()) {
        *why = "no name and no value";
        return false;
    }
    if (out->name.size() + out->value.size() > SetCookie::kMaxNameValue) {
        *why = "larger than 4096 bytes";
        return false;
    }

    bool haveMaxAge = false;
    int64_t maxAgeTime = 0;
    bool haveExpires = false;
    int64_t expiresTime = 0;
    for (const char* p = semicolon; p && p < end;) {
        const char* start = p + 1;
        const char* next = static_cast<const char*>(std::memchr(start, ';', size_t(end - start)));
        const char* avEnd = next ? next : end;
        // Moved on before the attribute is judged, so each continue below reaches the next one;
        // null after the last ends the loop.
        p = next;
        const char* eq = static_cast<const char*>(std::memchr(start, '=', size_t(avEnd - start)));
        std::string name = Trimmed(start, eq ? eq : avEnd);
        std::string value = eq ? Trimmed(eq + 1, avEnd) : std::string();
        if (value.size() > SetCookie::kMaxAttributeValue)
            continue;
        if (NameIs(name, "expires")) {
            int64_t t;
            if (ParseCookieDate(value.data(), value.size(), &t)) {
                haveExpires = true;
                expiresTime = t;
            }
        } else if (NameIs(name, "max-age")) {
            int64_t delta;
            // An unreadable value leaves an earlier good one in force. With now at 1000, "60"
            // gives 1060 if kMaxLifetime allows it, and "-1" gives INT64_MIN.
            if (ParseMaxAge(value, &delta)) {
                haveMaxAge = true;
                // Zero or less: the earliest time there is, so it deletes.
                maxAgeTime = delta <= 0 ? INT64_MIN : (delta > SetCookie::kMaxLifetime ? now + SetCookie::kMaxLifetime
                                                                                           : now + delta);
            }
        } else if (NameIs(name, "domain")) {
            if (value.empty())
                continue;
            // ".Example.COM" becomes "example.com", the form IsPublicSuffix takes.
            if (value[0] == '.')
                value.erase(0, 1);
            for (char& c : value)
                c = char(std::tolower((unsigned char)c));
            out->domain = value;
        } else if (NameIs(name, "path")) {
            // A path that does not start with "/" clears one given earlier: the last Path counts
            // even when it is unusable.
            out->path = !value.empty() && value[0] == '/' ? value : std::string();
        } else if (NameIs(name, "secure")) {
            // The name alone counts, so "Secure=false" sets it too.
            out->secure = true;
        } else if (NameIs(name, "httponly")) {
            out->httpOnly = true;
        } else if (NameIs(name, "samesite")) {
            if (NameIs(value, "strict"))
                out->sameSite = SameSite::kStrict;
            else if (NameIs(value, "lax"))
                out->sameSite = SameSite::kLax;
            else if (NameIs(value, "none"))
                out->sameSite = SameSite::kNone;
            else
                out->sameSite = SameSite::kDefault;
        }
    }
    // A readable Max-Age wins over Expires, wherever each stands in the text.
    if (haveMaxAge) {
        out->hasExpiry = true;
        out->expires = maxAgeTime;
    } else if (haveExpires) {
        out->hasExpiry = true;
        // Only the far end is capped; a date already past is kept as it is.
        out->expires = expiresTime > now + SetCookie::kMaxLifetime ? now + SetCookie::kMaxLifetime : expiresTime;
    }
    *why = nullptr;
    return true;
}
