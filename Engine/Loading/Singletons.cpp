/*
 * Starts settings, cache and cookies in that order and stops them once, guarded by an atomic flag
 * that a later start clears again.
 */
#include "Engine/Loading/Singletons.h"

#include "Engine/Loading/Cache.h"
#include "Engine/Loading/Cookies.h"
#include "Prefs/Model/Pref.h"

#include <atomic>

namespace {
std::atomic<bool> stopped{false};
}

void StartSingletons()
{
    stopped.store(false);
    Pref::Default.Init();
    Cache::cache.Init();
    CookiesMgr::Default.Start();
}

void StopSingletons()
{
    if (stopped.exchange(true))
        return;
    Pref::Default.Stop();
    CookiesMgr::Default.Shutdown();
    Cache::cache.Shutdown();
}
