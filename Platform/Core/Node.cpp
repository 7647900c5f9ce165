/*
 * Keeps named attributes of a file in Linux extended attributes and determines a file's MIME type.
 * The constructor records whether the path was usable, and the BNode methods return that status
 * before touching the file. No descriptor is held, so each call looks the path up again. Reads and
 * partial writes both load the whole value through ReadWhole, then work on that copy.
 */
#include "Platform/Core/Node.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <QString>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

// Linux limits one attribute value to 64 KiB; larger reads are not tried.
constexpr size_t kMaxAttrSize = 64 * 1024;

// Puts names in the "user." namespace, so "BEOS:TYPE" becomes "user.BEOS:TYPE"; GetAttrNames
// strips the prefix again. The name must not be null, so callers check first.
std::string AttrKey(const char* name)
{
    return std::string("user.") + name;
}

// A missing attribute (ENODATA) and a missing file (ENOENT) give the same code. ReadWhole returns
// these codes in place of a byte count, which works only while they are negative.
status_t FromErrno(int err)
{
    switch (err) {
    case ENODATA: return B_ENTRY_NOT_FOUND;
    case ENOENT: return B_ENTRY_NOT_FOUND;
    case ENOMEM: return B_NO_MEMORY;
    case E2BIG:
    case ERANGE:
    case EINVAL: return B_BAD_VALUE;
    default: return B_ERROR;
    }
}

// The whole value of an attribute, or a negative error.
ssize_t ReadWhole(const std::string& path, const std::string& key, std::string* value)
{
    // The value may change between asking its size and reading it; try again
    // a few times when it grew.
    for (int attempt = 0; attempt < 4; ++attempt) {
        // A null buffer of size 0 asks only for the current length.
        ssize_t size = getxattr(path.c_str(), key.c_str(), nullptr, 0);
        if (size < 0)
            return FromErrno(errno);
        if (size_t(size) > kMaxAttrSize)
            return B_NO_MEMORY;
        value->assign(size_t(size), '\0');
        ssize_t got = getxattr(path.c_str(), key.c_str(), value->data(), value->size());
        if (got >= 0) {
            // The value may have shrunk since it was measured: 10 bytes expected but 6 read leaves
            // 6, without zero padding.
            value->resize(size_t(got));
            return got;
        }
        if (errno != ERANGE)
            return FromErrno(errno);
    }
    return B_ERROR;
}

}   // namespace

BNode::BNode(const char* nodePath) : path(nodePath ? nodePath : "")
{
    struct stat info;
    if (nodePath == nullptr || nodePath[0] == '\0')
        status = B_BAD_VALUE;
    else if (stat(nodePath, &info) != 0)
        status = B_ENTRY_NOT_FOUND;
    else
        status = B_OK;
}

ssize_t BNode::ReadAttr(const char* name, type_code, off_t offset, void* buffer, size_t length) const
{
    if (status != B_OK)
        return status;
    if (name == nullptr || offset < 0 || (buffer == nullptr && length > 0))
        return B_BAD_VALUE;
    std::string value;
    ssize_t size = ReadWhole(path, AttrKey(name), &value);
    if (size < 0)
        return size;
    // Reading at or past the end yields 0 bytes, and returning here keeps the subtraction below
    // from wrapping.
    if (size_t(offset) >= value.size())
        return 0;
    size_t count = value.size() - size_t(offset);
    if (count > length)
        count = length;
    if (count > 0)
        std::memcpy(buffer, value.data() + offset, count);
    return ssize_t(count);
}

