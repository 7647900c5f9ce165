#pragma once

// File attributes (Linux extended attributes named "user." + the attribute
// name, so "META:url" is user.META:url) and the MIME type of a file.

#include "Platform/Core/SupportDefs.h"

#include <string>
#include <vector>

class BNode {
public:
    explicit BNode(const char* path);
    status_t InitCheck() const { return status; }

    // Reads at most length bytes of the attribute from offset; returns the
    // number read or a negative error (B_ENTRY_NOT_FOUND when absent).
    // The type is accepted for symmetry with WriteAttr and not checked.
    ssize_t ReadAttr(const char* name, type_code type, off_t offset, void* buffer, size_t length) const;
    ssize_t WriteAttr(const char* name, type_code type, off_t offset, const void* buffer, size_t length);
    status_t RemoveAttr(const char* name);
    // The attribute names without the "user." prefix, in the order the
    // file system lists them.
    status_t GetAttrNames(std::vector<std::string>* names) const;

    const char* Path() const { return path.c_str(); }

private:
    std::string path;
    status_t status;
};

// The file's MIME type: the "BEOS:TYPE" attribute when present, otherwise
// Qt's MIME database (by content and name). B_ENTRY_NOT_FOUND for a missing
// file. The result is NUL-terminated and cut to size - 1 bytes.
status_t get_mime_type(const char* path, char* type, size_t size);
