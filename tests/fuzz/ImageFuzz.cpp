// Pictures from the network: decoding through the image readers with their
// size and allocation limits.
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
    BBitmap* bitmap = BTranslationUtils::GetBitmap(&stream);
    delete bitmap;
    return 0;
}
