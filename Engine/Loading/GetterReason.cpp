#include "Engine/Loading/GetterReason.h"

namespace {
thread_local std::string lastReason;
}

void SetGetterReason(const char* reason) { lastReason = reason ? reason : ""; }

std::string TakeGetterReason()
{
    std::string reason;
    reason.swap(lastReason);
    return reason;
}
