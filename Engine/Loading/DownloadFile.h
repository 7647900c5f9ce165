#pragma once

// DownloadFile: one download being written to the download folder (the
// preference, by default the user's: Platform/Core/Path's
// UserDownloadDirectory), which is made with mode 0700 when missing. The
// file is created new (never over an existing one, never through a
// symbolic link), mode 0600, under the name DownloadName chooses, numbered
// when taken. It is entered in DownloadList::Default, and the looper to
// notify, when given, gets kMsgDownloadProgress when it starts, at most
// every DownloadList::kProgressMs while bytes come, and when it ends.
//
// A download that does not end whole (the server stopped early, Stop, a
// full disk, more than kMaxBytes) is removed and its entry says why.
//
// SaveAsDownload writes a resource already at hand (in memory, a cache
// file, a local file) the same way.
//
// Threads: a DownloadFile is used by one thread (the download worker that
// reads the answer, or the window that saves a resource).

#include "Engine/Forward.h"

#include <cstdint>
#include <string>

class DownloadFile {
public:
    // Beyond this a download is given up on: an endless answer must not
    // fill the disk.
    static constexpr int64_t kMaxBytes = int64_t(64) << 30;

    explicit DownloadFile(BLooper* notify);   // not owned; may be null
    // A download still open ends failed, its file removed.
    ~DownloadFile();
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    // The download folder, without a trailing slash.
    static std::string Folder();

    // Creates the file for the answer to url (shown without its password):
    // named by headerName when not empty, else by urlPath (the URL's path).
    // expected: the length announced, -1 when none. False with *why.
    bool Open(const char* url, const char* urlPath, const std::string& headerName, int64_t expected,
        std::string* why);
    // False once writing failed (Error says why); the download then fails
    // at Finish.
    bool Write(const char* bytes, size_t length);
    // whole: the answer came to its end; otherwise it failed for why.
    void Finish(bool whole, const std::string& why);

    bool IsOpen() const { return fd >= 0; }
    int32_t Id() const { return id; }
    const std::string& Path() const { return path; }
    int64_t Written() const { return written; }
    const std::string& Error() const { return error; }

private:
    void Notify(bool always);

    BLooper* notify;   // not owned
    int fd = -1;
    int32_t id = 0;
    std::string path;
    int64_t written = 0;
    std::string error;
    int64_t lastNoticeMs = 0;
};

// Saves what resource holds (the answer to url) as a download: its number
// in DownloadList::Default, whose entry says whether it was saved; 0 with
// *why when no file could be made for it.
int32_t SaveAsDownload(Resource* resource, const Url* url, BLooper* notify, std::string* why);
