/*
 * Keeps one failure reason per thread, so no lock is needed; an empty string means none.
 */
#include "Engine/Loading/GetterReason.h"

namespace {
thread_local std::string lastReason;
}

void SetGetterReason(const char* reason) { lastReason = reason ? reason : ""; }

bool HasGetterReason() { return !lastReason.empty(); }

std::string TakeGetterReason()
{
    std::string reason;
    reason.swap(lastReason);
    return reason;
}
