#include "UI/PngWriter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

namespace {

// A picture with flat runs and detail, different in every row, so that
// bands deflated apart must join exactly.
QImage Pattern(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; y++) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; x++)
            line[x] = (x / 7 + y) % 5 == 0 ? qRgb(255, 255, 255) : qRgb((x * 31 + y) & 255, (y * 17) & 255, (x ^ y) & 255);
    }
    return image;
}

}   // namespace

// Small pictures go in one band, tall ones in several: either way the file
// reads back pixel for pixel.
TEST(PngWriterTest, PicturesReadBackExactly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (QSize size : {QSize(1, 1), QSize(300, 100), QSize(640, 1000), QSize(97, 513)}) {
        QImage image = Pattern(size.width(), size.height());
        QString path = dir.filePath("page.png");
        ASSERT_TRUE(WritePagePng(image, path.toLocal8Bit().constData())) << size.width() << "x" << size.height();
        QImage back(path, "PNG");
        ASSERT_EQ(back.size(), size);
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image) << size.width() << "x" << size.height();
    }
}

TEST(PngWriterTest, AnUnwritablePathFails)
{
    EXPECT_FALSE(WritePagePng(Pattern(10, 10), "/nonexistent-folder/page.png"));
}
