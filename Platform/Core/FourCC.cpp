/*
 * Copies the four bytes of a code in memory order.
 */
#include "Platform/Core/SupportDefs.h"

#include <cstring>

void FourCCMemoryOrder(uint32 code, char out[5])
{
    std::memcpy(out, &code, 4);
    out[4] = '\0';
}
