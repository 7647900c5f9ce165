#pragma once

// Start and stop of the process-wide singletons.
//
// They are static objects, built before main: Pref::Default (reads the
// settings file), CookiesMgr::Default, History::history and Cache::cache
// (empty until started).
//
// StartSingletons runs at application start: Pref::Default.Init() (the
// application folder), then Cache::cache.Init() (reads the cache log), then
// CookiesMgr::Default.Start() (reads the cookie files).
//
// StopSingletons is the orderly exit write, called when the last window has
// closed, after every frame (and so every download worker) is gone: the
// settings file, then the cookie store's file, then the cache files and the log. It
// runs once; the static destructors then write nothing more. A program that
// never calls it still gets the writes from the destructors.
//
// Thread: the application's thread.

void StartSingletons();
void StopSingletons();
