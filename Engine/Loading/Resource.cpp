/*
 * Gives a resource's bytes one reading interface, whether they sit in a memory stream or in a
 * file. Open puts reading at the beginning; nextchar and ReadChar then advance one shared
 * position, so two readers of the same resource disturb each other. FileResource asks the virtual
 * CachedFile which path to open, which lets CacheResource reuse its reading code for another file.
 * Release deletes the object with its last reference, and the destructors free the streams and
 * strings it owns.
 */
#include "Engine/Loading/Resource.h"

#include "Engine/Base/Assert.h"
#include "Engine/Base/ContentType.h"
#include "Engine/Base/Hex.h"
#include "Engine/Base/Trace.h"
#include "Platform/Core/DataIO.h"
#include "Platform/Core/StateFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ----------------------------------------------------------- ResourceInfo

ResourceInfo::ResourceInfo() : date(time(nullptr)) {}

// mimeType comes from new[], the other two from strdup, so code that sets these fields directly
// must allocate them the same way.
ResourceInfo::~ResourceInfo()
{
    delete[] mimeType;
    std::free(location);
    std::free(charset);
}

void ResourceInfo::SetMimeType(const char* type)
{
    // The copy is made before the old text is freed, so type may be mimeType itself; SetLocation
    // and SetCharset keep the same order.
    char* copy = nullptr;
    if (type) {
        size_t n = std::strlen(type);
        copy = new char[n + 1];
        std::memcpy(copy, type, n + 1);
    }
    delete[] mimeType;
    mimeType = copy;
}

void ResourceInfo::SetLocation(const char* url)
{
    char* copy = url ? strdup(url) : nullptr;
    std::free(location);
    location = copy;
}

void ResourceInfo::SetCharset(const char* label)
{
    char* copy = label ? strdup(label) : nullptr;
    std::free(charset);
    charset = copy;
}

void ResourceInfo::SetContentType(const char* value)
{
    if (!value) {
        SetMimeType(nullptr);
        SetCharset(nullptr);
        return;
    }
    // "text/html; charset=utf-8" gives the type "text/html" and the charset "utf-8"; without a ";"
    // the whole value is the type. Blanks before the ";" stay in the type.
    const char* semicolon = std::strchr(value, ';');
    std::string charset = semicolon ? CharsetParameter(semicolon + 1, std::strlen(semicolon + 1)) : std::string();
    SetCharset(charset.empty() ? nullptr : charset.c_str());
    SetMimeType(std::string(value, semicolon ? size_t(semicolon - value) : std::strlen(value)).c_str());
}

// --------------------------------------------------------------- Resource

Resource::~Resource() = default;

void Resource::Release()
{
    // Acquire-release order lets the thread that drops the last reference see what the others
    // wrote before it deletes. The count starts at 0, so a Release without an earlier Acquire
    // trips the assertion.
    int32_t before = references.fetch_sub(1, std::memory_order_acq_rel);
    VN_ASSERT("Engine/Resource", before >= 1);
    if (before == 1)
        delete this;
}

// write may take only part of the block or be interrupted by a signal; the loop goes on with the
// rest, and any other error leaves its errno for the caller.
static bool WriteAll(int fd, const char* data, ssize_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, data, size_t(length));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        length -= n;
    }
    return true;
}

// Reads through the resource's own stream and leaves it where reading stopped, so a later reader
// needs Open first. A failure midway leaves the partial file behind.
bool Resource::SaveToFile(const char* path)
{
    BPositionIO* d = Data();
    if (!d) {
        DiagErr("Could not save ressource : no data\n");
        return false;
    }
    int fd = OpenPrivateForWrite(path ? path : "", O_TRUNC);
    if (fd < 0) {
        int e = errno;
        DiagErr("Could not save ressource into file %s, %s(%d)\n", path ? path : "", std::strerror(e), e);
        return false;
    }
    d->Seek(0, SEEK_SET);
    char block[1024];
    bool written = true;
    for (;;) {
        ssize_t n = d->Read(block, sizeof block);
        if (n < 1)
            break;
        if (!WriteAll(fd, block, n)) {
            written = false;
            break;
        }
    }
    // Saved before close can change it. A close error counts only when the writing succeeded, so
    // the first cause is the one reported.
    int e = errno;
    if (close(fd) != 0 && written) {
        e = errno;
        written = false;
    }
    if (!written) {
        // A full disk must not pass for a saved file.
        DiagErr("Could not save ressource into file %s, %s(%d)\n", path, std::strerror(e), e);
        return false;
    }
    return true;
}

// --------------------------------------------------------- MemoryResource

MemoryResource::MemoryResource() = default;

MemoryResource::~MemoryResource() { delete data; }

// Leaves size alone; Holding sets it itself. Without the test for the same stream, that stream
// would be deleted and then kept.
void MemoryResource::SetData(BPositionIO* stream)
{
    if (stream == data)
        return;
    delete data;
    data = stream;
}

