#include "UI/PngWriter.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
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

// The deflated stream goes out in IDAT chunks of at most this size.
constexpr size_t kIdatBytes = 64 * 1024;

// One band of rows deflated on its own: a raw deflate stream that ends on a
// byte boundary (a sync flush), or, for the last band, with the final block,
// so that the bands' streams joined are one stream; and the Adler-32 of the
// band's filtered bytes, which combine into the zlib trailer.
struct Band {
    int top = 0;
    int bottom = 0;
    bool last = false;
    std::vector<unsigned char> packed;
    uLong adler = 1;
    size_t length = 0;   // filtered bytes in the band
    bool ok = false;
};

void DeflateBand(const QImage& image, Band* band)
{
    z_stream z = {};
    // Raw deflate: the zlib header and trailer are written around the bands.
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    const int w = image.width();
    std::vector<unsigned char> row(1 + 3 * size_t(w));
    unsigned char out[64 * 1024];
    bool ok = true;
    auto pack = [&](int flush) {
        do {
            z.next_out = out;
            z.avail_out = sizeof out;
            int status = deflate(&z, flush);
            if (status == Z_STREAM_ERROR)
                return false;
            band->packed.insert(band->packed.end(), out, out + (sizeof out - z.avail_out));
        } while (z.avail_out == 0);
        return true;
    };
    for (int y = band->top; y < band->bottom && ok; y++) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        row[0] = 0;   // filter: none
        for (int x = 0; x < w; x++) {
            row[1 + 3 * x] = static_cast<unsigned char>(qRed(line[x]));
            row[2 + 3 * x] = static_cast<unsigned char>(qGreen(line[x]));
            row[3 + 3 * x] = static_cast<unsigned char>(qBlue(line[x]));
        }
        band->adler = adler32(band->adler, row.data(), static_cast<uInt>(row.size()));
        band->length += row.size();
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        ok = pack(Z_NO_FLUSH);
    }
    ok = ok && pack(band->last ? Z_FINISH : Z_SYNC_FLUSH);
    deflateEnd(&z);
    band->ok = ok;
}

// Rows per band below which a picture is not split: a thread costs more
// than deflating so few rows.
constexpr int kMinBandRows = 128;
constexpr int kMaxBands = 4;

}   // namespace

bool WritePagePng(const QImage& picture, const char* path)
{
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

    // The bands are deflated side by side, the first on this thread; each
    // thread reads the picture and writes only its own band.
    int count = std::max(1, std::min(kMaxBands, h / kMinBandRows));
    std::vector<Band> bands(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        bands[size_t(i)].top = int(int64_t(h) * i / count);
        bands[size_t(i)].bottom = int(int64_t(h) * (i + 1) / count);
        bands[size_t(i)].last = i == count - 1;
    }
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < bands.size(); i++)
        helpers.emplace_back(DeflateBand, std::cref(image), &bands[i]);
    DeflateBand(image, &bands[0]);
    for (std::thread& t : helpers)
        t.join();

    // zlib's header (deflate, 32 KiB window, fastest level), the bands, and
    // the Adler-32 of all the filtered bytes.
    std::vector<unsigned char> stream = {0x78, 0x01};
    uLong adler = 1;
    for (const Band& band : bands) {
        if (!band.ok)
            return false;
        stream.insert(stream.end(), band.packed.begin(), band.packed.end());
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.length));
    }
    unsigned char check[4];
    PngFile::Put32(check, static_cast<uint32_t>(adler));
    stream.insert(stream.end(), check, check + 4);
    for (size_t at = 0; at < stream.size(); at += kIdatBytes)
        png.Chunk("IDAT", stream.data() + at, std::min(kIdatBytes, stream.size() - at));
    png.Chunk("IEND", nullptr, 0);
    return png.Close();
}
