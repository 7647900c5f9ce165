/*
 * Declares a container of named values together with two kinds of value it can carry: file
 * references and objects that turn themselves into bytes. Callers fill it through typed Add calls
 * or through AddData with an explicit type code, and read it back with the same name and type.
 * Overloads of Find and Replace without an index forward to the indexed form with index 0, so
 * names holding one value need no index. The whole content can also be flattened to a buffer or
 * stream and rebuilt from it.
 */
#pragma once

// BMessage: a command code ("what") with named, typed fields. Each name holds
// one or more values of a single type, addressed by index. Used for posting
// between threads, for archives and for the settings file.

#include "Platform/Core/Geometry.h"
#include "Platform/Core/SupportDefs.h"

#include <memory>
#include <string>
#include <vector>

// Declared only by name because the header uses nothing but pointers to it; code that calls its
// members needs the full definition.
class BDataIO;

// A file reference. On this platform a reference is the file's path.
struct entry_ref {
    std::string path;
    entry_ref() = default;
    // A null path gives an empty reference, since building a std::string from null is undefined.
    // Being explicit, it stops a plain C string from silently becoming a reference.
    explicit entry_ref(const char* p) : path(p ? p : "") {}
    // The pointer belongs to the path member: it goes stale when the reference is assigned to or
    // destroyed.
    const char* Path() const { return path.c_str(); }
    std::string Leaf() const;   // the last component of the path
    // Compares the spelling, not the file: "/a/b" and "/a/./b" differ here although both lead to
    // the same file. Nothing in this struct normalises a path.
    bool operator==(const entry_ref& o) const { return path == o.path; }
};

// An object that can be stored in a message as raw bytes of its own type.
class BFlattenable {
public:
    virtual ~BFlattenable() = default;
    virtual bool IsFixedSize() const = 0;
    virtual type_code TypeCode() const = 0;
    virtual ssize_t FlattenedSize() const = 0;
    virtual status_t Flatten(void* buffer, ssize_t size) const = 0;
    // The default accepts just the object's own code. A class able to read a second format
    // overrides this and then uses the code passed to Unflatten to tell the formats apart.
    virtual bool AllowsTypeCode(type_code code) const { return code == TypeCode(); }
    virtual status_t Unflatten(type_code code, const void* buffer, ssize_t size) = 0;
};

class BMessage {
public:
    uint32 what = 0;

    BMessage();
    explicit BMessage(uint32 what);
    // Copying has to be written out, because the vector of unique_ptr below cannot be copied by
    // default. Declaring these two also suppresses the implicit move operations, so std::move on a
    // message still makes a copy.
    BMessage(const BMessage& other);
    BMessage& operator=(const BMessage& other);
    // Defined out of line because Field is incomplete here: destroying a unique_ptr to it needs
    // the full type, so a defaulted body in this header would not compile for includers. Virtual,
    // so a subclass can be deleted through a BMessage pointer.
    virtual ~BMessage();

