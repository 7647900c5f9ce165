// Freshness by RFC 9111: what Cache-Control, Age and ETag values are read
// as, when an answer with a lifetime of its own stops being fresh, what a
// 304 changes, and the policy's word in the cache log.
#include "Engine/Loading/Freshness.h"
#include "Engine/Loading/Resource.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// 2 to the power of 31, the ceiling for seconds in a header: larger numbers are read as this one
// and not refused.
constexpr long kMaxDelta = 2147483648L;

}   // namespace

TEST(FreshnessTest, CacheControlAgeAndEntityTagValues)
{
    const struct {
        const char* value;
        // -1 when no max-age was given, which differs from 0: a max-age that cannot be read gives
        // 0, so the answer is stale at once and does not fall back to another rule.
        long maxAge;
        bool noCache, noStore, mustRevalidate;
    } kControls[] = {
        {"max-age=60", 60, false, false, false},
        {"private, MAX-AGE=\"60\"", 60, false, false, false},
        {"max-age=60, max-age=10", 60, false, false, false},   // the first counts
        {"max-age=abc", 0, false, false, false},               // no number: stale
        {"max-age", 0, false, false, false},
        {"max-age=99999999999999999999", kMaxDelta, false, false, false},
        {"no-cache, no-store", -1, true, true, false},
        {"no-cache=\"Set-Cookie, max-age=5\", must-revalidate", -1, true, false, true},   // a quoted comma
        {"s-maxage=100, public, immutable", -1, false, false, false},   // for shared caches, or no effect
        {"x=\"max-age=5\"", -1, false, false, false},
        {"", -1, false, false, false},
    };
    for (const auto& c : kControls) {
        SCOPED_TRACE(c.value);
        // A new policy for each case, so that what one value sets cannot show up in the next.
        CachePolicy p;
        ReadCacheControl(c.value, &p);
        // Holds for the empty value too: the flag tells that the header was there, not that it
        // said anything.
        EXPECT_TRUE(p.hasCacheControl);
        EXPECT_EQ(p.maxAge, c.maxAge);
        EXPECT_EQ(p.noCache, c.noCache);
        EXPECT_EQ(p.noStore, c.noStore);
        EXPECT_EQ(p.mustRevalidate, c.mustRevalidate);
    }

    const struct {
        const char* value;
        bool ok;
        long age;
    } kAges[] = {
        {"120", true, 120}, {" 7 ", true, 7}, {"0", true, 0}, {"99999999999999", true, kMaxDelta},
        {"-1", false, 0}, {"1e3", false, 0}, {"\"5\"", false, 0}, {"", false, 0},
    };
    for (const auto& c : kAges) {
        SCOPED_TRACE(c.value);
        // A value ReadAge cannot produce, which shows that a refused header leaves the caller's
        // variable untouched. Only digits with blanks around them are read, so "-1", "1e3" and a
        // quoted number are refused.
        long age = -5;
        EXPECT_EQ(ReadAge(c.value, &age), c.ok);
        EXPECT_EQ(age, c.ok ? c.age : -5);
    }

    // A tag goes back to the server as it came, so it may hold no byte
    // that would end or split a header line.
    EXPECT_EQ(ReadEntityTag(" W/\"x,1\" "), "W/\"x,1\"");
    // Blanks around a tag are dropped, but one inside makes the whole tag unusable. It is then
    // read as none, not repaired.
    EXPECT_EQ(ReadEntityTag("\"a b\""), "");
    EXPECT_EQ(ReadEntityTag("\"a\rX: 1\""), "");
    EXPECT_EQ(ReadEntityTag(""), "");
}

