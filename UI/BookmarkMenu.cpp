#include "UI/BookmarkMenu.h"

#include "Platform/Core/Node.h"

#include <QMenu>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Keys of a desktop link file's [Desktop Entry] group.
bool ReadLinkFile(const char* path, std::string* url, std::string* title)
{
    FILE* f = std::fopen(path, "r");
    if (!f)
        return false;
    char line[2048];
    bool inEntry = false;
    bool isLink = false;
    std::string u;
    std::string n;
    int lines = 0;
    while (std::fgets(line, sizeof line, f) && lines++ < 200) {
        size_t len = std::strlen(line);
        while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r'))
            line[--len] = '\0';
        if (line[0] == '[') {
            inEntry = std::strcmp(line, "[Desktop Entry]") == 0;
            continue;
        }
        if (!inEntry)
            continue;
        if (std::strcmp(line, "Type=Link") == 0)
            isLink = true;
        else if (std::strncmp(line, "URL=", 4) == 0)
            u = line + 4;
        else if (std::strncmp(line, "Name=", 5) == 0)
            n = line + 5;
    }
    std::fclose(f);
    if (!isLink || u.empty())
        return false;
    *url = u;
    *title = n.empty() ? u : n;
    return true;
}

}   // namespace

bool ReadBookmark(const char* path, std::string* url, std::string* title)
{
    BNode node(path);
    if (node.InitCheck() == B_OK) {
        char u[256];
        char t[256];
        ssize_t nu = node.ReadAttr("META:url", B_STRING_TYPE, 0, u, sizeof u - 1);
        ssize_t nt = node.ReadAttr("META:title", B_STRING_TYPE, 0, t, sizeof t - 1);
        if (nu > 0 && nt > 0) {
            u[nu] = '\0';
            t[nt] = '\0';
            *url = u;
            *title = t;
            return true;
        }
    }
    return ReadLinkFile(path, url, title);
}

namespace {

// Links are followed, so a link back to a parent folder would nest without
// end: past this depth subfolders are left out.
constexpr int kMaxDepth = 8;

void BuildLevel(QMenu* menu, const char* folder, const AddBookmarkItem& add, int depth)
{
    DIR* dir = opendir(folder);
    if (!dir)
        return;
    std::vector<std::string> folders;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        std::string path = std::string(folder) + "/" + entry->d_name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            folders.push_back(entry->d_name);
            continue;
        }
        std::string url;
        std::string title;
        if (S_ISREG(st.st_mode) && ReadBookmark(path.c_str(), &url, &title))
            add(menu, title.c_str(), url.c_str());
    }
    closedir(dir);
    if (folders.empty())
        return;
    menu->addSeparator();
    for (const std::string& name : folders) {
        QMenu* sub = menu->addMenu(QString::fromUtf8(name.c_str()));
        if (depth < kMaxDepth)
            BuildLevel(sub, (std::string(folder) + "/" + name).c_str(), add, depth + 1);
    }
}

}   // namespace

void BuildBookmarkMenu(QMenu* menu, const char* folder, const AddBookmarkItem& add)
{
    BuildLevel(menu, folder, add, 0);
}
