/*
 * Installs and removes the browser's desktop entry and icons under a data folder. Files() gives
 * the relative paths that both Install() and Uninstall() walk. Install() finds each shipped file,
 * passes the entry through EntryFor() so that it starts the given binary, and writes the result
 * with WriteAll().
 */
#include "UI/DesktopEntry.h"

#include "Platform/Core/Path.h"
#include "UI/SharedFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace DesktopEntry {

namespace {

// Each size needs a shipped icon: Install() fails on the first one missing.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

bool ReadAll(const std::string& path, std::string* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    *out = text.str();
    return true;
}

// Writes through a file beside the target, renamed over it, so a failed
// write leaves no half file.
bool WriteAll(const std::string& path, const std::string& bytes, std::string* why)
{
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && create_directory(path.substr(0, slash).c_str(), 0755) != B_OK) {
        *why = "cannot make the folder " + path.substr(0, slash);
        return false;
    }
    std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << bytes;
        // Buffered bytes may fail only here, so the flush is checked; the message takes errno
        // before unlink() can change it.
        if (!out.flush()) {
            *why = "cannot write " + part + ": " + std::strerror(errno);
            unlink(part.c_str());
            return false;
        }
    }
    if (rename(part.c_str(), path.c_str()) != 0) {
        *why = "cannot write " + path + ": " + std::strerror(errno);
        unlink(part.c_str());
        return false;
    }
    return true;
}

// An argument of Exec: quoted when it holds a blank or a character the
// format reserves; inside quotes ", `, $ and \ take a backslash, and the
// backslashes of the value are then doubled as in any string value; "%"
// is written "%%".
std::string ExecArgument(const std::string& arg)
{
    // A path such as /usr/bin/velnor passes unchanged; /opt/my app/velnor comes back in double
    // quotes.
    if (arg.find_first_of(" \t\n\"'\\><~|&;$*?#()`%") == std::string::npos)
        return arg;
    std::string quoted = "\"";
    for (char c : arg) {
        if (c == '%') {
            quoted += "%%";   // a field code otherwise
            continue;
        }
        // Two backslashes are written: for $ the file holds \\$, reading the string value leaves
        // \$, and unquoting gives $.
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += "\\\\";
        quoted += c;
    }
    return quoted + "\"";
}

}   // namespace

std::string UserDataFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // An empty or relative XDG_DATA_HOME is ignored.
    if (data && data[0] == '/')
        return data;
    return HostPath("/boot/home") + "/.local/share";
}

std::vector<std::string> Files()
{
    std::vector<std::string> files = {std::string("applications/") + kEntryName};
    for (int size : kIconSizes)
        files.push_back("icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/velnor.png");
    files.push_back("icons/hicolor/scalable/apps/velnor.svg");
    return files;
}

std::string EntryFor(const std::string& shipped, const std::string& binary)
{
    std::istringstream lines(shipped);
    std::string out;
    std::string line;
    bool main = false;
    while (std::getline(lines, line)) {
        // main holds until the next group header, so a TryExec in an action group is left as it
        // is.
        if (!line.empty() && line[0] == '[')
            main = line == "[Desktop Entry]";
        // Actions start the binary too; only the main group has TryExec.
        if (line.compare(0, 5, "Exec=") == 0) {
            // Only the first word is replaced: with the binary /opt/velnor, "Exec=velnor %U"
            // becomes "Exec=/opt/velnor %U", so the field codes and options of each action
            // survive.
            std::string rest = line.substr(5);
            size_t blank = rest.find(' ');
            line = "Exec=" + ExecArgument(binary) + (blank == std::string::npos ? "" : rest.substr(blank));
        } else if (main && line.compare(0, 8, "TryExec=") == 0) {
            // TryExec holds a path, not a command line, so it is not quoted.
            line = "TryExec=" + binary;
        }
        out += line + "\n";
    }
    return out;
}

bool Install(const std::string& dataFolder, const std::string& binary, std::vector<std::string>* written,
    std::string* why)
{
    std::string reason;
    if (!why)
        why = &reason;
    // Stops at the first failure; files already written stay in place, and written, when given,
    // lists them.
    for (const std::string& file : Files()) {
        std::string shipped = SharedFiles::FindData(file.c_str());
        std::string bytes;
        if (shipped.empty() || !ReadAll(shipped, &bytes)) {
            *why = "the browser's own " + file + " is missing";
            return false;
        }
        if (file.compare(0, 13, "applications/") == 0)
            bytes = EntryFor(bytes, binary);
        std::string target = dataFolder + "/" + file;
        if (!WriteAll(target, bytes, why))
            return false;
        if (written)
            written->push_back(target);
    }
    return true;
}

int Uninstall(const std::string& dataFolder)
{
    int removed = 0;
    // A file that is absent or cannot be removed is just not counted; the folders stay.
    for (const std::string& file : Files())
        if (unlink((dataFolder + "/" + file).c_str()) == 0)
            removed++;
    return removed;
}

}   // namespace DesktopEntry
