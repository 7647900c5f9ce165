#include "Engine/Loading/GetterReason.h"

namespace {
thread_local std::string lastReason;
thread_local GetterFailure lastKind = GetterFailure::Failed;
}

void SetGetterReason(const char* reason, GetterFailure kind)
{
    lastReason = reason ? reason : "";
    lastKind = kind;
}

std::string TakeGetterReason(GetterFailure* kind)
{
    if (kind)
        *kind = lastKind;
    lastKind = GetterFailure::Failed;
    std::string reason;
    reason.swap(lastReason);
    return reason;
}
