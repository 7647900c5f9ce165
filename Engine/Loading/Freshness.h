#pragma once

// How long a stored HTTP answer may be reused without asking the server
// again, by RFC 9111: Cache-Control (max-age, no-cache, no-store,
// must-revalidate), Expires and Age give an answer its freshness lifetime
// and its age (sections 4.2.1 and 4.2.3). An answer that gives no lifetime
// is judged by the cache's own rule (HeuristicFresh): younger than an hour,
// or than the time it had gone unchanged before it was sent, and at most
// five days old.
//
// A stale answer with a validator (an entity tag, or Last-Modified) is not
// thrown away: the cache asks the server whether it still holds
// (If-None-Match, If-Modified-Since), and a 304 refreshes its dates
// (RefreshFrom).
//
// Times are seconds since the epoch; every difference that does not fit
// counts as infinitely old, so dates from a hostile server or log never
// overflow.

#include <ctime>
#include <string>

class ResourceInfo;

// What an answer said about reusing it, kept with its cache entry.
struct CachePolicy {
    bool hasCacheControl = false;   // the answer had a Cache-Control header
    long maxAge = -1;               // max-age, seconds; -1 when none
    bool noCache = false;           // reused only after the server said it holds
    bool noStore = false;           // never written to disk, never reused
    bool mustRevalidate = false;    // never shown stale, not even offline
    time_t received = 0;            // when it arrived (this clock); 0: unknown, its date stands in
    long initialAge = 0;            // its corrected initial age then (RFC 9111 4.2.3), seconds
    std::string etag;               // the entity tag as sent (W/"x" or "x"); empty when none

    // An entity tag or a last-modified time to ask the server with.
    bool CanRevalidate(time_t lastModified) const { return !etag.empty() || lastModified > 0; }
};

// Adds the directives of one Cache-Control value (several header lines add
// up). The first max-age counts; one that is no number is 0 (stale), as
// the most restrictive reading; a larger one than fits is 2^31 seconds.
void ReadCacheControl(const char* value, CachePolicy* policy);

// An Age header's value in seconds into *age: delta-seconds, any larger
// value than fits is 2^31; false (and *age unchanged) for anything else.
bool ReadAge(const char* value, long* age);

// An entity tag as a server sends it (W/"x" or "x"), cut of the white
// space around it; empty when it is none or holds a byte it may not (a
// control byte, a space), so it can go back in a request as it is.
std::string ReadEntityTag(const char* value);

// Sets received and initialAge of an answer whose request went out at
// requested and whose head arrived at received, dated date, with the Age
// header's value (-1 when none).
void SetAge(CachePolicy* policy, time_t date, time_t requested, time_t received, long ageHeader);

// The freshness lifetime (RFC 9111 4.2.1) in seconds, -1 when the answer
// gives none.
long FreshnessLifetime(time_t date, time_t expires, const CachePolicy& policy);
// The current age at now (RFC 9111 4.2.3), in seconds.
long CurrentAge(time_t date, const CachePolicy& policy, time_t now);

// The cache's rule for answers without a lifetime of their own.
bool HeuristicFresh(time_t date, time_t expires, time_t lastModified, time_t now);
// Whether a stored answer is fresh at now: never with no-cache or no-store,
// by its lifetime when it gives one, else by HeuristicFresh.
bool IsFresh(time_t date, time_t expires, time_t lastModified, const CachePolicy& policy, time_t now);
bool IsFresh(const ResourceInfo& r, time_t now);

// Updates a stored answer from the 304 that confirmed it (RFC 9111 4.3.4):
// the 304's Date, age and arrival, and whichever of Expires,
// Last-Modified, ETag and Cache-Control it carries.
void RefreshFrom(ResourceInfo* stored, const ResourceInfo& notModified);

// The policy as one word of the cache log ("received=N,age=N,max-age=N,
// no-cache,must-revalidate,etag=..."; the entity tag last, as it may hold
// commas), without the entity tag when withTag is false. Empty when the
// answer had nothing to say beyond the log's own fields (no lifetime, no
// directive, no tag): its line keeps the eight fields alone, and its date
// stands for its arrival.
std::string PolicyWord(const CachePolicy& policy, time_t expires, bool withTag);
// Reads such a word; items it does not know are skipped, so a later
// version's words still load.
void ReadPolicyWord(const std::string& word, CachePolicy* policy);
