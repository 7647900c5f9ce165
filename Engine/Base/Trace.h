#pragma once

// The process-wide trace mask and the diagnostics helpers. Every diagnostic
// line goes through DiagOut (standard output) or DiagErr (standard error),
// which escape terminal control bytes (see Platform/Core/Diag.h, where the
// layers below the engine find them too).

#include "Platform/Core/Diag.h"

#include <atomic>
#include <cstdint>

// Initial value 0x02410000 (bits 16, 22 and 25).
extern std::atomic<uint32_t> enableTrace;

inline bool TraceOn(uint32_t bits)
{
    return (enableTrace.load(std::memory_order_relaxed) & bits) != 0;
}
