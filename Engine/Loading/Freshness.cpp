/*
 * Decides whether a stored answer may be used without asking the server again, from its dates,
 * Cache-Control and age. ReadCacheControl, ReadAge and ReadEntityTag parse header values, and
 * SetAge fixes the age the answer had on arrival; IsFresh then weighs the lifetime against that
 * age plus the time since. RefreshFrom renews a stored entry from a not-modified answer.
 * PolicyWord and ReadPolicyWord carry the policy to and from one line of text.
 */
#include "Engine/Loading/Freshness.h"

#include "Engine/Loading/Resource.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// RFC 9111 1.2.2: a delta-seconds value, or a calculation with one, past
// what fits is 2^31.
constexpr long kMaxDelta = 2147483648L;

// Keeps ages and lifetimes within 2^31 either way, so adding two of them cannot overflow a long
// long.
long Clamp(long long v)
{
    if (v > kMaxDelta)
        return kMaxDelta;
    if (v < -kMaxDelta)
        return -kMaxDelta;
    return long(v);
}

// a - b, or false when it does not fit.
bool Difference(long long a, long long b, long long* out) { return !__builtin_sub_overflow(a, b, out); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// delta-seconds at p (digits, possibly quoted), -1 when none.
long DeltaSeconds(const char* p, size_t n)
{
    if (n >= 2 && p[0] == '"' && p[n - 1] == '"') {
        p++;
        n -= 2;
    }
    if (n == 0)
        return -1;
    long long v = 0;
    for (size_t i = 0; i < n; i++) {
        if (!IsDigit(p[i]))
            return -1;
        // Digits past the limit are still checked but no longer added, so v cannot overflow
        // however long the text is: "99999999999" stops growing at 9999999999 and is clamped to
        // 2147483648, while "12x" is still refused.
        if (v <= kMaxDelta)
            v = v * 10 + (p[i] - '0');
    }
    return Clamp(v);
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

}   // namespace

void ReadCacheControl(const char* value, CachePolicy* policy)
{
    if (!value)
        return;
    policy->hasCacheControl = true;
    for (const char* p = value; *p;) {
        while (Blank(*p) || *p == ',')
            p++;
        const char* name = p;
        while (*p && *p != '=' && *p != ',' && !Blank(*p))
            p++;
        size_t nameLength = size_t(p - name);
        while (Blank(*p))
            p++;
        const char* argument = nullptr;
        size_t argumentLength = 0;
        if (*p == '=') {
            p++;
            while (Blank(*p))
                p++;
            argument = p;
            if (*p == '"') {
                // A comma inside quotes does not end the directive, and a backslash skips the next
                // character so that an escaped quote does not end the string: no-cache="a,b" is
                // one directive.
                for (p++; *p && *p != '"'; p++)
                    if (*p == '\\' && p[1])
                        p++;
                if (*p == '"')
                    p++;
            } else {
                while (*p && *p != ',' && !Blank(*p))
                    p++;
            }
            argumentLength = size_t(p - argument);
        }
        // Whatever is left before the next comma is skipped, so a malformed directive does not
        // spoil those after it.
        while (*p && *p != ',')
            p++;
        auto is = [&](const char* directive) {
            return nameLength == std::strlen(directive) && strncasecmp(name, directive, nameLength) == 0;
        };
        if (is("max-age")) {
            // The first max-age wins, a negative value meaning none was read yet. One without a
            // usable number counts as 0, which makes the answer stale: "max-age=60, max-age=5"
            // gives 60, "max-age=abc" gives 0.
            if (policy->maxAge < 0) {
                long seconds = argument ? DeltaSeconds(argument, argumentLength) : -1;
                policy->maxAge = seconds < 0 ? 0 : seconds;
            }
        } else if (is("no-cache")) {
            // With field names it still asks the server first: the cache
            // keeps no answer apart from its fields.
            policy->noCache = true;
        } else if (is("no-store")) {
            policy->noStore = true;
        } else if (is("must-revalidate")) {
            policy->mustRevalidate = true;
        }
    }
}

bool ReadAge(const char* value, long* age)
{
    if (!value)
        return false;
    while (Blank(*value))
        value++;
    size_t n = std::strlen(value);
    while (n > 0 && Blank(value[n - 1]))
        n--;
    // DeltaSeconds would accept a quoted number, as max-age may have; an Age header may not. On
    // failure *age is left as it was.
    if (n == 0 || (value[0] == '"'))
        return false;
    long seconds = DeltaSeconds(value, n);
    if (seconds < 0)
        return false;
    *age = seconds;
    return true;
}

std::string ReadEntityTag(const char* value)
{
    if (!value)
        return std::string();
    while (Blank(*value))
        value++;
    size_t n = std::strlen(value);
    while (n > 0 && Blank(value[n - 1]))
        n--;
    // The tag is kept as sent, quotes and any W/ prefix included. A blank or control character
    // inside it discards the whole tag, so the result is either usable in one piece or empty.
    std::string tag(value, n);
    for (char c : tag) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F)
            return std::string();
    }
    return tag;
}

