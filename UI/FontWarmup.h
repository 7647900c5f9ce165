#pragma once

#include <thread>

// Reads fontconfig's configuration and font caches on a thread of its own
// while the application object and the settings are made; the first text
// a window measures needs them, and would otherwise wait for them on the
// main thread. Fontconfig's initialisation is thread-safe. Made first in
// main, before any window; WaitUntilRead before the first one.
class FontWarmup {
public:
    FontWarmup();
    ~FontWarmup();
    FontWarmup(const FontWarmup&) = delete;
    FontWarmup& operator=(const FontWarmup&) = delete;

    // Returns once the configuration is read (at once the second time).
    void WaitUntilRead();

private:
    std::thread worker;
};
