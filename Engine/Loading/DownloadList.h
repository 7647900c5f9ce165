#pragma once

// Every download of the run, newest last: where it is saved, how much has
// come of how much, and how it ended. The download files (DownloadFile)
// fill it in; the windows read it for their status bar and the Downloads
// window. One instance, DownloadList::Default.
//
// Threads: any; a lock guards the entries (a worker writes a download
// while a window reads the list).

#include "Platform/Core/Mutex.h"
#include "Platform/Core/SupportDefs.h"

#include <cstdint>
#include <string>
#include <vector>

// Posted to a window by a download: it started, made progress (at most
// every kProgressMs) or ended. int32 "id": its number in the list.
constexpr uint32 kMsgDownloadProgress = FourCC("DLpr");

struct DownloadEntry {
    enum State { kReceiving, kSaved, kFailed };
    int32_t id = 0;
    std::string url;        // what was asked for, without its password
    std::string path;       // the file in the download folder
    int64_t received = 0;   // bytes written so far
    int64_t expected = -1;  // what the answer announced; -1 when it did not
    State state = kReceiving;
    std::string reason;     // why it failed
    bool launched = false;  // handed to the desktop's program
};

// What the status bar says of a download: "Downloading a.zip: 1.2 MB of
// 3.4 MB", "Saved to /home/u/Downloads/a.zip", "The download of URL
// failed: reason".
std::string DownloadStatusText(const DownloadEntry& entry);
// A size in words: "512 bytes", "1.5 KB", "3.2 MB", "1.1 GB".
std::string DownloadSizeText(int64_t bytes);

class DownloadList {
public:
    static DownloadList Default;

    static constexpr int kProgressMs = 250;

    // A new entry, receiving; its number (from 1).
    int32_t Begin(const std::string& url, const std::string& path, int64_t expected);
    void Progress(int32_t id, int64_t received);
    // saved: the file holds the whole answer; otherwise it failed for reason.
    void End(int32_t id, bool saved, const std::string& reason);
    // A copy of the entry; false when there is none with that number.
    bool Find(int32_t id, DownloadEntry* out) const;
    std::vector<DownloadEntry> Entries() const;
    // Whether a download is still being written.
    bool AnyReceiving() const;
    // True once for a saved download, the first time it is asked: the
    // caller hands it to the desktop's program.
    bool TakeLaunch(int32_t id);

private:
    DownloadEntry* EntryLocked(int32_t id) VN_REQUIRES(lock);

    mutable Mutex lock;
    std::vector<DownloadEntry> entries VN_GUARDED_BY(lock);
    int32_t lastId VN_GUARDED_BY(lock) = 0;
};
