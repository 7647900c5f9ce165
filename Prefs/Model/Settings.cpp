/*
 * Keeps a BMessage of named values in step with one file under the common settings directory.
 * Construction reads the file into the message, the setters change it in memory and mark it dirty,
 * and destruction writes it back if it is still dirty. Fields the caller does not set therefore
 * survive a load and save. The outcome of the last load or write stays in status; the setters
 * return theirs instead.
 */
#include "Prefs/Model/Settings.h"

#include "Platform/Core/StateFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A settings file is a few kilobytes; anything far larger is not ours.
constexpr off_t kMaxSettingsFile = 16 * 1024 * 1024;

// Reads errno, so it must run straight after the failed open, before another call can change it.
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
    // Without a name, path would still be the settings directory itself. Unsetting it makes later
    // Reload and Save calls stop at B_NO_INIT.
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

// Bound to no file: path stays unset, so the write tried on destruction ends in Save with
// B_NO_INIT. Pref::CopyFrom uses such a store to carry values.
Settings::Settings() : BMessage(kSettingsWhat) {}

// The result of this write is lost; a caller that needs it calls Save first.
Settings::~Settings()
{
    if (dirty)
        Save();
}

status_t Settings::Reload()
{
    // Changes not yet saved are dropped here, even if the read below fails.
    dirty = false;
    MakeEmpty();
    what = kSettingsWhat;
    if (!path.Path())
        return status = B_NO_INIT;
    // A FIFO or device at the path must not hang the start.
    int fd = OpenRegularForRead(path.Path());
    if (fd < 0)
        return status = ErrnoStatus();
    struct stat st;
    // Checked on the open descriptor, before st_size decides how much memory to allocate.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxSettingsFile) {
        close(fd);
        return status = B_BAD_DATA;
    }
    std::vector<char> bytes(static_cast<size_t>(st.st_size));
    size_t got = 0;
    // A read may return fewer bytes than asked. If the file shrank after fstat, the loop ends at
    // zero and Unflatten gets only the bytes that arrived.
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
    int fd = OpenPrivateForWrite(path.Path(), 0);
    if (fd < 0)
        return status = ErrnoStatus();
    size_t done = 0;
    while (done < bytes.size()) {
        // Resumes after a short write: with 3000 bytes and 1000 written, the next call writes 2000
        // at offset 1000.
        ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    // Close can report a write error that pwrite did not, so it counts too.
    bool closed = close(fd) == 0;
    if (done != bytes.size() || !closed)
        return status = B_FILE_ERROR;
    // Reached only after a complete write; a failure above leaves dirty set, so a later Save or
    // the destructor tries again.
    dirty = false;
    return status = B_OK;
}

namespace {

// Replaces the first value of name when the message has one of that type,
// else adds the field.
template <typename T>
status_t SetFirst(BMessage* message, type_code type, const char* name, T value,
    status_t (BMessage::*replace)(const char*, int32, T), status_t (BMessage::*add)(const char*, T))
{
    if (message->HasData(name, type, 0))
        return (message->*replace)(name, 0, value);
    return (message->*add)(name, value);
}

}   // namespace

// The type comes from the object, not a fixed code, so this cannot go through SetFirst.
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
    return SetFirst(this, B_MESSAGE_TYPE, name, value, &BMessage::ReplaceMessage, &BMessage::AddMessage);
}

status_t Settings::SetRect(const char* name, BRect value)
{
    dirty = true;
    return SetFirst(this, B_RECT_TYPE, name, value, &BMessage::ReplaceRect, &BMessage::AddRect);
}

status_t Settings::SetPoint(const char* name, BPoint value)
{
    dirty = true;
    return SetFirst(this, B_POINT_TYPE, name, value, &BMessage::ReplacePoint, &BMessage::AddPoint);
}

status_t Settings::SetString(const char* name, const char* value)
{
    dirty = true;
    // Null means unset, and removing an absent name succeeds. In Pref::CopyFrom a null proxy name
    // thus leaves no key, and the reader keeps the field null.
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
    return SetFirst(this, B_DOUBLE_TYPE, name, value, &BMessage::ReplaceDouble, &BMessage::AddDouble);
}

status_t Settings::SetFloat(const char* name, float value)
{
    dirty = true;
    return SetFirst(this, B_FLOAT_TYPE, name, value, &BMessage::ReplaceFloat, &BMessage::AddFloat);
}

status_t Settings::SetInt64(const char* name, int64 value)
{
    dirty = true;
    return SetFirst(this, B_INT64_TYPE, name, value, &BMessage::ReplaceInt64, &BMessage::AddInt64);
}

status_t Settings::SetInt32(const char* name, int32 value)
{
    dirty = true;
    return SetFirst(this, B_INT32_TYPE, name, value, &BMessage::ReplaceInt32, &BMessage::AddInt32);
}

status_t Settings::SetInt16(const char* name, int16 value)
{
    dirty = true;
    return SetFirst(this, B_INT16_TYPE, name, value, &BMessage::ReplaceInt16, &BMessage::AddInt16);
}

status_t Settings::SetInt8(const char* name, int8 value)
{
    dirty = true;
    return SetFirst(this, B_INT8_TYPE, name, value, &BMessage::ReplaceInt8, &BMessage::AddInt8);
}

// As in the other setters, an equal value still marks the store dirty, so Pref::Save rewrites the
// file even when no preference changed.
status_t Settings::SetBool(const char* name, bool value)
{
    dirty = true;
    return SetFirst(this, B_BOOL_TYPE, name, value, &BMessage::ReplaceBool, &BMessage::AddBool);
}
