#pragma once

// Settings: a small persistent key-value store. A BMessage (what 'pref')
// whose named, typed fields are the settings, bound to one file under the
// common settings directory ("Velnor/Velnor" is
// $XDG_CONFIG_HOME/Velnor/Velnor). Constructing it reads the file; every
// setter marks the store dirty; Save (and the destructor) write the whole
// message back when it is dirty.
//
// The file holds one flattened message. It is written from its start
// without truncation: the flattened form is self-delimiting, so the tail of
// a longer earlier message left behind is ignored when reading.
//
// A missing, truncated or corrupt file leaves the message empty; failures
// are reported only through the returned and stored status.
//
// Thread: one thread per store object (the preference model opens one for
// each Load and Save).

#include "Platform/Core/Message.h"
#include "Platform/Core/Path.h"

constexpr uint32 kSettingsWhat = FourCC("pref");

class Settings : public BMessage {
public:
    // name is a relative path under the settings directory ("Velnor/Velnor").
    explicit Settings(const char* name);
    // A store bound to no file, to hold values while they are copied: Save
    // answers B_NO_INIT and nothing is ever written.
    Settings();
    ~Settings() override;
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Replaces the message by the one in the file; dirty becomes false. An
    // error (missing file, bad data) leaves the message empty.
    status_t Reload();
    // Writes the message when dirty; success at once when not.
    status_t Save();

    // Each setter marks the store dirty and replaces the first value of the
    // field of that name and type, or adds the field.
    status_t SetFlat(const char* name, const BFlattenable* value);
    status_t SetMessage(const char* name, const BMessage* value);
    status_t SetRect(const char* name, BRect value);
    status_t SetPoint(const char* name, BPoint value);
    // A null value removes every value of that name.
    status_t SetString(const char* name, const char* value);
    status_t SetDouble(const char* name, double value);
    status_t SetFloat(const char* name, float value);
    status_t SetInt64(const char* name, int64 value);
    status_t SetInt32(const char* name, int32 value);
    status_t SetInt16(const char* name, int16 value);
    status_t SetInt8(const char* name, int8 value);
    status_t SetBool(const char* name, bool value);

    // The file's path, null when the settings directory was not found.
    const char* FilePath() const { return path.Path(); }
    status_t Status() const { return status; }
    bool IsDirty() const { return dirty; }

private:
    BPath path;
    status_t status = B_NO_INIT;
    bool dirty = false;
};
