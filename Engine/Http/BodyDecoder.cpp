/*
 * Undoes the content codings of a body piece by piece, with one zlib inflater per coding. Feed
 * hands bytes to FeedLayer(0), Inflate decodes them into the layer's buffer, and each filled part
 * goes to FeedLayer(i + 1) until the index passes the last layer and the sink gets it. The first
 * result other than kOk sticks in state and ends decoding.
 */
#include "Engine/Http/BodyDecoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

struct BodyDecoder::Layer {
    explicit Layer(Coding c) : coding(c) {}
    ~Layer()
    {
        // inflateEnd is due only after a successful inflateInit2.
        if (started)
            inflateEnd(&stream);
    }
    // zlib's internal state points back to its z_stream, so a layer must not be copied.
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    Coding coding;
    z_stream stream {};
    bool started = false;   // the inflater is set up
    bool ended = false;     // the end of the data was reached
    // deflate: the first two bytes, until they tell a zlib header from bare
    // deflate data.
    unsigned char head[2] = {};
    size_t headLength = 0;
    char out[16 * 1024];
};

namespace {

// RFC 1950: compression method 8 with a window of at most 32 KiB, and the
// two bytes a multiple of 31.
bool IsZlibHeader(const unsigned char* b)
{
    // For example 0x78 0x9C passes: the low four bits are 8, the high four are 7, and 0x789C =
    // 30876 = 31 * 996.
    return (b[0] & 0x0F) == 8 && (b[0] >> 4) <= 7 && ((b[0] << 8) | b[1]) % 31 == 0;
}

const char* Name(BodyDecoder::Coding c) { return c == BodyDecoder::Coding::kGzip ? "gzip" : "deflate"; }

}   // namespace

bool BodyDecoder::CodingNamed(const std::string& name, Coding* out)
{
    if (strcasecmp(name.c_str(), "gzip") == 0 || strcasecmp(name.c_str(), "x-gzip") == 0) {
        *out = Coding::kGzip;
        return true;
    }
    if (strcasecmp(name.c_str(), "deflate") == 0) {
        *out = Coding::kDeflate;
        return true;
    }
    return false;
}

BodyDecoder::BodyDecoder(std::vector<Coding> codings)
{
    // The last coding applied is undone first.
    for (auto it = codings.rbegin(); it != codings.rend(); ++it)
        layers.push_back(std::make_unique<Layer>(*it));
}

BodyDecoder::~BodyDecoder() = default;

bool BodyDecoder::Finished() const
{
    // A body cut short leaves some layer not ended, even though each Feed returned kOk. Without
    // codings this depends on state alone.
    for (const auto& l : layers)
        if (!l->ended)
            return false;
    return state == Result::kOk;
}

BodyDecoder::Result BodyDecoder::Feed(const char* bytes, size_t length, const Sink& sink)
{
    if (state != Result::kOk)
        return state;
    if (length > 0)
        state = FeedLayer(0, bytes, length, sink);
    return state;
}

BodyDecoder::Result BodyDecoder::Broken(const Layer& layer, const char* why)
{
    error = std::string("its ") + Name(layer.coding) + " data is broken (" + (why ? why : "unknown error") + ")";
    return Result::kBroken;
}

BodyDecoder::Result BodyDecoder::FeedLayer(size_t i, const char* bytes, size_t length, const Sink& sink)
{
    // Past the last layer the bytes are plain; a sink returning false stops the whole decoding.
    if (i == layers.size())
        return sink(bytes, length) ? Result::kOk : Result::kStopped;
    Layer& l = *layers[i];
    const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes);
    if (!l.started) {
        int windowBits = 15 + 16;   // gzip
        if (l.coding == Coding::kDeflate) {
            // The two bytes may arrive in separate Feed calls, so they are collected in the layer
            // and kOk is returned until both are there.
            while (l.headLength < 2 && length > 0) {
                l.head[l.headLength++] = *in++;
                length--;
            }
            if (l.headLength < 2)
                return Result::kOk;
            // 15 makes zlib expect its own header, -15 bare deflate data.
            windowBits = IsZlibHeader(l.head) ? 15 : -15;
        }
        if (inflateInit2(&l.stream, windowBits) != Z_OK)
            return Broken(l, "no memory to decode it");
        l.started = true;
        if (l.coding == Coding::kDeflate) {
            // The bytes held back for the check belong to the data and have to go in before the
            // rest.
            Result r = Inflate(i, l.head, l.headLength, sink);
            if (r != Result::kOk)
                return r;
        }
    }
    return Inflate(i, in, length, sink);
}

BodyDecoder::Result BodyDecoder::Inflate(size_t i, const unsigned char* bytes, size_t length, const Sink& sink)
{
    Layer& l = *layers[i];
    // zlib counts its input in 32 bits.
    constexpr size_t kPiece = 1 << 20;
    while (length > 0) {
        size_t piece = std::min(length, kPiece);
        l.stream.next_in = const_cast<Bytef*>(bytes);
        l.stream.avail_in = uInt(piece);
        bytes += piece;
        length -= piece;
        for (;;) {
            // ended outlives the call, so a further gzip member is also recognized when it starts
            // in a later Feed.
            if (l.ended) {
                if (l.stream.avail_in == 0)
                    break;
                // Another gzip member may follow; anything else after the
                // end of the data is ignored.
                if (l.coding == Coding::kGzip && l.stream.next_in[0] == 0x1f) {
                    if (inflateReset(&l.stream) != Z_OK)
                        return Broken(l, "cannot read its next member");
                    // Finished is false again until this member ends as well.
                    l.ended = false;
                    continue;
                }
                l.stream.avail_in = 0;
                return Result::kOk;
            }
            l.stream.next_out = reinterpret_cast<Bytef*>(l.out);
            l.stream.avail_out = uInt(sizeof l.out);
            int rc = inflate(&l.stream, Z_NO_FLUSH);
            size_t produced = sizeof l.out - l.stream.avail_out;
            if (produced > 0) {
                // The next layer uses up out before inflate overwrites it in the following round.
                Result r = FeedLayer(i + 1, l.out, produced, sink);
                if (r != Result::kOk)
                    return r;
            }
            if (rc == Z_STREAM_END) {
                l.ended = true;
                // Goes round again to look at the input left behind the end.
                continue;
            }
            if (rc == Z_OK) {
                // A full output buffer may hide more output; otherwise all
                // the input was taken.
                if (l.stream.avail_out == 0 || l.stream.avail_in > 0)
                    continue;
                break;
            }
            // Happens, for example, when the output filled out exactly and the extra round found
            // neither input nor pending output; it is no error in the data.
            if (rc == Z_BUF_ERROR)   // nothing more to do without more input
                break;
            return Broken(l, l.stream.msg ? l.stream.msg : rc == Z_NEED_DICT ? "it needs a dictionary" : nullptr);
        }
    }
    return Result::kOk;
}
