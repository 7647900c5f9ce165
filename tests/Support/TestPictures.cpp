/*
 * Draws pictures in memory, encodes them through Qt, and assembles a PNG by hand from chunks. The
 * hand-made file passes through PngChunk, which frames its data with a length and a checksum, so
 * the chunks stay consistent whatever size the header declares. No function here keeps state
 * between calls.
 */
#include "tests/Support/TestPictures.h"

#include <QBuffer>
#include <QByteArray>

QImage QuadrantPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Halves round down: at width 5, columns 0 and 1 are left and columns 2 to 4 are
            // right.
            QRgb colour = x < width / 2 ? (y < height / 2 ? 0xFFFF0000 : 0xFF00FF00)
                                        : (y < height / 2 ? 0xFF0000FF : 0xFFFFFFFF);
            image.setPixel(x, y, colour);
        }
    }
    return image;
}

QImage SolidPicture(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

std::string EncodePicture(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        return std::string();
    return bytes.toStdString();
}

namespace {

uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        // The bracket 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so
        // the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

std::string BigEndian(uint32_t value)
{
    return std::string {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string PngChunk(const std::string& type, const std::string& data)
{
    std::string body = type + data;
    // The length counts data alone, while the checksum covers type and data. IHDR below has 4 + 4
    // + 5 = 13 bytes of data.
    return BigEndian(uint32_t(data.size())) + body + BigEndian(Crc32(body));
}

}   // namespace

std::string PngHeaderOnly(uint32_t width, uint32_t height)
{
    return std::string("\x89PNG\r\n\x1a\n", 8)
        + PngChunk("IHDR", BigEndian(width) + BigEndian(height) + std::string("\x08\x06\0\0\0", 5))
        + PngChunk("IDAT", std::string("\x78\x9c", 2));
}

// The explicit length keeps the zero bytes, at which a plain C string would end.
const std::string kRedGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\x00"
                          ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
    35);
