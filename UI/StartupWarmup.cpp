/*
 * Starts the slow font and image work on two threads and lets other threads meet them through
 * flags. The font thread runs at once; the plugin thread sleeps until ApplicationMade or the
 * destructor wakes it. One mutex guards the flags and one condition variable serves both kinds of
 * waiter, so each wait tests its own flag.
 */
#include "UI/StartupWarmup.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cstdio>
#include <fontconfig/fontconfig.h>

StartupWarmup::StartupWarmup()
    : fontWorker([this] { ReadFonts(); }), pluginWorker([this] { LoadImagePlugins(); })
{
}

StartupWarmup::~StartupWarmup()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        // Without this flag a plugin thread still waiting for the application would never end, and
        // join would hang.
        ending = true;
    }
    changed.notify_all();
    for (std::thread* t : {&fontWorker, &pluginWorker})
        if (t->joinable())
            t->join();
}

void StartupWarmup::ApplicationMade()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        applicationMade = true;
    }
    changed.notify_all();
}

void StartupWarmup::WaitForFonts()
{
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [this] { return fontsRead; });
}

bool StartupWarmup::WaitForApplication()
{
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [this] { return applicationMade || ending; });
    return !ending;
}

void StartupWarmup::ReadFonts()
{
    // A failure is only reported: fontsRead is still set below, or WaitForFonts would block for
    // good.
    if (!FcInit())
        std::fprintf(stderr, "StartupWarmup: fontconfig could not read its configuration\n");
    {
        std::lock_guard<std::mutex> guard(lock);
        fontsRead = true;
    }
    changed.notify_all();
}

void StartupWarmup::LoadImagePlugins()
{
    if (!WaitForApplication())
        return;
    // Bytes no format claims: every plugin is loaded to be asked.
    QByteArray none(16, '\0');
    QBuffer buffer(&none);
    if (!buffer.open(QIODevice::ReadOnly))
        return;
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    (void)reader.canRead();
}
