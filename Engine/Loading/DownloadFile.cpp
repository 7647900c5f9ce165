/*
 * Writes downloads to disk, either block by block as bytes arrive or in one go from a resource
 * already held. Open must succeed before Write has any effect; it creates the file and enters it
 * in DownloadList::Default, Write appends and reports progress, and Finish closes the file and
 * settles the entry. The first write error is kept in the object, blocks further writes and makes
 * Finish remove the file, whatever the caller says about the answer. SaveAsDownload drives the
 * same sequence itself.
 */
#include "Engine/Loading/DownloadFile.h"

#include "Engine/Base/Trace.h"
#include "Engine/Loading/ContentDisposition.h"
#include "Engine/Loading/DownloadList.h"
#include "Engine/Loading/DownloadName.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/Url.h"
#include "Engine/Loading/UrlRecord.h"
#include "Platform/Core/DataIO.h"
#include "Platform/Core/Looper.h"
#include "Platform/Core/Message.h"
#include "Platform/Core/Path.h"
#include "Platform/Core/StateFile.h"
#include "Prefs/Model/Pref.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Numbered names tried before the folder counts as full of this name.
constexpr int kMaxNumber = 9999;

// The steady clock keeps the spacing of notices right when the system time is changed.
int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool WriteAll(int fd, const char* data, size_t length)
{
    // write may take fewer bytes than offered, so the loop goes on from where it stopped; a call
    // interrupted by a signal is repeated.
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        length -= size_t(n);
    }
    return true;
}

}   // namespace

DownloadFile::DownloadFile(BLooper* n) : notify(n) {}

DownloadFile::~DownloadFile()
{
    if (fd >= 0)
        Finish(false, "interrupted");
}

std::string DownloadFile::Folder()
{
    std::string chosen;
    if (Pref::DefaultAlive())
        chosen = Pref::Default.DownloadDirectoryCopy();
    std::string folder = chosen.empty() ? UserDownloadDirectory() : HostPath(chosen.c_str());
    // The size test keeps the root folder "/" from becoming an empty path.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool DownloadFile::Open(const char* url, const char* urlPath, const std::string& headerName, int64_t expected,
    std::string* why)
{
    std::string folder = Folder();
    if (create_directory(folder.c_str(), 0700) != B_OK) {
        *why = "The download folder " + folder + " cannot be made: " + std::strerror(errno);
        DiagErr("DownloadFile: %s\n", why->c_str());
        return false;
    }
    std::string name = DownloadName::Choose(headerName, urlPath);
    // n = 0 tries the plain name and 1 to 9999 the numbered ones. The loop ends as soon as fd is
    // valid, with path holding the name that was taken.
    for (int n = 0; n <= kMaxNumber && fd < 0; n++) {
        path = folder + "/" + (n == 0 ? name : DownloadName::Numbered(name, n));
        // A new file only: what stands there (a file, a link) is never
        // written through.
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a name already taken is worth another number. Any other error, such as a folder
        // without write permission, would meet the next name as well.
        if (fd < 0 && errno != EEXIST) {
            *why = "The download cannot be saved as " + path + ": " + std::strerror(errno);
            DiagErr("DownloadFile: %s\n", why->c_str());
            path.clear();
            return false;
        }
    }
    if (fd < 0) {
        *why = "The download folder " + folder + " holds too many files named " + name;
        DiagErr("DownloadFile: %s\n", why->c_str());
        path.clear();
        return false;
    }
    written = 0;
    error.clear();
    // The entry is made only once the file exists, so a failed Open leaves nothing in the list and
    // id stays as it was.
    id = DownloadList::Default.Begin(UrlWithoutPassword(url ? url : ""), path, expected);
    DiagErr("Downloading %s to %s\n", UrlWithoutPassword(url ? url : "").c_str(), path.c_str());
    Notify(true);
    return true;
}