MemoryResource* MemoryResource::Holding(const std::string& bytes, const char* mimeType)
{
    auto* io = new BMallocIO;
    if (io->Write(bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
        delete io;
        DiagErr("Resource: no memory for a page of %zu bytes\n", bytes.size());
        return nullptr;
    }
    // The write left the position at the end; a read from there would find nothing.
    io->Seek(0, SEEK_SET);
    auto* r = new MemoryResource;
    r->SetData(io);
    r->size = int32_t(bytes.size());
    r->SetMimeType(mimeType);
    return r;
}

bool MemoryResource::Open()
{
    if (!data) {
        DiagErr("Warning : no data when openning MemoryResource\n");
        return false;
    }
    data->Seek(0, SEEK_SET);
    return true;
}

void MemoryResource::Close() {}

int MemoryResource::nextchar()
{
    if (!data)
        return -1;
    // Unsigned, so that a byte 0xFF comes back as 255 and is not taken for the -1 of the end.
    unsigned char c;
    if (data->Read(&c, 1) != 1)
        return -1;
    return c;
}

int MemoryResource::ReadChar(char* buffer, unsigned long length)
{
    if (!data || !buffer)
        return 0;
    if (length > static_cast<unsigned long>(INT_MAX))
        length = INT_MAX;
    ssize_t n = data->Read(buffer, size_t(length));
    return n < 0 ? 0 : int(n);
}

// ----------------------------------------------------------- FileResource

// Decodes path up to its end or first "#" into out. False when the name
// reaches limit bytes or decodes to a control byte (a "%00" would cut the
// name short and name another file).
static bool DecodeFileName(const char* path, std::string* out, size_t limit)
{
    out->clear();
    for (const char* p = path; *p && *p != '#'; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '%') {
            DiagErr("decode name\n");
            // p[2] is looked at only when p[1] is a hex digit, so a "%" at the end of the text
            // never leads past its NUL. "%20" gives 2 * 16 + 0 = 32, a blank; "%zz" stays as it
            // stands; "%23" becomes a "#" that does not end the name.
            int hi = HexDigitValue(p[1]);
            int lo = hi >= 0 ? HexDigitValue(p[2]) : -1;
            if (hi >= 0 && lo >= 0) {
                c = static_cast<unsigned char>(hi * 16 + lo);
                p += 2;
                if (c < 0x20)
                    return false;
            }
        }
        if (out->size() + 1 >= limit)
            return false;
        out->push_back(char(c));
    }
    return true;
}

FileResource::FileResource(const char* path)
{
    if (!DecodeFileName(path ? path : "", &fileName, kFileNameLimit)) {
        fileName.clear();
        nameFits = false;
        DiagErr("FileResource: unusable file name %s\n", path);
    }
    struct stat st;
    // Anything but a regular file gets size 0. A file larger than INT32_MAX bytes reports that
    // maximum, though reading can go on past it.
    if (!fileName.empty() && stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        size = st.st_size > INT32_MAX ? INT32_MAX : int32_t(st.st_size);
    else
        size = 0;
}

FileResource::~FileResource() { Close(); }

bool FileResource::Open()
{
    if (stream) {
        // Each Open starts again from the beginning.
        std::fclose(stream);
        stream = nullptr;
    }
    closed = false;
    const char* path = CachedFile();
    if (path) {
        stream = OpenRegularStream(path);
        if (!stream)
            DiagOut("could not open file %s\n", path);
        else
            std::setvbuf(stream, nullptr, _IOFBF, kReadBuffer);   // a page is read in few calls
    }
    return stream != nullptr;
}

void FileResource::Close()
{
    if (closed)
        return;
    if (stream) {
        std::fclose(stream);
        stream = nullptr;
    }
    closed = true;
}

int FileResource::nextchar()
{
    if (!stream)
        return -1;
    int c = std::fgetc(stream);
    return c == EOF ? -1 : c;
}

int FileResource::ReadChar(char* buffer, unsigned long length)
{
    if (!stream || !buffer)
        return 0;
    if (length > static_cast<unsigned long>(INT_MAX))
        length = INT_MAX;
    return int(std::fread(buffer, 1, size_t(length), stream));
}

const char* FileResource::CachedFile() { return fileName.empty() ? nullptr : fileName.c_str(); }

// ---------------------------------------------------------- CacheResource

CacheResource::CacheResource(const char* logName, const char* fullPath) : FileResource(logName)
{
    // This path is used as it stands, without decoding %XX; only logName goes through
    // DecodeFileName.
    const char* full = fullPath ? fullPath : (logName ? logName : "");
    size_t n = std::strlen(full);
    cachedFile = new char[n + 1];
    std::memcpy(cachedFile, full, n + 1);
}

CacheResource::~CacheResource()
{
    // Close while cachedFile is still valid; FileResource's destructor then
    // finds the resource closed.
    Close();
    delete[] cachedFile;
    cachedFile = nullptr;
}

// An empty fileName (no logName, or a refused one) gives null even though cachedFile is set, so
// Open opens nothing.
const char* CacheResource::CachedFile() { return fileName.empty() ? nullptr : cachedFile; }