// An answer is fresh while its age is below its lifetime; equal is already stale. With max-age=60,
// an Age of 50 and 10 seconds in the cache make 60, stale, while an Age of 40 makes 50, fresh.
TEST(FreshnessTest, AnswersWithALifetimeOfTheirOwn)
{
    // A fixed time, so the results do not depend on the clock.
    const time_t now = 1700000000;
    // The answer was received resident seconds before now, dated behind
    // seconds before that (a server clock behind ours), with its headers.
    const struct {
        const char* name;
        long resident;
        long behind;
        long expiresAfterDate;   // 0: no Expires; 1: one that could not be read
        const char* cacheControl;   // null: none
        long ageHeader;             // -1: none
        bool fresh;
    } kCases[] = {
        {"max-age, younger", 59, 0, 0, "max-age=60", -1, true},
        {"max-age, as old", 60, 0, 0, "max-age=60", -1, false},
        {"max-age=0", 0, 0, 0, "max-age=0", -1, false},
        {"an Age from a cache on the way counts", 10, 0, 0, "max-age=60", 50, false},
        {"an Age below the lifetime", 10, 0, 0, "max-age=60", 40, true},
        {"max-age wins over Expires", 100, 0, 3600, "max-age=60", -1, false},
        {"max-age wins over an old Expires", 100, 0, -3600, "max-age=600", -1, true},
        {"Expires, before it", 3599, 0, 3600, nullptr, -1, true},
        {"Expires, at it", 3600, 0, 3600, nullptr, -1, false},
        {"Expires before Date", 0, 0, -10, nullptr, -1, false},
        {"Expires that could not be read", 0, 0, 1, nullptr, -1, false},
        {"Expires ten days ahead, six days old", 6 * 86400, 0, 10 * 86400, nullptr, -1, true},
        {"no-cache", 0, 0, 0, "max-age=3600, no-cache", -1, false},
        {"no-store", 0, 0, 0, "max-age=3600, no-store", -1, false},
        {"must-revalidate while fresh", 10, 0, 0, "max-age=60, must-revalidate", -1, true},
        {"a server clock a day behind", 0, 86400, 0, "max-age=3600", -1, false},
        {"a server clock ahead", 30, -600, 0, "max-age=60", -1, true},
        {"no lifetime: the cache's own rule", 7200, 0, 0, "private", -1, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ResourceInfo r;
        const time_t received = now - c.resident;
        // A negative behind puts Date after the arrival. In the case 600 seconds ahead that must
        // count as age 0 and not as a negative age; 30 seconds later the age is 30, below 60. A
        // day behind gives an age of 86400, past the lifetime of 3600.
        r.date = received - c.behind;
        // 0 and 1 are passed on as they are, since they are marks and not times. Other values
        // count from Date, not from the arrival, so -10 is an Expires already past when the answer
        // was made.
        r.expires = c.expiresAfterDate == 0 ? 0 : c.expiresAfterDate == 1 ? 1 : r.date + c.expiresAfterDate;
        // Without the header the reader is not called at all, since even an empty value would set
        // hasCacheControl.
        if (c.cacheControl)
            ReadCacheControl(c.cacheControl, &r.policy);
        SetAge(&r.policy, r.date, received, received, c.ageHeader);
        EXPECT_EQ(IsFresh(r, now), c.fresh) << "age " << CurrentAge(r.date, r.policy, now) << ", lifetime "
                                            << FreshnessLifetime(r.date, r.expires, r.policy);
    }

    // Dates that do not fit never overflow: infinitely old.
    ResourceInfo odd;
    // Both now - date and expires - date would overflow a long here, which is undefined for signed
    // numbers, so the differences need a check before they are taken.
    odd.date = time_t(LONG_MIN);
    odd.expires = time_t(LONG_MAX);
    EXPECT_FALSE(IsFresh(odd, now));
    // The same for the time since the arrival: even the longest max-age must not make this one
    // fresh.
    odd.policy.received = time_t(LONG_MIN);
    odd.policy.maxAge = kMaxDelta;
    EXPECT_FALSE(IsFresh(odd, now));
}

TEST(FreshnessTest, A304RefreshesWhatItCarries)
{
    ResourceInfo stored;
    stored.date = 1000;
    stored.expires = 5000;
    stored.lastModified = 500;
    ReadCacheControl("max-age=60, must-revalidate", &stored.policy);
    stored.policy.etag = "\"v1\"";
    SetAge(&stored.policy, 1000, 1000, 1000, -1);

    // Only its Date: the rest stays.
    ResourceInfo bare;
    bare.date = 9000;
    // The Date is one second before the arrival, but the Age header says 3, and the larger of the
    // two becomes the initial age.
    SetAge(&bare.policy, 9000, 9001, 9001, 3);
    RefreshFrom(&stored, bare);
    // Date, arrival and initial age have to move together, since the current age is worked out
    // from them. With the old arrival of 1000 the entry would be some 8000 seconds old at once;
    // now its age is 3 of 60.
    EXPECT_EQ(stored.date, 9000);
    EXPECT_EQ(stored.policy.received, 9001);
    EXPECT_EQ(stored.policy.initialAge, 3);
    // Expires is now earlier than the new Date, which changes nothing while max-age is there to
    // win over it.
    EXPECT_EQ(stored.expires, 5000);
    EXPECT_EQ(stored.lastModified, 500);
    EXPECT_EQ(stored.policy.etag, "\"v1\"");
    EXPECT_EQ(stored.policy.maxAge, 60);
    EXPECT_TRUE(stored.policy.mustRevalidate);

    // New validators and directives replace the old.
    ResourceInfo full;
    full.date = 9500;
    full.expires = 20000;
    full.lastModified = 9400;
    full.policy.etag = "\"v2\"";
    ReadCacheControl("no-cache", &full.policy);
    // Directives are replaced as a set, not merged: the new header says only no-cache, so the old
    // max-age goes back to -1 and must-revalidate is cleared.
    RefreshFrom(&stored, full);
    EXPECT_EQ(stored.expires, 20000);
    EXPECT_EQ(stored.lastModified, 9400);
    EXPECT_EQ(stored.policy.etag, "\"v2\"");
    EXPECT_EQ(stored.policy.maxAge, -1);
    EXPECT_TRUE(stored.policy.noCache);
    EXPECT_FALSE(stored.policy.mustRevalidate);
}

TEST(FreshnessTest, ThePolicyWordOfTheLog)
{
    CachePolicy p;
    p.received = 1700000000;
    EXPECT_EQ(PolicyWord(p, 0, true), "") << "nothing beyond the log's own fields, no word";
    // The second argument is the Expires time. Without it, and with no age, directive or tag, an
    // arrival time alone is not worth a word.
    EXPECT_EQ(PolicyWord(p, 1700003600, true), "received=1700000000") << "an Expires makes the arrival count";
    p.initialAge = 12;
    p.maxAge = 60;
    p.noCache = true;
    p.mustRevalidate = true;
    p.etag = "W/\"a,b=c\"";
    const std::string word = PolicyWord(p, 0, true);
    // The tag comes last because it may hold commas and equals signs itself, as this one does, and
    // could otherwise not be told from the items after it.
    EXPECT_EQ(word, "received=1700000000,age=12,max-age=60,no-cache,must-revalidate,etag=W/\"a,b=c\"");
    // The last argument decides only about the tag; everything before it stays the same.
    EXPECT_EQ(PolicyWord(p, 0, false), "received=1700000000,age=12,max-age=60,no-cache,must-revalidate");

    CachePolicy back;
    // Reading the word back must give the same policy, with the tag whole in spite of the comma in
    // it.
    ReadPolicyWord(word, &back);
    EXPECT_EQ(back.received, p.received);
    EXPECT_EQ(back.initialAge, 12);
    EXPECT_EQ(back.maxAge, 60);
    EXPECT_TRUE(back.noCache);
    EXPECT_TRUE(back.mustRevalidate);
    EXPECT_EQ(back.etag, p.etag);

    // Items it does not know, or cannot read, are skipped.
    CachePolicy later;
    // An item that cannot be read does not use up its name: max-age=x is passed over and the later
    // max-age=7 counts. In the Cache-Control header the first one counts, even if unreadable. The
    // arrival with too many digits is dropped, not cut to a ceiling as a header's Age is.
    ReadPolicyWord("vary=accept,max-age=x,age=-4,received=99999999999999999999999,max-age=7,stale-if-error", &later);
    EXPECT_EQ(later.maxAge, 7);
    EXPECT_EQ(later.initialAge, 0);
    EXPECT_EQ(later.received, 0);
    EXPECT_EQ(later.etag, "");
}
