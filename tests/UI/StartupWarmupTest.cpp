#include "UI/StartupWarmup.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

// The warm-up ends (joins both threads) whether or not the application was
// announced: a start that fails before it must not hang at the return.
TEST(StartupWarmupTest, EndsWithoutTheApplicationBeingAnnounced)
{
    StartupWarmup warmup;
    warmup.WaitForFonts();
    warmup.WaitForFonts();   // at once the second time
}

// Loading the image plugins beside the main thread leaves decoding as it
// was: a JPEG (a plugin's format) and a PNG (built in) still decode.
TEST(StartupWarmupTest, PicturesDecodeAfterThePluginsAreLoadedBeside)
{
    {
        StartupWarmup warmup;
        warmup.ApplicationMade();
        warmup.WaitForFonts();
    }
    for (const char* format : {"JPEG", "PNG"}) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(image.save(&buffer, format)) << format;
        QImage back = QImage::fromData(bytes);
        EXPECT_EQ(back.size(), QSize(8, 8)) << format;
    }
}
