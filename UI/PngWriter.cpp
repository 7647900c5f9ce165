/*
 * Builds a PNG by hand: signature, header chunk, one zlib stream cut into IDAT chunks of at most
 * 64 KiB, and the end chunk. Rows pass one at a time through a single deflate state, so besides
 * the image only one row and one output buffer are held. PngFile remembers a write error and skips
 * later writes, so WritePagePng learns of it once, from Close.
 */
#include "UI/PngWriter.h"

#include <QImage>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>
#include <zlib.h>

namespace {

// unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose. Early
// returns close the file this way too.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

class PngFile {
public:
    explicit PngFile(const char* path) : file(std::fopen(path, "wb")) {}
    bool Open() const { return file != nullptr; }
    bool Failed() const { return failed; }

    void Bytes(const void* data, size_t n)
    {
        if (!failed && n > 0 && std::fwrite(data, 1, n, file.get()) != n)
            failed = true;
    }
    // One chunk: length, type, data, and the CRC of type and data.
    void Chunk(const char* type, const unsigned char* data, size_t n)
    {
        unsigned char length[4];
        Put32(length, static_cast<uint32_t>(n));
        Bytes(length, 4);
        Bytes(type, 4);
        Bytes(data, n);
        uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
        if (n > 0)   // (a null buffer would restart the CRC)
            crc = crc32(crc, data, static_cast<uInt>(n));
        unsigned char check[4];
        Put32(check, static_cast<uint32_t>(crc));
        Bytes(check, 4);
    }
    bool Close()
    {
        // Small writes may still sit in the stdio buffer, so a full disk can first show here. The
        // later fclose has its result ignored.
        if (std::fflush(file.get()) != 0)
            failed = true;
        return !failed;
    }
    // PNG integers are big-endian: 640 becomes 00 00 02 80.
    static void Put32(unsigned char* out, uint32_t v)
    {
        out[0] = static_cast<unsigned char>(v >> 24);
        out[1] = static_cast<unsigned char>(v >> 16);
        out[2] = static_cast<unsigned char>(v >> 8);
        out[3] = static_cast<unsigned char>(v);
    }

private:
    std::unique_ptr<FILE, FileCloser> file;
    bool failed = false;
};

}   // namespace

bool WritePagePng(const QImage& picture, const char* path)
{
    // The row loop reads pixels as 32-bit QRgb, which this format guarantees.
    QImage image = picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    if (w <= 0 || h <= 0)
        return false;
    PngFile png(path);
    if (!png.Open())
        return false;
    static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.Bytes(kSignature, sizeof kSignature);
    unsigned char header[13];
    PngFile::Put32(header, static_cast<uint32_t>(w));
    PngFile::Put32(header + 4, static_cast<uint32_t>(h));
    header[8] = 8;    // bits per sample
    header[9] = 2;    // RGB
    header[10] = 0;   // deflate
    header[11] = 0;   // filters of the adaptive set (each row says which: none)
    header[12] = 0;   // no interlace
    png.Chunk("IHDR", header, sizeof header);

    z_stream z = {};
    if (deflateInit(&z, 1) != Z_OK)
        return false;
    // One filter byte, then three bytes per pixel: a width of 100 gives 301.
    std::vector<unsigned char> row(1 + 3 * size_t(w));
    std::vector<unsigned char> packed(64 * 1024);
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    // Deflates what z holds; a full output buffer becomes an IDAT chunk.
    auto pack = [&](int flush) {
        int status;
        // zlib may hold a row back and put out nothing yet. When the output fills first, the
        // buffer is written and reset so that the rest of the input has room. Z_FINISH repeats
        // until Z_STREAM_END and also writes a partly filled buffer.
        do {
            status = deflate(&z, flush);
            if (status == Z_STREAM_ERROR)
                return false;
            if (z.avail_out == 0 || (flush == Z_FINISH && z.next_out != packed.data())) {
                png.Chunk("IDAT", packed.data(), size_t(z.next_out - packed.data()));
                z.next_out = packed.data();
                z.avail_out = static_cast<uInt>(packed.size());
            }
        } while (z.avail_in > 0 || (flush == Z_FINISH && status != Z_STREAM_END));
        return true;
    };
    bool ok = true;
    for (int y = 0; y < h && ok; y++) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        row[0] = 0;   // filter: none
        for (int x = 0; x < w; x++) {
            row[1 + 3 * x] = static_cast<unsigned char>(qRed(line[x]));
            row[2 + 3 * x] = static_cast<unsigned char>(qGreen(line[x]));
            row[3 + 3 * x] = static_cast<unsigned char>(qBlue(line[x]));
        }
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        ok = pack(Z_NO_FLUSH);
    }
    // Only this call drains what zlib still holds; without it the stream would be cut short.
    ok = ok && pack(Z_FINISH);
    // Runs after a failure too, since it frees zlib's state.
    deflateEnd(&z);
    if (!ok)
        return false;
    png.Chunk("IEND", nullptr, 0);
    return png.Close();
}
