#pragma once

// Locations the browser does not fetch (mailto:, tel:, news:, ...), handed
// to the program the desktop has for their scheme. Only a session with a
// display hands them over: main installs the desktop's opener for it; a
// headless run opens nothing, and a test installs an opener of its own.
//
// Thread: the GUI thread.

#include <functional>

using DesktopOpener = std::function<bool(const char* url)>;

// Replaces the opener; an empty one opens nothing.
void InstallDesktopOpener(DesktopOpener opener);
// The desktop's own (QDesktopServices), which says on standard error when
// the desktop cannot open a location.
DesktopOpener SystemDesktopOpener();

// Hands url to the opener; false when there is none or it failed.
bool OpenOnDesktop(const char* url);
