#pragma once

// The files the browser ships (toolbar pictures, the start page, its
// desktop entry and icons), found from the folder of the running
// executable, so a browser installed under any prefix finds its own:
//   installed   PREFIX/bin/velnor     PREFIX/share/velnor/Icons, .../demo,
//                                     PREFIX/share/applications, .../icons
//   checkout    build/velnor          build/Icons (copied), share/demo,
//                                     share/applications, share/icons
// Thread: any.

#include <string>

namespace SharedFiles {

// The path of the running executable, or empty.
std::string Executable();
// The folder of the running executable (Pref::AppDir once set), or empty.
std::string ExecutableFolder();
// The browser's own file at relative ("Icons/BackHigh.png",
// "demo/index.html") for an executable in folder; empty when none exists.
std::string Find(const char* relative, const std::string& folder = ExecutableFolder());
// A file of the shared data folder ("applications/velnor.desktop",
// "icons/hicolor/48x48/apps/velnor.png"); empty when none exists.
std::string FindData(const char* relative, const std::string& folder = ExecutableFolder());

}   // namespace SharedFiles
