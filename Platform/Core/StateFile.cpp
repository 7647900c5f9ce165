#include "Platform/Core/StateFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// fd when it is open on a regular file, made blocking again; else -1 with
// errno EINVAL (the descriptor is closed).
int KeepIfRegular(int fd)
{
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

}   // namespace

int OpenRegularForRead(const char* path)
{
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    // O_NONBLOCK: opening a FIFO returns at once instead of waiting for a
    // writer; KeepIfRegular then refuses it.
    return KeepIfRegular(open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

FILE* OpenRegularStream(const char* path)
{
    int fd = OpenRegularForRead(path);
    if (fd < 0)
        return nullptr;
    FILE* stream = fdopen(fd, "r");
    if (!stream)
        close(fd);
    return stream;
}

int OpenPrivateForWrite(const char* path, int flags)
{
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    return KeepIfRegular(open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags, 0600));
}

FILE* OpenPrivateStream(const char* path, int flags, const char* mode)
{
    int fd = OpenPrivateForWrite(path, flags);
    if (fd < 0)
        return nullptr;
    FILE* stream = fdopen(fd, mode);
    if (!stream)
        close(fd);
    return stream;
}

bool ReadStateLine(FILE* in, std::string* line, size_t limit, bool* cut, bool* nul)
{
    line->clear();
    *cut = false;
    *nul = false;
    int c = getc_unlocked(in);
    if (c == EOF)
        return false;
    for (; c != EOF && c != '\n'; c = getc_unlocked(in)) {
        if (c == '\0')
            *nul = true;
        if (line->size() < limit)
            line->push_back(char(c));
        else
            *cut = true;
    }
    return true;
}
