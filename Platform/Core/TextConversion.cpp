#include "Platform/Core/TextConversion.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

const char* const kEncodingNames[] = {
    "ISO-8859-1",    // B_ISO1_CONVERSION
    "ISO-8859-2",
    "ISO-8859-3",
    "ISO-8859-4",
    "ISO-8859-5",
    "ISO-8859-6",
    "ISO-8859-7",
    "ISO-8859-8",
    "ISO-8859-9",
    "ISO-8859-10",   // B_ISO10_CONVERSION
    "MACINTOSH",
    "CP932",         // Shift-JIS as pages use it: 0x5C is the backslash
    "EUC-JP",
    "ISO-2022-JP",
    "CP1252",
    "UCS-2BE",
    "KOI8-R",
    "CP1251",
    "CP866",
    "UTF-8",         // B_UTF8_CONVERSION
    "UTF-16LE",
    "UTF-16BE",
    "CP1250",
    "CP1253",
    "CP1254",
    "CP1255",
    "CP1256",
    "CP1257",
    "CP1258",
    "CP874",
    "ISO-8859-13",
    "ISO-8859-15",
    "ISO-8859-16",
    "KOI8-U",
    "GB18030",       // also reads GB2312 and GBK
    "BIG5-HKSCS",
    "CP949",         // EUC-KR and its extension
};
constexpr uint32 kEncodingCount = sizeof kEncodingNames / sizeof kEncodingNames[0];

const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

// One set of conversion descriptors per thread: iconv descriptors carry
// state and must not be shared, and opening one per call is costly.
struct DescriptorCache {
    iconv_t descriptors[kEncodingCount];
    DescriptorCache()
    {
        for (iconv_t& cd : descriptors)
            cd = kNoDescriptor;
    }
    ~DescriptorCache()
    {
        for (iconv_t cd : descriptors) {
            if (cd != kNoDescriptor)
                iconv_close(cd);
        }
    }
    iconv_t Get(uint32 encoding)
    {
        iconv_t& cd = descriptors[encoding];
        if (cd == kNoDescriptor)
            cd = iconv_open("UTF-8", kEncodingNames[encoding]);
        return cd;
    }
};

thread_local DescriptorCache descriptorCache;

// Shift states of ISO-2022-JP kept in *state between calls: the escape
// sequence that selected the current character set.
enum JisState : int32 { kJisAscii = 0, kJisKanji = 1, kJisRoman = 2, kJisOldKanji = 3 };

const char* JisEscape(int32 state)
{
    switch (state) {
    case kJisKanji: return "\x1B$B";
    case kJisRoman: return "\x1B(J";
    case kJisOldKanji: return "\x1B$@";
    default: return nullptr;
    }
}

// The shift state after bytes, starting from state.
int32 JisStateAfter(const char* bytes, size_t length, int32 state)
{
    for (size_t i = 0; i + 2 < length; ++i) {
        if (bytes[i] != '\x1B')
            continue;
        char a = bytes[i + 1], b = bytes[i + 2];
        if (a == '$' && b == 'B')
            state = kJisKanji;
        else if (a == '$' && b == '@')
            state = kJisOldKanji;
        else if (a == '(' && b == 'B')
            state = kJisAscii;
        else if (a == '(' && b == 'J')
            state = kJisRoman;
    }
    return state;
}

}   // namespace

status_t convert_to_utf8(uint32 sourceEncoding, const char* source, int32* sourceLength, char* dest,
    int32* destLength, int32* state, char substitute)
{
    if (source == nullptr || sourceLength == nullptr || dest == nullptr || destLength == nullptr
        || state == nullptr || *sourceLength < 0 || *destLength < 0)
        return B_BAD_VALUE;
    if (sourceEncoding >= kEncodingCount)
        return B_ERROR;
    iconv_t cd = descriptorCache.Get(sourceEncoding);
    if (cd == kNoDescriptor) {
        *sourceLength = 0;
        *destLength = 0;
        return B_ERROR;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);   // start from the initial state

    char* out = dest;
    size_t outLeft = size_t(*destLength);
    bool jis = sourceEncoding == B_JIS_CONVERSION;
    if (jis) {
        // Restore the character set of the previous call by feeding its
        // escape sequence first; it produces no output.
        if (const char* escape = JisEscape(*state)) {
            char* in = const_cast<char*>(escape);
            size_t inLeft = strlen(escape);
            iconv(cd, &in, &inLeft, &out, &outLeft);
        }
    }
    // Bytes skipped for having no UTF-8 form: one, or a code unit of UTF-16.
    bool twoByteUnits = sourceEncoding == B_UNICODE_CONVERSION || sourceEncoding == B_UTF16LE_CONVERSION
        || sourceEncoding == B_UTF16BE_CONVERSION;
    size_t skip = twoByteUnits ? 2 : 1;

    char* in = const_cast<char*>(source);
    size_t inLeft = size_t(*sourceLength);
    while (inLeft > 0) {
        size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
        if (result != size_t(-1))
            break;   // all converted
        if (errno == EILSEQ) {
            if (outLeft == 0 || inLeft < skip)
                break;
            *out++ = substitute;
            --outLeft;
            in += skip;
            inLeft -= skip;
            continue;
        }
        // EINVAL: the source ends inside a character; E2BIG: dest is full.
        break;
    }
    size_t consumed = size_t(in - source);
    if (jis)
        *state = JisStateAfter(source, consumed, *state);
    *sourceLength = int32(consumed);
    *destLength = int32(out - dest);
    return B_OK;
}
