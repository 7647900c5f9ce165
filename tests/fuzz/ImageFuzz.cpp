// Pictures from the network: decoding through the image readers with their
// size and allocation limits, as a stream and (as a page's pictures are)
// from bytes in memory under a pixel budget that the first byte sets.
#include "Platform/Core/DataIO.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Graphics/TranslationUtils.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The image plugins are found through the application object.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BMemoryIO stream(data, size);
    delete BTranslationUtils::GetBitmap(&stream);
    // 0 to 255 times 1024 pixels may be admitted.
    const int64_t budget = size > 0 ? int64_t(data[0]) * 1024 : 0;
    BTranslationUtils::Outcome outcome;
    auto admit = [budget](int32 width, int32 height) { return int64_t(width) * height <= budget; };
    delete BTranslationUtils::GetBitmap(data, size, admit, &outcome);
    return 0;
}
