#pragma once

// Undoes the compression of an HTTP body as its bytes arrive: the gzip and
// deflate codings (zlib), one or several in a row, the last one applied
// undone first. Nothing is held back but zlib's own window, so a body is
// never kept twice, and the decoded bytes go to a sink that may refuse more
// (the body's cap): a small body that decodes to gigabytes stops there.
//
// deflate is the zlib format (RFC 9110 section 8.4.1.2); a body that does
// not start with a zlib header is read as bare deflate data, as servers
// that send it mean. A gzip body may hold several members one after the
// other; bytes after the end of the data are ignored.
//
// Hostile input is no fault: a broken stream ends with kBroken and what was
// decoded before it stays delivered.
//
// Threads: used by one thread at a time.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class BodyDecoder {
public:
    enum class Coding { kGzip, kDeflate };
    enum class Result {
        kOk,        // every byte was taken
        kBroken,    // the data is not what its coding says (Error() says why)
        kStopped,   // the sink refused more
    };
    // Receives decoded bytes; false stops the decoding.
    typedef std::function<bool(const char* bytes, size_t length)> Sink;

    // The coding a name of Content-Encoding or Transfer-Encoding stands for
    // ("gzip", "x-gzip", "deflate", any case); false for any other.
    static bool CodingNamed(const std::string& name, Coding* out);

    // codings in the order the sender applied them (as the header lists them).
    explicit BodyDecoder(std::vector<Coding> codings);
    ~BodyDecoder();
    BodyDecoder(const BodyDecoder&) = delete;
    BodyDecoder& operator=(const BodyDecoder&) = delete;

    // Decodes length more bytes of the body into sink. After kBroken or
    // kStopped every later call does nothing and returns the same.
    Result Feed(const char* bytes, size_t length, const Sink& sink);
    // Every coding reached the end of its data: the body is whole.
    bool Finished() const;
    // Why the stream is broken; empty while it is not.
    const std::string& Error() const { return error; }

private:
    struct Layer;
    // Passes bytes through layer i and the ones after it (the sink past the
    // last).
    Result FeedLayer(size_t i, const char* bytes, size_t length, const Sink& sink);
    // Runs layer i's inflater, started, over bytes.
    Result Inflate(size_t i, const unsigned char* bytes, size_t length, const Sink& sink);
    Result Broken(const Layer& layer, const char* why);

    std::vector<std::unique_ptr<Layer>> layers;   // in decoding order
    Result state = Result::kOk;
    std::string error;
};
