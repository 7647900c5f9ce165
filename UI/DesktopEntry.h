#pragma once

// The browser's desktop entry and icons for the current user: what
// --install-desktop puts under the data folder of the desktop ($XDG_DATA_HOME,
// default ~/.local/share) and --uninstall-desktop takes away:
//   applications/velnor.desktop          the shipped entry, starting this binary
//   icons/hicolor/NxN/apps/velnor.png    16 to 256 pixels
//   icons/hicolor/scalable/apps/velnor.svg
// The shipped files are found beside the executable (SharedFiles).

#include <string>
#include <vector>

namespace DesktopEntry {

constexpr const char* kEntryName = "velnor.desktop";

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::string UserDataFolder();
// The files under dataFolder, relative to it, that Install writes.
std::vector<std::string> Files();
// The shipped entry with Exec and TryExec naming binary (quoted as the
// desktop entry format asks when it holds blanks or quotes).
std::string EntryFor(const std::string& shipped, const std::string& binary);
// Installs into dataFolder for an executable at binary; false with the
// reason (written keeps what was written before the failure).
bool Install(const std::string& dataFolder, const std::string& binary, std::vector<std::string>* written,
    std::string* why);
// Removes those files; returns how many were there.
int Uninstall(const std::string& dataFolder);

}   // namespace DesktopEntry
