#pragma once

// Opening the browser's own state files (settings, cookies, the cache log
// and cache files) so that what stands at the path cannot hang or redirect
// the program: reads take regular files only, without blocking on a FIFO;
// writes never follow a symbolic link and create what they make private to
// the user.

#include <cstdio>
#include <string>

// A read-only descriptor of path when it is a regular file, else -1
// (errno set: EINVAL for a FIFO, a device or a folder).
int OpenRegularForRead(const char* path);

// The same as a stdio stream ("r"), or null.
FILE* OpenRegularStream(const char* path);

// Opens path for writing with the given extra flags (O_TRUNC, O_APPEND, ...),
// creating it with mode 0600. A symbolic link or anything but a regular file
// at the path is refused (-1, errno ELOOP or EINVAL).
int OpenPrivateForWrite(const char* path, int flags);

// The same as a stdio stream in mode ("w", "a"), or null.
FILE* OpenPrivateStream(const char* path, int flags, const char* mode);

// Reads the next line of in into line, without its line feed. At most limit
// bytes are kept; *cut tells that the line was longer and *nul that it held
// a NUL byte (a line that is not text). False at the end of the stream.
bool ReadStateLine(FILE* in, std::string* line, size_t limit, bool* cut, bool* nul);