void SetAge(CachePolicy* policy, time_t date, time_t requested, time_t received, long ageHeader)
{
    // RFC 9111 4.2.3.
    long long apparent = 0;
    if (!Difference(received, date, &apparent))
        apparent = date > received ? 0 : kMaxDelta;
    if (apparent < 0)
        apparent = 0;
    long long delay = 0;
    if (!Difference(received, requested, &delay) || delay < 0)
        delay = 0;
    // The server's Age was true when it answered, so the whole round trip is added to it. With
    // date 100, requested 108, received 110 and Age 5, apparent is 10 and corrected is 5 + 2 = 7;
    // the larger, 10, becomes the initial age.
    long long corrected = (ageHeader > 0 ? ageHeader : 0) + Clamp(delay);
    policy->received = received;
    policy->initialAge = Clamp(apparent > corrected ? apparent : corrected);
}

long FreshnessLifetime(time_t date, time_t expires, const CachePolicy& policy)
{
    // max-age takes precedence over Expires. -1 means that neither is given, which sends IsFresh
    // to the heuristic; an Expires before the date gives 0, already stale.
    if (policy.maxAge >= 0)
        return policy.maxAge;
    if (expires == 0)
        return -1;
    long long lifetime;
    if (!Difference(expires, date, &lifetime) || lifetime < 0)
        return 0;
    return Clamp(lifetime);
}

long CurrentAge(time_t date, const CachePolicy& policy, time_t now)
{
    // Without a recorded arrival time, the answer's own date stands in for it.
    const time_t received = policy.received ? policy.received : date;
    long long resident;
    if (!Difference(now, received, &resident))
        return kMaxDelta;
    // A clock set back since the arrival counts as no time passed, rather than making the answer
    // younger than it arrived.
    if (resident < 0)
        resident = 0;
    return Clamp((long long)policy.initialAge + resident);
}

bool HeuristicFresh(time_t date, time_t expires, time_t lastModified, time_t now)
{
    // Dates come from servers and from the log: a difference that does not
    // fit counts as infinitely old (or as no time since the last change).
    long age, sinceChange;
    if (__builtin_sub_overflow(long(now), long(date), &age))
        return false;
    if (__builtin_sub_overflow(long(date), long(lastModified), &sinceChange))
        sinceChange = LONG_MIN;
    // Past an hour, an answer stays fresh only while it is no older than the document was
    // unchanged when sent. Sent 100000 seconds after its last change, it passes at age 50000 and
    // fails at 150000. A lastModified of 0 makes sinceChange the date itself, so the limit of
    // 432000 seconds below usually decides.
    if (!(age <= 3600 || age <= sinceChange))
        return false;
    if (age <= 9)
        return true;
    return (expires <= 0 || expires >= now) && age <= 432000;
}

bool IsFresh(time_t date, time_t expires, time_t lastModified, const CachePolicy& policy, time_t now)
{
    if (policy.noCache || policy.noStore)
        return false;
    long lifetime = FreshnessLifetime(date, expires, policy);
    if (lifetime < 0)
        return HeuristicFresh(date, expires, lastModified, now);
    // Strictly greater: with max-age=60 the answer is fresh at age 59 and stale at 60.
    return lifetime > CurrentAge(date, policy, now);
}

