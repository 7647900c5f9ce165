/*
 * Keeps the record of downloads, found by number, and words their sizes and states for display.
 * Begin adds an entry and hands out its number, Progress and End update it, and readers get
 * copies. One lock guards the entries and the number counter, so writing threads and windows may
 * call at the same time.
 */
#include "Engine/Loading/DownloadList.h"

#include <cstdio>

DownloadList DownloadList::Default;

std::string DownloadSizeText(int64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    const char* units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024;
    int unit = 0;
    // The unit bound stops at TB, so larger values simply grow there. 1536 bytes become "1.5 KB"
    // and 1048576 become "1.0 MB".
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        unit++;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

std::string DownloadStatusText(const DownloadEntry& e)
{
    switch (e.state) {
    case DownloadEntry::kSaved:
        return "Saved to " + e.path;
    case DownloadEntry::kFailed:
        return "The download of " + e.url + " failed: " + e.reason;
    case DownloadEntry::kReceiving:
        break;
    }
    size_t slash = e.path.rfind('/');
    std::string name = slash == std::string::npos ? e.path : e.path.substr(slash + 1);
    std::string text = "Downloading " + name + ": " + DownloadSizeText(e.received);
    // A negative expected means no length was announced, and the total is left out.
    if (e.expected >= 0)
        text += " of " + DownloadSizeText(e.expected);
    return text;
}

// The caller must hold the lock for as long as it uses the pointer: Begin may move the entries
// when it adds one.
DownloadEntry* DownloadList::EntryLocked(int32_t id)
{
    for (DownloadEntry& e : entries)
        if (e.id == id)
            return &e;
    return nullptr;
}

int32_t DownloadList::Begin(const std::string& url, const std::string& path, int64_t expected)
{
    MutexLocker locker(lock);
    DownloadEntry e;
    e.id = ++lastId;
    e.url = url;
    e.path = path;
    e.expected = expected;
    entries.push_back(e);
    return e.id;
}

void DownloadList::Progress(int32_t id, int64_t received)
{
    MutexLocker locker(lock);
    // A number that is not in the list is ignored.
    if (DownloadEntry* e = EntryLocked(id))
        e->received = received;
}

void DownloadList::End(int32_t id, bool saved, const std::string& reason)
{
    MutexLocker locker(lock);
    if (DownloadEntry* e = EntryLocked(id)) {
        e->state = saved ? DownloadEntry::kSaved : DownloadEntry::kFailed;
        e->reason = saved ? std::string() : reason;
    }
}

bool DownloadList::Find(int32_t id, DownloadEntry* out) const
{
    MutexLocker locker(lock);
    for (const DownloadEntry& e : entries)
        if (e.id == id) {
            *out = e;
            return true;
        }
    return false;
}

std::vector<DownloadEntry> DownloadList::Entries() const
{
    MutexLocker locker(lock);
    return entries;
}

bool DownloadList::AnyReceiving() const
{
    MutexLocker locker(lock);
    for (const DownloadEntry& e : entries)
        if (e.state == DownloadEntry::kReceiving)
            return true;
    return false;
}

bool DownloadList::TakeLaunch(int32_t id)
{
    MutexLocker locker(lock);
    DownloadEntry* e = EntryLocked(id);
    // Test and mark happen under one lock, so when two callers ask about the same saved download
    // only the first gets true.
    if (!e || e->state != DownloadEntry::kSaved || e->launched)
        return false;
    e->launched = true;
    return true;
}
