#pragma once

// Conversion of text from a platform encoding constant to UTF-8 (iconv).

#include "Platform/Core/SupportDefs.h"

enum {
    B_ISO1_CONVERSION = 0,
    B_ISO2_CONVERSION = 1,
    B_ISO3_CONVERSION = 2,
    B_ISO4_CONVERSION = 3,
    B_ISO5_CONVERSION = 4,
    B_ISO6_CONVERSION = 5,
    B_ISO7_CONVERSION = 6,
    B_ISO8_CONVERSION = 7,
    B_ISO9_CONVERSION = 8,
    B_ISO10_CONVERSION = 9,
    B_MAC_ROMAN_CONVERSION = 10,
    B_SJIS_CONVERSION = 11,
    B_EUC_CONVERSION = 12,
    B_JIS_CONVERSION = 13,
    B_MS_WINDOWS_CONVERSION = 14,
    B_UNICODE_CONVERSION = 15,
    B_KOI8R_CONVERSION = 16,
    B_MS_WINDOWS_1251_CONVERSION = 17,
    B_MS_DOS_866_CONVERSION = 18,
    // Encodings that pages declare beyond the menu's.
    B_UTF8_CONVERSION = 19,
    B_UTF16LE_CONVERSION = 20,
    B_UTF16BE_CONVERSION = 21,
    B_MS_WINDOWS_1250_CONVERSION = 22,
    B_MS_WINDOWS_1253_CONVERSION = 23,
    B_MS_WINDOWS_1254_CONVERSION = 24,
    B_MS_WINDOWS_1255_CONVERSION = 25,
    B_MS_WINDOWS_1256_CONVERSION = 26,
    B_MS_WINDOWS_1257_CONVERSION = 27,
    B_MS_WINDOWS_1258_CONVERSION = 28,
    B_MS_WINDOWS_874_CONVERSION = 29,
    B_ISO13_CONVERSION = 30,
    B_ISO15_CONVERSION = 31,
    B_ISO16_CONVERSION = 32,
    B_KOI8U_CONVERSION = 33,
    B_GB18030_CONVERSION = 34,
    B_BIG5_CONVERSION = 35,
    B_EUC_KR_CONVERSION = 36,
};

// Converts *sourceLength bytes of source into UTF-8 in dest, which has room
// for *destLength bytes. On return *sourceLength is the number of source
// bytes consumed and *destLength the number of bytes written (dest is not
// NUL-terminated). Conversion stops early, without error, when dest is full
// or the source ends inside a multi-byte character. Bytes without a UTF-8
// form become substitute. *state carries the shift state of stateful
// encodings (JIS) between calls; pass 0 first. B_BAD_VALUE for null
// arguments, B_ERROR for an unknown encoding.
status_t convert_to_utf8(uint32 sourceEncoding, const char* source, int32* sourceLength, char* dest,
    int32* destLength, int32* state, char substitute = 0x1A);
