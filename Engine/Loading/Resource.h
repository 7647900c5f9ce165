#pragma once

// Resources: the data behind a URL with what the server or the cache said
// about it. MemoryResource holds a stream filled by the HTTP client,
// FileResource a local file, CacheResource a file of the disk cache.
//
// Lifetime: a resource is reference-counted. Whoever keeps a pointer beyond
// the current call holds a reference (Acquire/Release); the cache holds one
// for each line, each Url one for its resource, so a page keeps using its
// resource when the cache is cleared under it. A new resource has no
// reference: the first holder acquires it.

#include "Engine/Loading/Freshness.h"
#include "Platform/Core/SupportDefs.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

class BPositionIO;

class ResourceInfo {
public:
    ResourceInfo();   // date = now, ok = true, the rest empty
    virtual ~ResourceInfo();
    ResourceInfo(const ResourceInfo&) = delete;
    ResourceInfo& operator=(const ResourceInfo&) = delete;

    void SetMimeType(const char* type);   // copy (array); null clears
    void SetLocation(const char* url);    // copy (malloc); null clears
    void SetCharset(const char* label);   // copy (malloc); null clears
    // A Content-Type value: the type up to its first ";" and the charset
    // parameter (text/html; charset=iso-8859-1).
    void SetContentType(const char* value);

    char* mimeType = nullptr;   // owned, new[]; null when unknown
    int32_t size = 0;           // 0: no data
    time_t date;
    time_t expires = 0;
    time_t lastModified = 0;
    char* location = nullptr;   // owned, malloc; redirect target
    // The charset parameter of the Content-Type ("utf-8"); owned, malloc;
    // null when the server named none.
    char* charset = nullptr;
    bool ok = true;             // HTTP status 200
    // The data is all there was: false for a body cut short (the server
    // closed or stopped too early, the last chunk never came, the size cap
    // was reached). Such a resource is shown as far as it came but never
    // written to the disk cache, and a later request fetches it again.
    bool complete = true;
    int32_t status = 0;         // HTTP status code; 0 when not fetched over HTTP
    // The answer asked for a user name and password ("WWW-Authenticate:
    // Basic"), with the realm it named ("" when none).
    bool asksBasicAuth = false;
    std::string authRealm;
    // The Content-Disposition header as sent; empty when none.
    std::string disposition;
    // The body went to a file of the download folder, not into the
    // resource (a navigation's answer that is no page): its number in
    // DownloadList::Default; 0 for every other resource. Such a resource
    // holds no data, is never fresh and never written to the disk cache.
    int32_t downloadId = 0;
    // The answer to a POST: it answers that one submission, so only the
    // navigation that sent the form takes it from the cache; it is never
    // reused for a GET of the address, never asked about with its
    // validators and never written to the disk cache (RFC 9111 section 4).
    bool answersPost = false;
    // What the answer said about reusing it (Cache-Control, Age, ETag).
    // Once the cache holds the resource, this and the three dates are read
    // and changed (a 304 refreshes them) under the cache's lock only.
    CachePolicy policy;
};

class Resource : public ResourceInfo {
public:
    ~Resource() override;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual int nextchar() = 0;   // 0..255, or -1 at the end
    virtual int ReadChar(char* buffer, unsigned long length) = 0;
    virtual const char* CachedFile() = 0;
    virtual BPositionIO* Data() = 0;
    // Writes the data (memory resources only) to path with mode 0600 in
    // blocks of 1024 bytes.
    bool SaveToFile(const char* path);

    void Acquire() { references.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one deletes the resource.
    void Release();
    int32_t References() const { return references.load(); }

private:
    std::atomic<int32_t> references{0};
};

class MemoryResource : public Resource {
public:
    MemoryResource();
    ~MemoryResource() override;
    void SetData(BPositionIO* stream);   // takes ownership
    // A new resource holding a copy of bytes (a page the browser makes
    // itself), typed mimeType; null, with one line, when there is no
    // memory for them.
    static MemoryResource* Holding(const std::string& bytes, const char* mimeType);
    bool Open() override;
    void Close() override;
    int nextchar() override;
    int ReadChar(char* buffer, unsigned long length) override;
    const char* CachedFile() override { return nullptr; }
    BPositionIO* Data() override { return data; }

    BPositionIO* data = nullptr;   // owned
};

class FileResource : public Resource {
public:
    // Decodes %XX escapes of path up to its first "#" into fileName and sets
    // size from stat: regular files only, so a FIFO, a device or a folder
    // has size 0 and is never read.
    explicit FileResource(const char* path);
    ~FileResource() override;
    bool Open() override;
    void Close() override;
    int nextchar() override;
    int ReadChar(char* buffer, unsigned long length) override;
    const char* CachedFile() override;
    BPositionIO* Data() override { return nullptr; }

    bool closed = true;
    FILE* stream = nullptr;
    static constexpr size_t kReadBuffer = 256 * 1024;
    // The decoded path. A name of kFileNameLimit bytes or more is refused:
    // the resource is empty rather than naming another file.
    static constexpr size_t kFileNameLimit = 4096;
    std::string fileName;
    bool nameFits = true;
};

class CacheResource : public FileResource {
public:
    CacheResource(const char* logName, const char* fullPath);
    ~CacheResource() override;
    const char* CachedFile() override;

    char* cachedFile = nullptr;   // owned, new[]
};
