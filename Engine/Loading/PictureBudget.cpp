/*
 * Counts what the pictures of one page bring over the network: Allow gives a download its cap,
 * Scope hands that cap to the fetching thread, and Charge books the bytes afterwards.
 */
#include "Engine/Loading/PictureBudget.h"

#include "Engine/Base/Trace.h"
#include "Engine/Loading/UrlRecord.h"

#include <algorithm>

namespace {
thread_local int64_t bodyLimit = 0;
}

void PictureBudget::Follow()
{
    // Only this counter crosses threads, and no other data is published through it, so relaxed
    // order is enough.
    uint32_t now = generation.load(std::memory_order_relaxed);
    if (now == seen)
        return;
    seen = now;
    used = 0;
    told = false;
}

int64_t PictureBudget::Allow(const char* url, int64_t limit)
{
    Follow();
    // Charge does not check the budget, so this can be negative; that counts as spent too.
    int64_t left = pageBytes - used;
    if (left > 0)
        return limit > 0 ? std::min(limit, left) : left;
    if (!told) {
        told = true;
        DiagErr("PictureBudget: %s and the page's later pictures are not fetched: its pictures have brought %lld MiB\n",
            UrlWithoutPassword(url ? url : "").c_str(), static_cast<long long>(pageBytes >> 20));
    }
    return 0;
}

void PictureBudget::Charge(int64_t bytes)
{
    Follow();
    if (bytes > 0)
        used += bytes;
}

int64_t PictureBudget::Used()
{
    Follow();
    return used;
}

PictureBudget::Scope::Scope(int64_t limit) : outer(bodyLimit) { bodyLimit = limit; }

PictureBudget::Scope::~Scope() { bodyLimit = outer; }

int64_t PictureBudget::LimitOfThisThread() { return bodyLimit; }
