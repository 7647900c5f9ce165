// The body decoder: the first byte picks the codings (gzip, deflate, or
// both in either order), the second the size of the pieces the rest
// arrives in; the decoded bytes go to a sink that stops at 4 MiB, as the
// body cap stops a bomb.
#include "Engine/Http/BodyDecoder.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    using Coding = BodyDecoder::Coding;
    static const std::vector<Coding> kCodings[] = {
        {Coding::kGzip}, {Coding::kDeflate}, {Coding::kGzip, Coding::kDeflate}, {Coding::kDeflate, Coding::kGzip},
    };
    BodyDecoder decoder(kCodings[data[0] % 4]);
    const size_t piece = size_t(data[1]) + 1;
    constexpr size_t kCap = 4 << 20;
    size_t kept = 0;
    unsigned sum = 0;
    auto sink = [&](const char* bytes, size_t n) {
        if (n == 0 || kept + n > kCap)
            return false;
        // Every byte handed over is read, so a bad pointer or length shows.
        for (size_t i = 0; i < n; i++)
            sum += static_cast<unsigned char>(bytes[i]);
        kept += n;
        return true;
    };
    for (size_t at = 2; at < size; at += piece) {
        size_t n = size - at < piece ? size - at : piece;
        if (decoder.Feed(reinterpret_cast<const char*>(data + at), n, sink) != BodyDecoder::Result::kOk)
            break;
    }
    // Finished only with something decoded or an empty body.
    if (decoder.Finished() && !decoder.Error().empty())
        std::abort();
    return int(sum & 0);
}