ssize_t BNode::WriteAttr(const char* name, type_code, off_t offset, const void* buffer, size_t length)
{
    if (status != B_OK)
        return status;
    if (name == nullptr || offset < 0 || (buffer == nullptr && length > 0))
        return B_BAD_VALUE;
    // Testing length first keeps the subtraction from wrapping. With a length of 100, the highest
    // offset allowed is 65536 - 100 = 65436.
    if (length > kMaxAttrSize || size_t(offset) > kMaxAttrSize - length)
        return B_BAD_VALUE;
    std::string key = AttrKey(name);
    // Writing from the start replaces the value; a later offset patches the
    // existing value (zero-filled up to the offset).
    std::string value;
    if (offset > 0) {
        ssize_t old = ReadWhole(path, key, &value);
        if (old < 0 && old != B_ENTRY_NOT_FOUND)
            return old;
        if (old < 0)
            value.clear();
        // Grows but never cuts. On a 10-byte value, 3 bytes at offset 4 leave bytes 7 to 9 alone;
        // 3 bytes at offset 12 make it 15 long, with bytes 10 and 11 zero.
        if (value.size() < size_t(offset) + length)
            value.resize(size_t(offset) + length, '\0');
        if (length > 0)
            std::memcpy(value.data() + offset, buffer, length);
    } else {
        value.assign(static_cast<const char*>(buffer), length);
    }
    if (setxattr(path.c_str(), key.c_str(), value.data(), value.size(), 0) != 0)
        return errno == ENOTSUP ? B_ERROR : FromErrno(errno);
    return ssize_t(length);
}

status_t BNode::RemoveAttr(const char* name)
{
    if (status != B_OK)
        return status;
    if (name == nullptr)
        return B_BAD_VALUE;
    if (removexattr(path.c_str(), AttrKey(name).c_str()) != 0)
        return FromErrno(errno);
    return B_OK;
}

status_t BNode::GetAttrNames(std::vector<std::string>* names) const
{
    if (names == nullptr)
        return B_BAD_VALUE;
    // Cleared before the status check, so a failed call leaves no old names behind.
    names->clear();
    if (status != B_OK)
        return status;
    std::string list;
    for (int attempt = 0; attempt < 4; ++attempt) {
        ssize_t size = listxattr(path.c_str(), nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? B_OK : FromErrno(errno);
        list.assign(size_t(size), '\0');
        ssize_t got = listxattr(path.c_str(), list.data(), list.size());
        if (got >= 0) {
            list.resize(size_t(got));
            break;
        }
        // The last attempt must return here; otherwise the loop would end with a list that was
        // never filled.
        if (errno != ERANGE || attempt == 3)
            return FromErrno(errno);
    }
    size_t at = 0;
    while (at < list.size()) {
        // Names arrive NUL-separated: for "user.a" and "user.bc" the scan starts at 0, then 7, and
        // yields "a" and "bc". Other namespaces are skipped.
        size_t end = list.find('\0', at);
        if (end == std::string::npos)
            end = list.size();
        std::string entry = list.substr(at, end - at);
        if (entry.compare(0, 5, "user.") == 0 && entry.size() > 5)
            names->push_back(entry.substr(5));
        at = end + 1;
    }
    return B_OK;
}

// A stored, non-empty type attribute wins; otherwise Qt determines the type. A long result is cut
// yet still returns B_OK: "text/plain" with size 5 gives "text".
status_t get_mime_type(const char* path, char* type, size_t size)
{
    if (path == nullptr || type == nullptr || size == 0)
        return B_BAD_VALUE;
    type[0] = '\0';
    struct stat info;
    if (stat(path, &info) != 0)
        return B_ENTRY_NOT_FOUND;
    std::string found;
    std::string attr;
    if (ReadWhole(path, AttrKey("BEOS:TYPE"), &attr) > 0) {
        // Stored with or without its terminator; stop at the first NUL.
        found = attr.substr(0, attr.find('\0'));
    }
    if (found.empty()) {
        QMimeDatabase database;   // a handle on the shared, thread-safe database
        found = database.mimeTypeForFile(QString::fromLocal8Bit(path)).name().toStdString();
    }
    if (found.empty())
        return B_ERROR;
    size_t count = found.size() < size - 1 ? found.size() : size - 1;
    std::memcpy(type, found.data(), count);
    type[count] = '\0';
    return B_OK;
}
