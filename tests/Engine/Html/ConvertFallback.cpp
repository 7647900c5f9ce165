// FIXME: remove once the platform's text conversion is linked in. A weak
// Latin-1 conversion so the reader tests link meanwhile.
#include "Platform/Core/TextConversion.h"

__attribute__((weak)) status_t convert_to_utf8(uint32, const char* source, int32* sourceLength, char* dest,
    int32* destLength, int32*, char)
{
    if (source == nullptr || sourceLength == nullptr || dest == nullptr || destLength == nullptr)
        return B_BAD_VALUE;
    int32 in = 0, out = 0;
    while (in < *sourceLength) {
        unsigned char c = static_cast<unsigned char>(source[in]);
        int need = c < 0x80 ? 1 : 2;
        if (out + need > *destLength)
            break;
        if (need == 1) {
            dest[out++] = static_cast<char>(c);
        } else {
            dest[out++] = static_cast<char>(0xC0 | (c >> 6));
            dest[out++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        in++;
    }
    *sourceLength = in;
    *destLength = out;
    return B_OK;
}
