#pragma once

// DownloadSpool: the answer to a navigation while it arrives, judged as soon
// as it can be (PageKind): from its head when it names its type or asks
// for a download, else from its first MimeSniff::kHeaderBytes bytes. A
// successful (2xx) answer that is no page goes to a DownloadFile as it
// comes instead of into memory, so a download costs what it is on the
// disk, never in memory; pages, error answers and redirects are read as
// always.
//
// The download worker sets one up for each navigation it fetches (Scope)
// and the HTTP getter hands it to the connection that reads the answer.
//
// Threads: the worker's; Scope makes a spool the calling thread's own.

#include "Engine/Loading/DownloadFile.h"

#include <cstddef>
#include <string>

class ResourceInfo;

class DownloadSpool {
public:
    // url (its path names the file when the answer does not) and the
    // looper the download notifies (not owned, may be null).
    DownloadSpool(const char* url, const char* urlPath, BLooper* notify);

    enum class Verdict { kPage, kDownload, kUndecided };
    // The answer with this head, and bytes the first length bytes of its
    // body so far (ended: there are no more): kUndecided while more bytes
    // are needed.
    Verdict Judge(const ResourceInfo& head, const unsigned char* bytes, size_t length, bool ended) const;
    // Creates the download's file; false with *why.
    bool Start(const ResourceInfo& head, int64_t expected, std::string* why);
    DownloadFile& File() { return file; }

    // While it lives, the navigation fetched by the calling thread answers
    // to spool (null: none).
    class Scope {
    public:
        explicit Scope(DownloadSpool* spool);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        DownloadSpool* outer;
    };
    // The calling thread's spool, or null.
    static DownloadSpool* OfThisThread();

private:
    std::string url;
    std::string urlPath;
    DownloadFile file;
};
