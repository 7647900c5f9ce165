#include "Platform/Graphics/TranslationUtils.h"

#include "Platform/Core/DataIO.h"
#include "Platform/Core/Diag.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstdio>
#include <mutex>

namespace {

// An encoded file larger than this is not read into memory.
constexpr int64 kMaxEncodedSize = 64LL * 1024 * 1024;

void LimitAllocations()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Qt's own guard against decoders asking for huge buffers, in MiB.
        QImageReader::setAllocationLimit(int(BTranslationUtils::kMaxImagePixels * 4 / (1024 * 1024)) + 1);
    });
}

bool TooLarge(QSize size)
{
    return !BTranslationUtils::SizeAllowed(size.width(), size.height());
}

BBitmap* Decode(QImageReader& reader, const char* what)
{
    LimitAllocations();
    reader.setDecideFormatFromContent(true);
    // Refuse before decoding when the header already states an absurd size.
    QSize declared = reader.size();
    if (declared.isValid() && TooLarge(declared)) {
        DiagErr("image %s: declared size %dx%d is too large\n", what, declared.width(),
            declared.height());
        return nullptr;
    }
    QImage image;
    // A truncated file may still give the part that was decoded.
    reader.read(&image);
    // The bitmap refuses a null or oversized image itself.
    auto bitmap = std::make_unique<BBitmap>(image);
    return bitmap->IsValid() ? bitmap.release() : nullptr;
}

}   // namespace

BBitmap* BTranslationUtils::GetBitmapFile(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return nullptr;
    QString name = QString::fromLocal8Bit(path);
    QFileInfo info(name);
    if (!info.isFile() || info.size() > kMaxEncodedSize)
        return nullptr;
    QImageReader reader(name);
    return Decode(reader, path);
}

BBitmap* BTranslationUtils::GetBitmap(BPositionIO* stream)
{
    if (stream == nullptr)
        return nullptr;
    QByteArray bytes;
    char chunk[16384];
    for (;;) {
        ssize_t got = stream->Read(chunk, sizeof chunk);
        if (got < 0)
            return nullptr;
        if (got == 0)
            break;
        if (bytes.size() + got > kMaxEncodedSize)
            return nullptr;
        bytes.append(chunk, qsizetype(got));
    }
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return nullptr;
    QImageReader reader(&buffer);
    return Decode(reader, "stream");
}
