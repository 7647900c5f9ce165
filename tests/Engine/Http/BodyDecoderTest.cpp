// The body decoder on its own: each coding fed whole and a byte at a time,
// codings in a row, gzip members one after another, broken and truncated
// data, and a sink that stops a bomb.
#include "Engine/Http/BodyDecoder.h"
#include "tests/Support/TestCompress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Coding = BodyDecoder::Coding;
using Result = BodyDecoder::Result;

struct Decoded {
    Result result = Result::kOk;
    bool finished = false;
    std::string bytes;
    std::string error;
};

// Feeds body in pieces of piece bytes (0: whole) into a decoder of codings.
Decoded Decode(const std::vector<Coding>& codings, const std::string& body, size_t piece = 0, size_t cap = 1 << 30)
{
    BodyDecoder decoder(codings);
    Decoded d;
    auto sink = [&](const char* bytes, size_t n) {
        if (d.bytes.size() + n > cap) {
            d.bytes.append(bytes, cap - d.bytes.size());
            return false;
        }
        d.bytes.append(bytes, n);
        return true;
    };
    size_t step = piece ? piece : body.size();
    for (size_t at = 0; at < body.size() && d.result == Result::kOk; at += step)
        d.result = decoder.Feed(body.data() + at, std::min(step, body.size() - at), sink);
    d.finished = decoder.Finished();
    d.error = decoder.Error();
    return d;
}

std::string Text()
{
    std::string text;
    for (int i = 0; i < 2000; i++)
        text += "line " + std::to_string(i) + " of a page that compresses well\n";
    return text;
}

}   // namespace

TEST(BodyDecoderTest, EachCodingWholeAndByteByByte)
{
    const std::string text = Text();
    const struct {
        const char* name;
        std::vector<Coding> codings;
        std::string body;
    } kCases[] = {
        {"gzip", {Coding::kGzip}, Compress(text, TestCoding::Gzip)},
        {"deflate as zlib", {Coding::kDeflate}, Compress(text, TestCoding::Zlib)},
        {"deflate bare", {Coding::kDeflate}, Compress(text, TestCoding::RawDeflate)},
        {"gzip then deflate", {Coding::kGzip, Coding::kDeflate},
            Compress(Compress(text, TestCoding::Gzip), TestCoding::Zlib)},
        {"two gzip members", {Coding::kGzip},
            Compress(text.substr(0, 1000), TestCoding::Gzip) + Compress(text.substr(1000), TestCoding::Gzip)},
        {"bytes after the end", {Coding::kDeflate}, Compress(text, TestCoding::Zlib) + "trailing"},
    };
    for (const auto& c : kCases) {
        for (size_t piece : {size_t(0), size_t(1), size_t(7)}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            Decoded d = Decode(c.codings, c.body, piece);
            EXPECT_EQ(d.result, Result::kOk) << d.error;
            EXPECT_TRUE(d.finished);
            EXPECT_EQ(d.bytes, text);
        }
    }
}

TEST(BodyDecoderTest, BrokenAndShortData)
{
    const std::string text = Text();
    std::string gzip = Compress(text, TestCoding::Gzip);
    std::string corrupt = gzip;
    for (size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 16; i++)
        corrupt[i] = char(0xFF);
    const struct {
        const char* name;
        Coding coding;
        std::string body;
        Result result;
        const char* error;   // a part of the reason, or null when none
    } kCases[] = {
        {"cut short", Coding::kGzip, gzip.substr(0, gzip.size() / 2), Result::kOk, nullptr},
        {"corrupt in the middle", Coding::kGzip, corrupt, Result::kBroken, "its gzip data is broken ("},
        {"not gzip at all", Coding::kGzip, "<html>plain</html>", Result::kBroken, "incorrect header check"},
        {"one byte of deflate", Coding::kDeflate, "x", Result::kOk, nullptr},
        {"deflate of junk", Coding::kDeflate, std::string(64, '\xFF'), Result::kBroken, "its deflate data is broken"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Decoded d = Decode({c.coding}, c.body, 5);
        EXPECT_EQ(d.result, c.result);
        EXPECT_FALSE(d.finished);
        // Data corrupt in the middle may decode to other bytes before zlib
        // notices; what is cut short is the start of the text.
        if (c.result == Result::kOk) {
            EXPECT_EQ(text.compare(0, d.bytes.size(), d.bytes), 0);
        }
        if (c.error) {
            EXPECT_NE(d.error.find(c.error), std::string::npos) << d.error;
        } else {
            EXPECT_EQ(d.error, "");
        }
    }
    // After a break nothing more is decoded.
    BodyDecoder decoder({Coding::kGzip});
    auto sink = [](const char*, size_t) { return true; };
    EXPECT_EQ(decoder.Feed("junk", 4, sink), Result::kBroken);
    EXPECT_EQ(decoder.Feed(gzip.data(), gzip.size(), sink), Result::kBroken);
}

TEST(BodyDecoderTest, TheSinkStopsABomb)
{
    // 64 MiB of zeros in about 64 KiB; twice over, in about 200 bytes.
    std::string zeros(64 << 20, '\0');
    std::string bomb = Compress(zeros, TestCoding::Gzip);
    ASSERT_LT(bomb.size(), 100u * 1024);
    std::string twice = Compress(bomb, TestCoding::Gzip);
    for (const auto& body : {bomb, twice}) {
        Decoded d = Decode(body.size() == bomb.size() ? std::vector<Coding>{Coding::kGzip}
                                                      : std::vector<Coding>{Coding::kGzip, Coding::kGzip},
            body, 1536, 1 << 20);
        EXPECT_EQ(d.result, Result::kStopped);
        EXPECT_EQ(d.bytes.size(), size_t(1 << 20));
        EXPECT_FALSE(d.finished);
    }
}