bool IsFresh(const ResourceInfo& r, time_t now)
{
    return IsFresh(r.date, r.expires, r.lastModified, r.policy, now);
}

void RefreshFrom(ResourceInfo* stored, const ResourceInfo& notModified)
{
    const CachePolicy& fresh = notModified.policy;
    // The date and age always come from the new answer, since its arrival restarts the clock; the
    // fields below change only when it carries them.
    stored->date = notModified.date;
    stored->policy.received = fresh.received;
    stored->policy.initialAge = fresh.initialAge;
    if (notModified.expires != 0)
        stored->expires = notModified.expires;
    if (notModified.lastModified != 0)
        stored->lastModified = notModified.lastModified;
    if (!fresh.etag.empty())
        stored->policy.etag = fresh.etag;
    // Cache-Control is replaced as a whole, not merged: a stored no-cache goes away when the new
    // answer says only max-age=60.
    if (fresh.hasCacheControl) {
        stored->policy.hasCacheControl = true;
        stored->policy.maxAge = fresh.maxAge;
        stored->policy.noCache = fresh.noCache;
        stored->policy.noStore = fresh.noStore;
        stored->policy.mustRevalidate = fresh.mustRevalidate;
    }
}

std::string PolicyWord(const CachePolicy& policy, time_t expires, bool withTag)
{
    std::string word;
    // A policy with nothing to record gives an empty word. An Expires time is not written itself,
    // but it keeps the word from being empty, because CurrentAge needs the arrival time and
    // initial age to measure against it.
    if (policy.maxAge < 0 && expires == 0 && !policy.noCache && !policy.mustRevalidate && policy.etag.empty())
        return word;
    auto add = [&word](const std::string& item) {
        if (!word.empty())
            word += ',';
        word += item;
    };
    if (policy.received)
        add("received=" + std::to_string(long(policy.received)));
    if (policy.initialAge)
        add("age=" + std::to_string(policy.initialAge));
    if (policy.maxAge >= 0)
        add("max-age=" + std::to_string(policy.maxAge));
    if (policy.noCache)
        add("no-cache");
    if (policy.mustRevalidate)
        add("must-revalidate");
    // The tag must come last: it may contain commas, and ReadPolicyWord takes everything after
    // "etag=" as the tag.
    if (withTag && !policy.etag.empty())
        add("etag=" + policy.etag);
    return word;
}

void ReadPolicyWord(const std::string& word, CachePolicy* policy)
{
    auto number = [](const std::string& text, long* out) {
        // Text with trailing characters or a number out of range is refused, and the field keeps
        // the value it had. 19 characters are enough for the largest 64-bit long.
        if (text.empty() || text.size() > 19)
            return false;
        char* end = nullptr;
        errno = 0;
        long v = std::strtol(text.c_str(), &end, 10);
        if (errno != 0 || *end != '\0')
            return false;
        *out = v;
        return true;
    };
    for (size_t at = 0; at < word.size();) {
        // Tested before looking for a comma, so a tag such as "a,b" is read whole.
        if (word.compare(at, 5, "etag=") == 0) {
            policy->etag = ReadEntityTag(word.substr(at + 5).c_str());
            break;
        }
        size_t end = word.find(',', at);
        if (end == std::string::npos)
            end = word.size();
        std::string item = word.substr(at, end - at);
        // After the last item this passes the end of the word, which ends the loop. Items with an
        // unknown name are skipped.
        at = end + 1;
        size_t equals = item.find('=');
        std::string name = item.substr(0, equals);
        std::string text = equals == std::string::npos ? std::string() : item.substr(equals + 1);
        long v;
        if (name == "received" && number(text, &v))
            policy->received = time_t(v);
        else if (name == "age" && number(text, &v) && v >= 0)
            policy->initialAge = Clamp(v);
        else if (name == "max-age" && number(text, &v) && v >= 0)
            policy->maxAge = Clamp(v);
        else if (item == "no-cache")
            policy->noCache = true;
        else if (item == "must-revalidate")
            policy->mustRevalidate = true;
    }
}
