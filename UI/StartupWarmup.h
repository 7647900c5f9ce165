#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// Work the first window needs, done on two threads of their own while the
// main thread makes the application object and the settings: fontconfig's
// configuration and font caches (the first text measured needs them), and
// the image plugins, which Qt loads all at once the first time it decodes
// a picture file of its own (the menu bar's icons) and can find only once
// the application is made. Fontconfig's start and Qt's plugin loader are
// thread-safe: a main thread that comes first waits for the same work or
// does it. (Qt's own list of the fonts stays on the main thread: made
// elsewhere, it shifts when a page being loaded is first drawn.)
// Made first in main; destroyed (joined) before the application object.
class StartupWarmup {
public:
    StartupWarmup();
    ~StartupWarmup();
    StartupWarmup(const StartupWarmup&) = delete;
    StartupWarmup& operator=(const StartupWarmup&) = delete;

    // The application object exists: the plugins may be loaded.
    void ApplicationMade();
    // Returns once fontconfig's configuration is read.
    void WaitForFonts();

private:
    void ReadFonts();
    void LoadImagePlugins();
    // Waits for the application object; false when the warm-up ends first.
    bool WaitForApplication();

    std::mutex lock;
    std::condition_variable changed;
    bool fontsRead = false;      // guarded by lock
    bool applicationMade = false;   // guarded by lock
    bool ending = false;         // guarded by lock: no plugins after all
    std::thread fontWorker;
    std::thread pluginWorker;
};
