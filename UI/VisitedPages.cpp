/*
 * Keeps the visit list on disk alone: each operation reads the folder again through Visits, and
 * the recording flag is the only state held in memory. Record writes one file and then trims the
 * tail, while Prune trims by age and by count. Both pass Remove a newest-first list and the index
 * to delete from, so the sort order decides which visits are lost.
 */
#include "UI/VisitedPages.h"

#include "Platform/Core/Diag.h"
#include "Platform/Core/Path.h"
#include "UI/BookmarkFile.h"
#include "UI/BookmarkMenu.h"
#include "UI/UiCodes.h"

#include <algorithm>
#include <unistd.h>
#include <vector>

namespace {

bool recording = false;

// The bookmark files of the folder, newest first.
std::vector<BookmarkEntry> Visits(const std::string& folder)
{
    std::vector<BookmarkEntry> visits = ReadBookmarkFolder(folder.c_str());
    SortBookmarks(&visits, BookmarkOrder::kNewestFirst);
    // Subfolders come last.
    while (!visits.empty() && visits.back().folder)
        visits.pop_back();
    return visits;
}

int Remove(const std::vector<BookmarkEntry>& visits, size_t from)
{
    // A file that cannot be unlinked is reported and skipped; it does not count as removed.
    int removed = 0;
    for (size_t i = from; i < visits.size(); i++) {
        if (unlink(visits[i].path.c_str()) == 0)
            removed++;
        else
            DiagErr("History: cannot remove %s\n", visits[i].path.c_str());
    }
    return removed;
}

}   // namespace

namespace VisitedPages {

void SetRecording(bool on) { recording = on; }

bool Recording() { return recording; }

std::string Folder() { return HostPath(ui::kHistoryFolder); }

std::vector<std::string> Locations()
{
    std::vector<std::string> urls;
    for (const BookmarkEntry& e : Visits(Folder()))
        urls.push_back(e.url);
    return urls;
}

bool Record(const char* url, const char* title)
{
    if (!recording || !url || !url[0])
        return false;
    std::string folder = Folder();
    std::vector<BookmarkEntry> visits = Visits(folder);
    bool written = false;
    // A page visited before keeps its file, which moves to the top.
    for (const BookmarkEntry& e : visits)
        if (e.url == url && (written = RewriteBookmark(e.path.c_str(), title, url)))
            break;
    if (!written)
        written = !WriteBookmark(folder.c_str(), title, url).empty();
    // Read again, since the write changed the order and perhaps the count that visits still holds.
    if (written)
        Remove(Visits(folder), kMaxEntries);
    return written;
}

int Prune(int days, time_t now)
{
    std::vector<BookmarkEntry> visits = Visits(Folder());
    // Negative days count as 0; 7 days put the limit 604800 seconds before now.
    time_t oldest = now - time_t(std::max(days, 0)) * 24 * 60 * 60;
    size_t keep = 0;
    // Stopping at the first old entry is enough, as all after it are older. With 60 recent entries
    // keep ends at 50 and ten go.
    while (keep < visits.size() && keep < kMaxEntries && visits[keep].modified.tv_sec >= oldest)
        keep++;
    return Remove(visits, keep);
}

}   // namespace VisitedPages