    // Field information. GetInfo by index enumerates the names (in the order
    // they were first added), optionally only those of one type.
    int32 CountNames(type_code type = B_ANY_TYPE) const;
    // To enumerate, start at index 0 and go up to CountNames called with the same type. Here the
    // index picks a name, whereas in the Find and Replace calls it picks a value within one name.
    status_t GetInfo(type_code type, int32 index, const char** nameFound, type_code* typeFound,
        int32* countFound = nullptr) const;
    status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = nullptr) const;
    bool IsEmpty() const;
    void MakeEmpty();

    // Generic access. Add appends a value to the name (B_BAD_TYPE when the
    // name exists with another type); Find and Replace address the index-th
    // value; Remove drops one value or a whole name.
    status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes);
    // Hands back a pointer and a byte count instead of filling a caller's buffer, so no size need
    // be known beforehand.
    status_t FindData(const char* name, type_code type, int32 index, const void** data,
        ssize_t* numBytes) const;
    status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const
    {
        return FindData(name, type, 0, data, numBytes);
    }
    status_t ReplaceData(const char* name, type_code type, int32 index, const void* data, ssize_t numBytes);
    // With the default index this drops the first value alone: a name holding 5, 6 and 7 keeps 6
    // and 7. Use RemoveName to drop them all.
    status_t RemoveData(const char* name, int32 index = 0);
    status_t RemoveName(const char* name);
    bool HasData(const char* name, type_code type, int32 index = 0) const;

    // Typed access. Strings are stored with their terminating NUL; a found
    // string points into the message and lives until the field changes.
    status_t AddString(const char* name, const char* value);
    // Passing c_str() loses the length, so a string with an embedded NUL is cut there: the five
    // characters a, b, NUL, c, d are added as "ab". Use AddData for such bytes.
    status_t AddString(const char* name, const std::string& value) { return AddString(name, value.c_str()); }
    status_t AddInt8(const char* name, int8 value);
    status_t AddInt16(const char* name, int16 value);
    status_t AddInt32(const char* name, int32 value);
    status_t AddInt64(const char* name, int64 value);
    status_t AddBool(const char* name, bool value);
    status_t AddFloat(const char* name, float value);
    status_t AddDouble(const char* name, double value);
    // Stores an address, not what it points to: a const void* carries no size to copy by. The
    // pointee must outlive its use by the receiver, and the value means nothing once the message
    // is read in another process.
    status_t AddPointer(const char* name, const void* value);
    status_t AddRect(const char* name, BRect value);
    status_t AddPoint(const char* name, BPoint value);
    status_t AddMessage(const char* name, const BMessage* value);
    status_t AddRef(const char* name, const entry_ref* value);
    status_t AddFlat(const char* name, const BFlattenable* value);

    status_t FindString(const char* name, int32 index, const char** value) const;
    status_t FindString(const char* name, const char** value) const { return FindString(name, 0, value); }
    status_t FindInt8(const char* name, int32 index, int8* value) const;
    status_t FindInt8(const char* name, int8* value) const { return FindInt8(name, 0, value); }
    status_t FindInt16(const char* name, int32 index, int16* value) const;
    status_t FindInt16(const char* name, int16* value) const { return FindInt16(name, 0, value); }
    status_t FindInt32(const char* name, int32 index, int32* value) const;
    status_t FindInt32(const char* name, int32* value) const { return FindInt32(name, 0, value); }
    status_t FindInt64(const char* name, int32 index, int64* value) const;
    status_t FindInt64(const char* name, int64* value) const { return FindInt64(name, 0, value); }
    status_t FindBool(const char* name, int32 index, bool* value) const;
    status_t FindBool(const char* name, bool* value) const { return FindBool(name, 0, value); }
    status_t FindFloat(const char* name, int32 index, float* value) const;
    status_t FindFloat(const char* name, float* value) const { return FindFloat(name, 0, value); }
    status_t FindDouble(const char* name, int32 index, double* value) const;
    status_t FindDouble(const char* name, double* value) const { return FindDouble(name, 0, value); }
    // Takes a plain void**, although AddPointer accepts a const void*. The constness is lost on
    // the way, so the receiver must know whether it may write through the pointer.
    status_t FindPointer(const char* name, int32 index, void** value) const;
    status_t FindPointer(const char* name, void** value) const { return FindPointer(name, 0, value); }
    status_t FindRect(const char* name, int32 index, BRect* value) const;
    status_t FindRect(const char* name, BRect* value) const { return FindRect(name, 0, value); }
    status_t FindPoint(const char* name, int32 index, BPoint* value) const;
    status_t FindPoint(const char* name, BPoint* value) const { return FindPoint(name, 0, value); }
    status_t FindMessage(const char* name, int32 index, BMessage* value) const;
    status_t FindMessage(const char* name, BMessage* value) const { return FindMessage(name, 0, value); }
    status_t FindRef(const char* name, int32 index, entry_ref* value) const;
    status_t FindRef(const char* name, entry_ref* value) const { return FindRef(name, 0, value); }
    // BFlattenable is abstract, so the caller must first create an object of the right concrete
    // class and pass it in to be filled.
    status_t FindFlat(const char* name, int32 index, BFlattenable* value) const;
    status_t FindFlat(const char* name, BFlattenable* value) const { return FindFlat(name, 0, value); }

    // Unlike AddString there is no overload for std::string; pass c_str().
    status_t ReplaceString(const char* name, int32 index, const char* value);
    status_t ReplaceString(const char* name, const char* value) { return ReplaceString(name, 0, value); }
    status_t ReplaceInt8(const char* name, int32 index, int8 value);
    status_t ReplaceInt8(const char* name, int8 value) { return ReplaceInt8(name, 0, value); }
    status_t ReplaceInt16(const char* name, int32 index, int16 value);
    status_t ReplaceInt16(const char* name, int16 value) { return ReplaceInt16(name, 0, value); }
    // Mind the argument order, as index and value are both integers and a swap compiles silently.
    // ReplaceInt32("n", 1, 5) puts 5 in the second value, while ReplaceInt32("n", 5) puts it in
    // the first.
    status_t ReplaceInt32(const char* name, int32 index, int32 value);
    status_t ReplaceInt32(const char* name, int32 value) { return ReplaceInt32(name, 0, value); }
    status_t ReplaceInt64(const char* name, int32 index, int64 value);
    status_t ReplaceInt64(const char* name, int64 value) { return ReplaceInt64(name, 0, value); }
    status_t ReplaceBool(const char* name, int32 index, bool value);
    status_t ReplaceBool(const char* name, bool value) { return ReplaceBool(name, 0, value); }
    status_t ReplaceFloat(const char* name, int32 index, float value);
    status_t ReplaceFloat(const char* name, float value) { return ReplaceFloat(name, 0, value); }
    status_t ReplaceDouble(const char* name, int32 index, double value);
    status_t ReplaceDouble(const char* name, double value) { return ReplaceDouble(name, 0, value); }
    status_t ReplacePointer(const char* name, int32 index, const void* value);
    status_t ReplacePointer(const char* name, const void* value) { return ReplacePointer(name, 0, value); }
    status_t ReplaceRect(const char* name, int32 index, BRect value);
    status_t ReplaceRect(const char* name, BRect value) { return ReplaceRect(name, 0, value); }
    status_t ReplacePoint(const char* name, int32 index, BPoint value);
    status_t ReplacePoint(const char* name, BPoint value) { return ReplacePoint(name, 0, value); }
    status_t ReplaceMessage(const char* name, int32 index, const BMessage* value);
    status_t ReplaceMessage(const char* name, const BMessage* value) { return ReplaceMessage(name, 0, value); }
    status_t ReplaceRef(const char* name, int32 index, const entry_ref* value);
    status_t ReplaceRef(const char* name, const entry_ref* value) { return ReplaceRef(name, 0, value); }
    status_t ReplaceFlat(const char* name, int32 index, const BFlattenable* value);
    status_t ReplaceFlat(const char* name, const BFlattenable* value) { return ReplaceFlat(name, 0, value); }

    // Each of these asks HasData for one fixed type code, so the question is about a value of that
    // type, not merely about the name being in use.
    bool HasString(const char* name, int32 index = 0) const { return HasData(name, B_STRING_TYPE, index); }
    bool HasInt8(const char* name, int32 index = 0) const { return HasData(name, B_INT8_TYPE, index); }
    bool HasInt16(const char* name, int32 index = 0) const { return HasData(name, B_INT16_TYPE, index); }
    bool HasInt32(const char* name, int32 index = 0) const { return HasData(name, B_INT32_TYPE, index); }
    bool HasInt64(const char* name, int32 index = 0) const { return HasData(name, B_INT64_TYPE, index); }
    bool HasBool(const char* name, int32 index = 0) const { return HasData(name, B_BOOL_TYPE, index); }
    bool HasFloat(const char* name, int32 index = 0) const { return HasData(name, B_FLOAT_TYPE, index); }
    bool HasDouble(const char* name, int32 index = 0) const { return HasData(name, B_DOUBLE_TYPE, index); }
    bool HasPointer(const char* name, int32 index = 0) const { return HasData(name, B_POINTER_TYPE, index); }
    bool HasRect(const char* name, int32 index = 0) const { return HasData(name, B_RECT_TYPE, index); }
    bool HasPoint(const char* name, int32 index = 0) const { return HasData(name, B_POINT_TYPE, index); }
    bool HasMessage(const char* name, int32 index = 0) const { return HasData(name, B_MESSAGE_TYPE, index); }
    bool HasRef(const char* name, int32 index = 0) const { return HasData(name, B_REF_TYPE, index); }
    // Takes an object because the type code is not fixed as in the calls above; a BFlattenable
    // reports its own through TypeCode().
    bool HasFlat(const char* name, const BFlattenable* value) const;
    bool HasFlat(const char* name, int32 index, const BFlattenable* value) const;

    // Serialisation. The byte format is documented in Message.cpp; it is
    // self-delimiting, so bytes after a message are ignored. Unflatten
    // rejects truncated or corrupt input (B_BAD_DATA) and leaves the message
    // empty; it never reads past size bytes.
    ssize_t FlattenedSize() const;
    // Call FlattenedSize() first, allocate that many bytes and pass the count as size. Changing
    // the message in between can make the count wrong.
    status_t Flatten(char* buffer, ssize_t size) const;
    status_t Flatten(BDataIO* stream, ssize_t* size = nullptr) const;
    // Since bad input leaves the message empty, earlier content is lost even on failure. Unflatten
    // into a separate message when the old one still matters.
    status_t Unflatten(const char* buffer, ssize_t size);
    status_t Unflatten(BDataIO* stream);

    // Writes a readable dump of the message to standard output.
    void PrintToStream() const;

private:
    // Kept incomplete so the storage layout can change without recompiling the users of this
    // header.
    struct Field;
    // Order matters, as GetInfo enumerates names by it. Each Field is allocated on its own, so its
    // address stays the same when the vector grows, but a Field pointer dies when its entry is
    // removed.
    std::vector<std::unique_ptr<Field>> fields;
    // Returns a mutable Field even from a const message, because a unique_ptr does not pass its
    // constness on to what it owns. The compiler will not stop a const method from changing a
    // field through it.
    Field* FindField(const char* name) const;
};
