/*
 * Runs fontconfig's initialisation on a worker thread, joined at the latest by the destructor.
 */
#include "UI/FontWarmup.h"

#include <cstdio>
#include <fontconfig/fontconfig.h>

FontWarmup::FontWarmup()
    : worker([] {
          if (!FcInit())
              std::fprintf(stderr, "FontWarmup: fontconfig could not read its configuration\n");
      })
{
}

FontWarmup::~FontWarmup() { WaitUntilRead(); }

void FontWarmup::WaitUntilRead()
{
    // A second join would throw, so later calls skip it.
    if (worker.joinable())
        worker.join();
}
