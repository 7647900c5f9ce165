/*
 * Holds the one definition of the mask that TraceOn reads.
 */
#include "Engine/Base/Trace.h"

std::atomic<uint32_t> enableTrace{kTraceAtStart};
