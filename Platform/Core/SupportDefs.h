#pragma once

// Basic types, status codes and type codes shared by the stand-in kits.

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;
typedef int32 status_t;
typedef uint32 type_code;
typedef int64 bigtime_t;   // microseconds
typedef int32 thread_id;

// Four-character codes, written in source as FourCC("EURL") (GCC warns on
// multi-character literals). The first character is the most significant byte.
constexpr uint32 FourCC(const char (&s)[5])
{
    return (uint32(uint8(s[0])) << 24) | (uint32(uint8(s[1])) << 16) | (uint32(uint8(s[2])) << 8)
        | uint32(uint8(s[3]));
}

// Writes the four bytes of a code as they lie in memory on this
// (little-endian) machine, as "%4s" of the code's address prints them:
// 'FORM' gives "MROF". out must hold 5 bytes.
void FourCCMemoryOrder(uint32 code, char out[5]);

enum : status_t {
    B_OK = 0,
    B_ERROR = -1,
    B_NO_MEMORY = -2147483646,
    B_BAD_VALUE = -2147483643,
    B_TIMED_OUT = -2147483639,
    B_WOULD_BLOCK = -2147483637,
    B_BAD_INDEX = -2147483627,
    B_BAD_TYPE = -2147483626,
    B_MISMATCHED_VALUES = -2147483625,
    B_NAME_NOT_FOUND = -2147483624,
    B_BAD_DATA = -2147483622,
    B_NO_INIT = -2147483621,
    B_ENTRY_NOT_FOUND = -2147459069,
    B_FILE_ERROR = -2147454966,
    B_BAD_PORT_ID = -2147479551,
};

enum : type_code {
    B_ANY_TYPE = 0x414E5954,       // 'ANYT'
    B_BOOL_TYPE = 0x424F4F4C,      // 'BOOL'
    B_DOUBLE_TYPE = 0x44424C45,    // 'DBLE'
    B_FLOAT_TYPE = 0x464C4F54,     // 'FLOT'
    B_INT8_TYPE = 0x42595445,      // 'BYTE'
    B_INT16_TYPE = 0x53485254,     // 'SHRT'
    B_INT32_TYPE = 0x4C4F4E47,     // 'LONG'
    B_INT64_TYPE = 0x4C4C4E47,     // 'LLNG'
    B_MESSAGE_TYPE = 0x4D534747,   // 'MSGG'
    B_POINTER_TYPE = 0x504E5452,   // 'PNTR'
    B_POINT_TYPE = 0x42504E54,     // 'BPNT'
    B_RECT_TYPE = 0x52454354,      // 'RECT'
    B_REF_TYPE = 0x52524546,       // 'RREF'
    B_RAW_TYPE = 0x52415754,       // 'RAWT'
    B_STRING_TYPE = 0x43535452,    // 'CSTR'
    B_MIME_STRING_TYPE = 0x4D494D53, // 'MIMS'
};

// Thread priorities by name; on Linux they are recorded
// only (worker threads run at the default scheduling priority).
enum { B_LOW_PRIORITY = 5, B_NORMAL_PRIORITY = 10, B_DISPLAY_PRIORITY = 15 };