bool DownloadFile::Write(const char* bytes, size_t length)
{
    if (fd < 0 || !error.empty())
        return false;
    // Tested before writing, so a block that would cross the limit is refused whole and written
    // never exceeds kMaxBytes.
    if (written + int64_t(length) > kMaxBytes) {
        error = "it is larger than " + std::to_string(kMaxBytes) + " bytes";
        return false;
    }
    if (!WriteAll(fd, bytes, length)) {
        error = std::string("writing failed: ") + std::strerror(errno);
        return false;
    }
    written += int64_t(length);
    DownloadList::Default.Progress(id, written);
    Notify(false);
    return true;
}

void DownloadFile::Finish(bool whole, const std::string& why)
{
    if (fd < 0)
        return;
    // close can be the first call to report that earlier writes did not reach the disk, so its
    // result counts as a write error unless one is already kept.
    if (close(fd) != 0 && error.empty())
        error = std::string("writing failed: ") + std::strerror(errno);
    // From here a second Finish and the destructor do nothing.
    fd = -1;
    bool saved = whole && error.empty();
    if (saved) {
        DiagErr("Download saved: %s (%lld bytes)\n", path.c_str(), static_cast<long long>(written));
    } else {
        // The object's own error comes before the caller's why, since a failed write is usually
        // what made the caller stop early.
        std::string reason = !error.empty() ? error : why.empty() ? "it did not arrive whole" : why;
        // A part of a file is of no use, and must not pass for the file.
        unlink(path.c_str());
        DiagErr("Download of %s failed: %s\n", path.c_str(), reason.c_str());
        error = reason;
    }
    // The entry is settled before the notice goes out, so a window that looks it up on the message
    // finds the final state.
    DownloadList::Default.End(id, saved, error);
    Notify(true);
}

void DownloadFile::Notify(bool always)
{
    if (!notify)
        return;
    int64_t now = NowMs();
    // Start and end notices pass regardless but also reset the time, so the first progress notice
    // waits kProgressMs after the start.
    if (!always && now - lastNoticeMs < DownloadList::kProgressMs)
        return;
    lastNoticeMs = now;
    BMessage m(kMsgDownloadProgress);
    m.AddInt32("id", id);
    // A full queue drops a progress notice; the next one says more.
    if (notify->PostMessage(&m) != B_OK && always)
        DiagErr("DownloadFile: cannot tell the window about download %d\n", int(id));
}

int32_t SaveAsDownload(Resource* r, const Url* url, BLooper* notify, std::string* why)
{
    if (!r || !url) {
        *why = "Nothing to save";
        return 0;
    }
    DownloadFile file(notify);
    std::string headerName;
    if (!r->disposition.empty()) {
        ContentDisposition d = ContentDisposition::Parse(r->disposition.c_str());
        headerName = d.filename;
    }
    // A data: URL's "path" is its data: it names no file.
    const Protocol* p = url->GetProtocol();
    const char* path = p && p->id == kProtocolData ? "" : url->File();
    // Only "data:" is passed on for a data: URL, which keeps its content out of the list and the
    // log.
    if (!file.Open(p && p->id == kProtocolData ? "data:" : url->String(), path, headerName, r->size, why))
        return 0;
    // Read by position: the resource may be read elsewhere at the same time.
    char block[64 * 1024];
    bool read = true;
    if (BPositionIO* data = r->Data()) {
        for (off_t at = 0;;) {
            ssize_t n = data->ReadAt(at, block, sizeof block);
            if (n <= 0)
                break;
            if (!file.Write(block, size_t(n)))
                break;
            at += n;
        }
    } else if (const char* cached = r->CachedFile()) {
        int in = OpenRegularForRead(cached);
        read = in >= 0;
        // The local flag read hides the system call of that name, hence the "::". If the file
        // could not be opened, the loop is skipped and Finish reports that the data could not be
        // read.
        for (ssize_t n; in >= 0 && (n = ::read(in, block, sizeof block)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                read = false;
                break;
            }
            if (!file.Write(block, size_t(n)))
                break;
        }
        if (in >= 0)
            close(in);
    }
    file.Finish(read && r->complete, read ? "it did not arrive whole" : "its data could not be read");
    // The number is returned even when copying failed; the entry then carries the reason.
    return file.Id();
}
