/*
 * Defines the mask TraceOn tests; the bit Events::Add uses starts clear.
 */
#include "Engine/Base/Trace.h"

std::atomic<uint32_t> enableTrace{0x02410000};
