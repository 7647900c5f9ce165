#include "Prefs/Model/Settings.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A settings file is a few kilobytes; anything far larger is not ours.
constexpr off_t kMaxSettingsFile = 16 * 1024 * 1024;

status_t ErrnoStatus()
{
    return errno == ENOENT ? B_ENTRY_NOT_FOUND : B_FILE_ERROR;
}

}   // namespace

Settings::Settings(const char* name) : BMessage(kSettingsWhat)
{
    status = find_directory(B_COMMON_SETTINGS_DIRECTORY, &path);
    if (status != B_OK)
        return;
    if (!name || !name[0]) {
        path.Unset();
        status = B_BAD_VALUE;
        return;
    }
    status = path.Append(name);
    if (status != B_OK) {
        path.Unset();
        return;
    }
    Reload();
}

Settings::~Settings()
{
    if (dirty)
        Save();
}

status_t Settings::Reload()
{
    dirty = false;
    MakeEmpty();
    what = kSettingsWhat;
    if (!path.Path())
        return status = B_NO_INIT;
    int fd = open(path.Path(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return status = ErrnoStatus();
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxSettingsFile) {
        close(fd);
        return status = B_BAD_DATA;
    }
    std::vector<char> bytes(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    close(fd);
    status = Unflatten(bytes.data(), ssize_t(got));
    if (status != B_OK) {
        // A truncated or corrupt file: the store starts empty, so every
        // reader keeps its defaults.
        MakeEmpty();
        what = kSettingsWhat;
    }
    return status;
}

status_t Settings::Save()
{
    if (!dirty)
        return B_OK;
    if (!path.Path())
        return status = B_NO_INIT;
    ssize_t size = FlattenedSize();
    if (size < 0)
        return status = B_ERROR;
    std::vector<char> bytes(static_cast<size_t>(size));
    status = Flatten(bytes.data(), size);
    if (status != B_OK)
        return status;
    // Write-only and create, without truncation (see the header).
    int fd = open(path.Path(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return status = ErrnoStatus();
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    bool closed = close(fd) == 0;
    if (done != bytes.size() || !closed)
        return status = B_FILE_ERROR;
    dirty = false;
    return status = B_OK;
}

status_t Settings::SetFlat(const char* name, const BFlattenable* value)
{
    dirty = true;
    if (HasFlat(name, 0, value))
        return ReplaceFlat(name, 0, value);
    return AddFlat(name, value);
}

status_t Settings::SetMessage(const char* name, const BMessage* value)
{
    dirty = true;
    if (HasMessage(name, 0))
        return ReplaceMessage(name, 0, value);
    return AddMessage(name, value);
}

status_t Settings::SetRect(const char* name, BRect value)
{
    dirty = true;
    if (HasRect(name, 0))
        return ReplaceRect(name, 0, value);
    return AddRect(name, value);
}

status_t Settings::SetPoint(const char* name, BPoint value)
{
    dirty = true;
    if (HasPoint(name, 0))
        return ReplacePoint(name, 0, value);
    return AddPoint(name, value);
}

status_t Settings::SetString(const char* name, const char* value)
{
    dirty = true;
    if (!value) {
        status_t removed = RemoveName(name);
        return removed == B_NAME_NOT_FOUND ? B_OK : removed;
    }
    if (HasString(name, 0))
        return ReplaceString(name, 0, value);
    return AddString(name, value);
}

status_t Settings::SetDouble(const char* name, double value)
{
    dirty = true;
    if (HasDouble(name, 0))
        return ReplaceDouble(name, 0, value);
    return AddDouble(name, value);
}

status_t Settings::SetFloat(const char* name, float value)
{
    dirty = true;
    if (HasFloat(name, 0))
        return ReplaceFloat(name, 0, value);
    return AddFloat(name, value);
}

status_t Settings::SetInt64(const char* name, int64 value)
{
    dirty = true;
    if (HasInt64(name, 0))
        return ReplaceInt64(name, 0, value);
    return AddInt64(name, value);
}

status_t Settings::SetInt32(const char* name, int32 value)
{
    dirty = true;
    if (HasInt32(name, 0))
        return ReplaceInt32(name, 0, value);
    return AddInt32(name, value);
}

status_t Settings::SetInt16(const char* name, int16 value)
{
    dirty = true;
    if (HasInt16(name, 0))
        return ReplaceInt16(name, 0, value);
    return AddInt16(name, value);
}

status_t Settings::SetInt8(const char* name, int8 value)
{
    dirty = true;
    if (HasInt8(name, 0))
        return ReplaceInt8(name, 0, value);
    return AddInt8(name, value);
}

status_t Settings::SetBool(const char* name, bool value)
{
    dirty = true;
    if (HasBool(name, 0))
        return ReplaceBool(name, 0, value);
    return AddBool(name, value);
}
