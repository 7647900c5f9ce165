// A settings file (a flattened message) read back, and flattened again.
#include "Platform/Core/Message.h"
#include "tests/fuzz/FuzzSupport.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BMessage message;
    if (message.Unflatten(reinterpret_cast<const char*>(data), ssize_t(size)) != B_OK)
        return 0;
    ssize_t flat = message.FlattenedSize();
    if (flat > 0) {
        std::vector<char> bytes(static_cast<size_t>(flat));
        message.Flatten(bytes.data(), flat);
        BMessage again;
        again.Unflatten(bytes.data(), flat);
    }
    return 0;
}
