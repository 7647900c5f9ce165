// BMessage: named, typed fields and their byte format.
//
// Flattened format (every integer is an unsigned 32-bit little-endian word):
//
//   magic        0x314D4E56 (the bytes "VNM1")
//   total        length in bytes of the whole flattened message, header included
//   what         the command code
//   fieldCount   number of fields
//   fieldCount times:
//     type       the field's type code
//     nameLength length of the name in bytes (no terminator; no NUL inside)
//     name       nameLength bytes
//     valueCount number of values, at least 1
//     valueCount times:
//       length   number of bytes of the value
//       bytes    the value (see below)
//
// The message ends exactly total bytes after its first byte; whatever follows
// is not part of it, so a message written over a longer old file reads back
// unchanged. Values are stored as they lie in memory on this machine:
// integers, floats and doubles in native (little-endian) order, bool as one
// byte 0 or 1, a point as two floats (x, y), a rectangle as four floats
// (left, top, right, bottom), a pointer as its address, a string with its
// terminating NUL, a reference as its path without terminator, a nested
// message as its own flattened form (total equal to the value's length), and
// raw and flattenable data as their bytes.
//
// Unflatten trusts nothing: every length and count is checked against the
// bytes that remain before it is used, fixed-size types must have their exact
// size, strings must end in their NUL, names must be unique, nested messages
// are checked recursively up to kMaxDepth levels, and a message larger than
// kMaxFlattenedSize is refused.

#include "Platform/Core/Message.h"

#include "Platform/Core/DataIO.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace {

constexpr uint32 kMagic = 0x314D4E56;
// Four words: magic, total, what and fieldCount. Parse relies on this when it reads them without
// checking each result.
constexpr size_t kHeaderSize = 16;
// 268,435,456 bytes, which fits a 32-bit word, so a length that passed this limit can be written
// as a uint32 without losing bits.
constexpr size_t kMaxFlattenedSize = 256u * 1024 * 1024;
// The outermost message has depth 0 and Parse refuses depths above this value, so 64 levels nested
// below the outermost one still pass. The limit bounds the recursion, and with it the stack that a
// deeply nested input can use.
constexpr int kMaxDepth = 64;

// The size every value of a type must have, or 0 for variable-size types.
size_t FixedSize(type_code type)
{
    switch (type) {
    case B_INT8_TYPE: return 1;
    case B_BOOL_TYPE: return 1;
    case B_INT16_TYPE: return 2;
    case B_INT32_TYPE: return 4;
    case B_INT64_TYPE: return 8;
    case B_FLOAT_TYPE: return 4;
    case B_DOUBLE_TYPE: return 8;
    case B_POINTER_TYPE: return sizeof(void*);
    case B_POINT_TYPE: return 2 * sizeof(float);
    case B_RECT_TYPE: return 4 * sizeof(float);
    // Zero means only that no exact size is demanded; ValueFits still checks the terminator of a
    // string.
    default: return 0;
    }
}

// Reads from a byte range and never beyond it.
struct Reader {
    // Unsigned, because a byte of 0x80 or more would be sign-extended as a plain signed char and
    // spoil the upper bits of the word built from it.
    const unsigned char* at;
    size_t left;

    // Builds the value from single bytes, lowest first, so neither alignment nor the machine's
    // byte order matters: 44 01 00 00 gives 0x144, or 324. A failed read leaves the position, the
    // remaining count and the output as they were.
    bool Word(uint32* value)
    {
        if (left < 4)
            return false;
        *value = uint32(at[0]) | (uint32(at[1]) << 8) | (uint32(at[2]) << 16) | (uint32(at[3]) << 24);
        at += 4;
        left -= 4;
        return true;
    }
    // Hands out a pointer into the buffer, not a copy, so the result lives only as long as the
    // buffer. The count is compared with what is left instead of being added to the pointer first,
    // which keeps a huge length from overflowing the address.
    bool Bytes(size_t count, const char** bytes)
    {
        if (left < count)
            return false;
        *bytes = reinterpret_cast<const char*>(at);
        at += count;
        left -= count;
        return true;
    }
};

// Returned by FindData for a value of zero bytes, since data() of an empty vector may be null. The
// caller gets a pointer it can hold on to, with a length of 0.
const char kEmpty[1] = {0};

// Takes the highest byte first, so 0x41424344 reads "ABCD". Bytes outside printable ASCII become
// dots, which keeps small numeric codes harmless on a terminal: 5 reads "....".
std::string FourCCText(uint32 code)
{
    char text[5];
    for (int i = 0; i < 4; ++i) {
        unsigned char c = (unsigned char)(code >> (24 - 8 * i));
        text[i] = (c >= 0x20 && c < 0x7F) ? char(c) : '.';
    }
    text[4] = '\0';
    return text;
}

}   // namespace

// One name with one type and its values as raw bytes. Every value has passed ValueFits for that
// type, and a field has at least one value: AddData appends right after creating it, RemoveData
// deletes a field it empties, and Parse refuses a count of zero. Names are unique within a
// message.
struct BMessage::Field {
    std::string name;
    type_code type;
    std::vector<std::vector<char>> values;
};

// "/a/b.txt" gives "b.txt", a path without a slash is returned whole, and a path ending in a slash
// gives an empty string.
std::string entry_ref::Leaf() const
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

BMessage::BMessage() = default;

BMessage::BMessage(uint32 command) : what(command) {}

// Copies the fields themselves, not the pointers to them, so the two messages share no data
// afterwards.
BMessage::BMessage(const BMessage& other) : what(other.what)
{
    for (const auto& field : other.fields)
        fields.push_back(std::make_unique<Field>(*field));
}

BMessage& BMessage::operator=(const BMessage& other)
{
    if (this != &other) {
        // The copy is built aside and swapped in, so if an allocation throws halfway, this message
        // still has its old fields and command.
        std::vector<std::unique_ptr<Field>> copy;
        for (const auto& field : other.fields)
            copy.push_back(std::make_unique<Field>(*field));
        fields.swap(copy);
        what = other.what;
    }
    return *this;
}

// Defaulted here and not in the class because destroying the owned fields needs the complete Field
// type, which only this source file defines.
BMessage::~BMessage() = default;

// Searches in insertion order and returns null for a null or unknown name. The pointer stays valid
// while other fields are added, because each Field is a separate heap object, but not once its
// field is removed or the message is cleared or assigned to. Although the method is const, the
// Field it returns can be changed, and AddData and ReplaceData depend on that.
BMessage::Field* BMessage::FindField(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (const auto& field : fields) {
        if (field->name == name)
            return field.get();
    }
    return nullptr;
}

int32 BMessage::CountNames(type_code type) const
{
    int32 count = 0;
    for (const auto& field : fields) {
        if (type == B_ANY_TYPE || field->type == type)
            ++count;
    }
    return count;
}

// The index counts only the fields that match the type. With an int32, a string and another int32
// field, type int32 and index 1 give the third field. The name returned points into the field and
// is valid only as long as the field is.
status_t BMessage::GetInfo(type_code type, int32 index, const char** nameFound, type_code* typeFound,
    int32* countFound) const
{
    if (index < 0)
        return B_BAD_INDEX;
    int32 seen = 0;
    for (const auto& field : fields) {
        if (type != B_ANY_TYPE && field->type != type)
            continue;
        if (seen++ == index) {
            if (nameFound)
                *nameFound = field->name.c_str();
            if (typeFound)
                *typeFound = field->type;
            if (countFound)
                *countFound = int32(field->values.size());
            return B_OK;
        }
    }
    // Tells "no field of this type" from "not that many of them". An empty message therefore
    // answers B_BAD_TYPE even for B_ANY_TYPE.
    return seen == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const
{
    if (name == nullptr)
        return B_BAD_VALUE;
    Field* field = FindField(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (typeFound)
        *typeFound = field->type;
    if (countFound)
        *countFound = int32(field->values.size());
    return B_OK;
}

bool BMessage::IsEmpty() const
{
    return fields.empty();
}

void BMessage::MakeEmpty()
{
    fields.clear();
}

namespace {

// Checks one value as Unflatten and AddData accept it.
bool ValueFits(type_code type, const char* data, size_t size)
{
    size_t fixed = FixedSize(type);
    if (fixed != 0)
        return size == fixed;
    // The size is tested first, because with zero bytes size - 1 would wrap around. Only the last
    // byte has to be NUL; a string value may hold further NULs before it.
    if (type == B_STRING_TYPE)
        return size > 0 && data[size - 1] == '\0';
    return true;
}

// The stored form of a value handed to AddData or ReplaceData: a string
// handed over without its terminator gets one, so that FindString always
// returns a terminated string. False when the value does not fit the type.
bool MakeValue(type_code type, const void* data, ssize_t numBytes, std::vector<char>* value)
{
    const char* bytes = static_cast<const char*>(data);
    value->assign(bytes, bytes + numBytes);
    // "ab" handed over with a length of 2 is stored as three bytes, and with a length of 3 it is
    // stored unchanged. A string of zero bytes becomes a single NUL.
    if (type == B_STRING_TYPE && (value->empty() || value->back() != '\0'))
        value->push_back('\0');
    return ValueFits(type, value->data(), value->size());
}

}   // namespace

// Appends a value, creating the field when the name is new. The first value fixes the field's
// type, and a later value of another type is refused, not converted. B_ANY_TYPE is refused because
// the lookups use it as a wildcard, so it cannot be the type of a stored field.
status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes)
{
    if (name == nullptr || type == B_ANY_TYPE || numBytes < 0 || (data == nullptr && numBytes > 0))
        return B_BAD_VALUE;
    if (size_t(numBytes) > kMaxFlattenedSize)
        return B_NO_MEMORY;
    std::vector<char> value;
    // Done before the field is looked up or created, so a value that does not fit cannot leave a
    // field without values behind.
    if (!MakeValue(type, data, numBytes, &value))
        return B_BAD_VALUE;
    Field* field = FindField(name);
    if (field == nullptr) {
        auto made = std::make_unique<Field>();
        made->name = name;
        made->type = type;
        // Taken before the pointer is moved into the vector; the Field itself stays where it is on
        // the heap, so this address remains good.
        field = made.get();
        fields.push_back(std::move(made));
    } else if (field->type != type) {
        return B_BAD_TYPE;
    }
    field->values.push_back(std::move(value));
    return B_OK;
}

// Gives access to the stored bytes without copying them. The pointer must not be used after the
// value is replaced or removed, or the message is cleared. numBytes may be null, and on an error
// neither output is written.
status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
    ssize_t* numBytes) const
{
    if (name == nullptr || data == nullptr)
        return B_BAD_VALUE;
    Field* field = FindField(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (type != B_ANY_TYPE && field->type != type)
        return B_BAD_TYPE;
    if (index < 0 || size_t(index) >= field->values.size())
        return B_BAD_INDEX;
    const std::vector<char>& value = field->values[size_t(index)];
    *data = value.empty() ? kEmpty : value.data();
    if (numBytes)
        *numBytes = ssize_t(value.size());
    return B_OK;
}

// Unlike AddData, this accepts B_ANY_TYPE, which here means "whatever type the field has". It
// changes only an existing value and does not append: an index equal to the number of values is
// B_BAD_INDEX.
status_t BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data,
    ssize_t numBytes)
{
    if (name == nullptr || numBytes < 0 || (data == nullptr && numBytes > 0))
        return B_BAD_VALUE;
    Field* field = FindField(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (type != B_ANY_TYPE && field->type != type)
        return B_BAD_TYPE;
    if (index < 0 || size_t(index) >= field->values.size())
        return B_BAD_INDEX;
    std::vector<char> value;
    // Checked against the field's own type, not the argument, which may be the wildcard. The old
    // value stays in place when the new one does not fit.
    if (!MakeValue(field->type, data, numBytes, &value))
        return B_BAD_VALUE;
    field->values[size_t(index)] = std::move(value);
    return B_OK;
}

status_t BMessage::RemoveData(const char* name, int32 index)
{
    if (name == nullptr)
        return B_BAD_VALUE;
    Field* field = FindField(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (index < 0 || size_t(index) >= field->values.size())
        return B_BAD_INDEX;
    // The values behind the removed one move down by one: after index 0 of three is removed, the
    // old index 1 is found at 0. Code that removes in a loop has to count from the end or stay at
    // the same index.
    field->values.erase(field->values.begin() + index);
    // A field must not remain without values, because it would be written with a count of 0 and
    // Parse would then refuse the whole message.
    if (field->values.empty())
        return RemoveName(name);
    return B_OK;
}

status_t BMessage::RemoveName(const char* name)
{
    if (name == nullptr)
        return B_BAD_VALUE;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if ((*it)->name == name) {
            // Erasing invalidates the iterator, so the loop has to end here. Nothing is missed,
            // because names are unique.
            fields.erase(it);
            return B_OK;
        }
    }
    return B_NAME_NOT_FOUND;
}

bool BMessage::HasData(const char* name, type_code type, int32 index) const
{
    Field* field = FindField(name);
    if (field == nullptr || (type != B_ANY_TYPE && field->type != type))
        return false;
    return index >= 0 && size_t(index) < field->values.size();
}

// ---- typed access

namespace {

// Shared by the typed getters. The type has to match exactly: a field stored as int32 and asked
// for as int64 gives B_BAD_TYPE, with no widening. The output is written only on success, so a
// caller can set a default beforehand and ignore the result.
template <typename T>
status_t FindFixed(const BMessage* message, const char* name, type_code type, int32 index, T* out)
{
    if (out == nullptr)
        return B_BAD_VALUE;
    const void* data = nullptr;
    ssize_t size = 0;
    status_t found = message->FindData(name, type, index, &data, &size);
    if (found != B_OK)
        return found;
    // Keeps the copy below within the stored bytes should a caller pair a type code with a T of
    // another size.
    if (size != ssize_t(sizeof(T)))
        return B_BAD_DATA;
    // Copied bytewise because the value is held as a plain char buffer, which is not to be read
    // through a T pointer.
    std::memcpy(out, data, sizeof(T));
    return B_OK;
}

// Rects and points are stored as their floats in order.
using RectFloats = std::array<float, 4>;
using PointFloats = std::array<float, 2>;
// The arrays are stored by sizeof and copied as blocks, so any padding would end up in the
// flattened bytes and break the sizes FixedSize demands.
static_assert(sizeof(RectFloats) == 16 && sizeof(PointFloats) == 8, "packed float arrays");

RectFloats FloatsOf(BRect r) { return {r.left, r.top, r.right, r.bottom}; }
PointFloats FloatsOf(BPoint p) { return {p.x, p.y}; }

// The flattened bytes of a message or a flattenable object.
template <typename T>
status_t FlatBytes(const T* value, std::vector<char>* flat)
{
    if (value == nullptr)
        return B_BAD_VALUE;
    // A negative size is an error code and is passed on as the status, before it could be turned
    // into an enormous unsigned length.
    ssize_t size = value->FlattenedSize();
    if (size < 0)
        return status_t(size);
    flat->resize(static_cast<size_t>(size));
    return value->Flatten(flat->data(), size);
}

}   // namespace

status_t BMessage::AddString(const char* name, const char* value)
{
    if (value == nullptr)
        return B_BAD_VALUE;
    // The terminator is counted in, so even an empty string is stored as one byte.
    return AddData(name, B_STRING_TYPE, value, ssize_t(strlen(value) + 1));
}

status_t BMessage::AddInt8(const char* name, int8 value) { return AddData(name, B_INT8_TYPE, &value, 1); }
status_t BMessage::AddInt16(const char* name, int16 value) { return AddData(name, B_INT16_TYPE, &value, 2); }
status_t BMessage::AddInt32(const char* name, int32 value) { return AddData(name, B_INT32_TYPE, &value, 4); }
status_t BMessage::AddInt64(const char* name, int64 value) { return AddData(name, B_INT64_TYPE, &value, 8); }

status_t BMessage::AddBool(const char* name, bool value)
{
    // Stored through a char, so the byte is 0 or 1 whatever the size and layout of bool are.
    char byte = value ? 1 : 0;
    return AddData(name, B_BOOL_TYPE, &byte, 1);
}

status_t BMessage::AddFloat(const char* name, float value) { return AddData(name, B_FLOAT_TYPE, &value, sizeof value); }
status_t BMessage::AddDouble(const char* name, double value) { return AddData(name, B_DOUBLE_TYPE, &value, sizeof value); }

status_t BMessage::AddPointer(const char* name, const void* value)
{
    // The address of the parameter is passed, so what gets stored is the pointer itself and not
    // what it points to. The message does not own the target, and the address means nothing in
    // another process.
    return AddData(name, B_POINTER_TYPE, &value, sizeof value);
}

status_t BMessage::AddRect(const char* name, BRect value)
{
    RectFloats v = FloatsOf(value);
    return AddData(name, B_RECT_TYPE, v.data(), sizeof v);
}

status_t BMessage::AddPoint(const char* name, BPoint value)
{
    PointFloats v = FloatsOf(value);
    return AddData(name, B_POINT_TYPE, v.data(), sizeof v);
}

// Stores a snapshot: the inner message is flattened now, and later changes to it do not show up
// here. Because the bytes are made before this message is touched, a message can even be added to
// itself.
status_t BMessage::AddMessage(const char* name, const BMessage* value)
{
    std::vector<char> flat;
    status_t made = FlatBytes(value, &flat);
    if (made != B_OK)
        return made;
    return AddData(name, B_MESSAGE_TYPE, flat.data(), ssize_t(flat.size()));
}

status_t BMessage::AddRef(const char* name, const entry_ref* value)
{
    if (value == nullptr)
        return B_BAD_VALUE;
    // No terminator is added, so the length alone marks the end of the path; FindRef has to use it
    // when it reads the path back.
    return AddData(name, B_REF_TYPE, value->path.data(), ssize_t(value->path.size()));
}

status_t BMessage::AddFlat(const char* name, const BFlattenable* value)
{
    std::vector<char> flat;
    status_t made = FlatBytes(value, &flat);
    if (made != B_OK)
        return made;
    // TypeCode is called only after FlatBytes has refused a null value, so this line may rely on a
    // real object.
    return AddData(name, value->TypeCode(), flat.data(), ssize_t(flat.size()));
}

// Returns a pointer into the message, under the same lifetime rule as FindData. No length is
// reported: the value is known to end in NUL, because both MakeValue and Parse check it. On
// failure the caller's pointer is left alone.
status_t BMessage::FindString(const char* name, int32 index, const char** value) const
{
    if (value == nullptr)
        return B_BAD_VALUE;
    const void* data = nullptr;
    status_t found = FindData(name, B_STRING_TYPE, index, &data, nullptr);
    if (found == B_OK)
        *value = static_cast<const char*>(data);
    return found;
}

status_t BMessage::FindInt8(const char* name, int32 index, int8* value) const { return FindFixed(this, name, B_INT8_TYPE, index, value); }
status_t BMessage::FindInt16(const char* name, int32 index, int16* value) const { return FindFixed(this, name, B_INT16_TYPE, index, value); }
status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const { return FindFixed(this, name, B_INT32_TYPE, index, value); }
status_t BMessage::FindInt64(const char* name, int32 index, int64* value) const { return FindFixed(this, name, B_INT64_TYPE, index, value); }

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const
{
    uint8 byte = 0;
    // Read as a number because a flattened message may hold any byte here, and copying a 2
    // straight into a bool would be undefined. Any value but 0 counts as true. A null output is
    // passed on as null, so FindFixed reports it and the assignment below is not reached.
    status_t found = FindFixed(this, name, B_BOOL_TYPE, index, value ? &byte : nullptr);
    if (found == B_OK)
        *value = byte != 0;
    return found;
}

status_t BMessage::FindFloat(const char* name, int32 index, float* value) const { return FindFixed(this, name, B_FLOAT_TYPE, index, value); }
status_t BMessage::FindDouble(const char* name, int32 index, double* value) const { return FindFixed(this, name, B_DOUBLE_TYPE, index, value); }
status_t BMessage::FindPointer(const char* name, int32 index, void** value) const { return FindFixed(this, name, B_POINTER_TYPE, index, value); }

status_t BMessage::FindRect(const char* name, int32 index, BRect* value) const
{
    if (value == nullptr)
        return B_BAD_VALUE;
    RectFloats v;
    status_t found = FindFixed(this, name, B_RECT_TYPE, index, &v);
    if (found == B_OK)
        *value = BRect(v[0], v[1], v[2], v[3]);
    return found;
}

status_t BMessage::FindPoint(const char* name, int32 index, BPoint* value) const
{
    if (value == nullptr)
        return B_BAD_VALUE;
    PointFloats v;
    status_t found = FindFixed(this, name, B_POINT_TYPE, index, &v);
    if (found == B_OK)
        *value = BPoint(v[0], v[1]);
    return found;
}

// Decodes the stored bytes afresh on every call, so the caller gets an independent message. If the
// field is not found the output is untouched, but once it is found, Unflatten clears the output
// first, and unreadable bytes leave it empty.
status_t BMessage::FindMessage(const char* name, int32 index, BMessage* value) const
{
    if (value == nullptr)
        return B_BAD_VALUE;
    const void* data = nullptr;
    ssize_t size = 0;
    status_t found = FindData(name, B_MESSAGE_TYPE, index, &data, &size);
    if (found != B_OK)
        return found;
    return value->Unflatten(static_cast<const char*>(data), size);
}

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* value) const
{
    if (value == nullptr)
        return B_BAD_VALUE;
    const void* data = nullptr;
    ssize_t size = 0;
    status_t found = FindData(name, B_REF_TYPE, index, &data, &size);
    if (found == B_OK)
        value->path.assign(static_cast<const char*>(data), size_t(size));
    return found;
}

// The object decides which types it can read: the field's actual type is offered to AllowsTypeCode
// and then handed to Unflatten, so one class can accept several stored forms.
status_t BMessage::FindFlat(const char* name, int32 index, BFlattenable* value) const
{
    if (value == nullptr)
        return B_BAD_VALUE;
    Field* field = FindField(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (!value->AllowsTypeCode(field->type))
        return B_BAD_TYPE;
    const void* data = nullptr;
    ssize_t size = 0;
    status_t found = FindData(name, field->type, index, &data, &size);
    if (found != B_OK)
        return found;
    return value->Unflatten(field->type, data, size);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* value)
{
    if (value == nullptr)
        return B_BAD_VALUE;
    return ReplaceData(name, B_STRING_TYPE, index, value, ssize_t(strlen(value) + 1));
}

status_t BMessage::ReplaceInt8(const char* name, int32 index, int8 value) { return ReplaceData(name, B_INT8_TYPE, index, &value, 1); }
status_t BMessage::ReplaceInt16(const char* name, int32 index, int16 value) { return ReplaceData(name, B_INT16_TYPE, index, &value, 2); }
status_t BMessage::ReplaceInt32(const char* name, int32 index, int32 value) { return ReplaceData(name, B_INT32_TYPE, index, &value, 4); }
status_t BMessage::ReplaceInt64(const char* name, int32 index, int64 value) { return ReplaceData(name, B_INT64_TYPE, index, &value, 8); }

status_t BMessage::ReplaceBool(const char* name, int32 index, bool value)
{
    char byte = value ? 1 : 0;
    return ReplaceData(name, B_BOOL_TYPE, index, &byte, 1);
}

status_t BMessage::ReplaceFloat(const char* name, int32 index, float value) { return ReplaceData(name, B_FLOAT_TYPE, index, &value, sizeof value); }
status_t BMessage::ReplaceDouble(const char* name, int32 index, double value) { return ReplaceData(name, B_DOUBLE_TYPE, index, &value, sizeof value); }

status_t BMessage::ReplacePointer(const char* name, int32 index, const void* value)
{
    return ReplaceData(name, B_POINTER_TYPE, index, &value, sizeof value);
}

status_t BMessage::ReplaceRect(const char* name, int32 index, BRect value)
{
    RectFloats v = FloatsOf(value);
    return ReplaceData(name, B_RECT_TYPE, index, v.data(), sizeof v);
}

status_t BMessage::ReplacePoint(const char* name, int32 index, BPoint value)
{
    PointFloats v = FloatsOf(value);
    return ReplaceData(name, B_POINT_TYPE, index, v.data(), sizeof v);
}

status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* value)
{
    std::vector<char> flat;
    status_t made = FlatBytes(value, &flat);
    if (made != B_OK)
        return made;
    return ReplaceData(name, B_MESSAGE_TYPE, index, flat.data(), ssize_t(flat.size()));
}

status_t BMessage::ReplaceRef(const char* name, int32 index, const entry_ref* value)
{
    if (value == nullptr)
        return B_BAD_VALUE;
    return ReplaceData(name, B_REF_TYPE, index, value->path.data(), ssize_t(value->path.size()));
}

// The field's type is compared with TypeCode here; AllowsTypeCode, which FindFlat and HasFlat go
// by, is not asked. An object may thus be able to read a field that it cannot replace.
status_t BMessage::ReplaceFlat(const char* name, int32 index, const BFlattenable* value)
{
    std::vector<char> flat;
    status_t made = FlatBytes(value, &flat);
    if (made != B_OK)
        return made;
    return ReplaceData(name, value->TypeCode(), index, flat.data(), ssize_t(flat.size()));
}

bool BMessage::HasFlat(const char* name, const BFlattenable* value) const
{
    return HasFlat(name, 0, value);
}

// The object is asked only which types it accepts; its contents are not compared with the stored
// value.
bool BMessage::HasFlat(const char* name, int32 index, const BFlattenable* value) const
{
    if (value == nullptr)
        return false;
    Field* field = FindField(name);
    if (field == nullptr || !value->AllowsTypeCode(field->type))
        return false;
    return index >= 0 && size_t(index) < field->values.size();
}

// ---- serialisation

ssize_t BMessage::FlattenedSize() const
{
    size_t size = kHeaderSize;
    for (const auto& field : fields) {
        // The 12 bytes are the type, the name length and the value count; each value then adds a
        // length word. One int32 named "count" makes 16 + 12 + 5 + 4 + 4 = 41 bytes.
        size += 12 + field->name.size();
        for (const auto& value : field->values)
            size += 4 + value.size();
    }
    return ssize_t(size);
}

// Writes header and fields without checking single writes, so FlattenedSize has to count exactly
// the bytes written here. A change to the layout has to be made in both and in Parse. Nothing is
// written when the buffer is too small or the message exceeds the limit; a larger buffer is fine,
// and its tail is left alone.
status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
    if (buffer == nullptr)
        return B_BAD_VALUE;
    ssize_t needed = FlattenedSize();
    if (size_t(needed) > kMaxFlattenedSize)
        return B_NO_MEMORY;
    if (size < needed)
        return B_BAD_VALUE;
    char* out = buffer;
    // The counterpart of Reader::Word: 0x144 goes out as 44 01 00 00 on any machine.
    auto word = [&out](uint32 value) {
        for (int i = 0; i < 4; ++i)
            *out++ = char((value >> (8 * i)) & 0xFF);
    };
    auto bytes = [&out](const char* data, size_t count) {
        // An empty value may have a null data pointer, which must not be given to memcpy even for
        // zero bytes.
        if (count > 0)
            std::memcpy(out, data, count);
        out += count;
    };
    word(kMagic);
    word(uint32(needed));
    word(what);
    word(uint32(fields.size()));
    for (const auto& field : fields) {
        word(field->type);
        word(uint32(field->name.size()));
        bytes(field->name.data(), field->name.size());
        word(uint32(field->values.size()));
        for (const auto& value : field->values) {
            word(uint32(value.size()));
            bytes(value.data(), value.size());
        }
    }
    return B_OK;
}

// Builds the whole message in memory before the first write, so a message over the limit fails
// without leaving anything in the stream. A failing write, however, can leave part of it there.
// The size is reported only on success.
status_t BMessage::Flatten(BDataIO* stream, ssize_t* size) const
{
    if (stream == nullptr)
        return B_BAD_VALUE;
    ssize_t needed = FlattenedSize();
    if (size_t(needed) > kMaxFlattenedSize)
        return B_NO_MEMORY;
    std::vector<char> flat(static_cast<size_t>(needed));
    status_t made = Flatten(flat.data(), needed);
    if (made != B_OK)
        return made;
    size_t written = 0;
    while (written < flat.size()) {
        // A stream may take fewer bytes than offered, so the rest is offered again. A result of 0
        // counts as an error, since retrying might go on forever.
        ssize_t put = stream->Write(flat.data() + written, flat.size() - written);
        if (put <= 0)
            return put < 0 ? status_t(put) : B_ERROR;
        written += size_t(put);
    }
    if (size)
        *size = needed;
    return B_OK;
}

namespace {

// Holds decoded fields until the whole message has been checked. Only then does Unflatten move
// them into the message, so bad input cannot leave it half filled.
struct ParsedField {
    std::string name;
    type_code type;
    std::vector<std::vector<char>> values;
};

// Checks and decodes one flattened message of exactly its declared length
// at the start of buffer; fills what and fields when given.
status_t Parse(const char* buffer, size_t size, int depth, uint32* what,
    std::vector<ParsedField>* fields, size_t* totalOut)
{
    if (depth > kMaxDepth || buffer == nullptr || size < kHeaderSize)
        return B_BAD_DATA;
    Reader in {reinterpret_cast<const unsigned char*>(buffer), size};
    uint32 magic = 0, total = 0, command = 0, fieldCount = 0;
    // These four reads cannot fail, because the size was found to be at least kHeaderSize above.
    in.Word(&magic);
    in.Word(&total);
    in.Word(&command);
    in.Word(&fieldCount);
    // The total may be smaller than the size, since trailing bytes are allowed at the outermost
    // level; it may not be larger.
    if (magic != kMagic || total < kHeaderSize || total > size || total > kMaxFlattenedSize)
        return B_BAD_DATA;
    // From here on the reader ends where the message says it ends, so a field cannot reach into
    // bytes that follow the message.
    in.left = total - kHeaderSize;
    // Each field takes at least 16 bytes (type, name length, count, one length).
    if (fieldCount > in.left / 16)
        return B_BAD_DATA;
    // The field count was just bounded by the remaining bytes, so the reservations below stay in
    // proportion to the input: a message of 1 MiB can claim at most 65,535 fields.
    std::vector<ParsedField> parsed;
    if (fields)
        parsed.reserve(fieldCount);
    // The names seen so far, pointing into buffer, to refuse a repeated one
    // without comparing each name with every earlier one.
    std::unordered_set<std::string_view> names;
    names.reserve(fieldCount);
    for (uint32 f = 0; f < fieldCount; ++f) {
        uint32 type, nameLength, valueCount;
        const char* name;
        if (!in.Word(&type) || !in.Word(&nameLength) || !in.Bytes(nameLength, &name))
            return B_BAD_DATA;
        // A name with a NUL inside could not be found again, because lookups compare against C
        // strings. The wildcard type is refused as in AddData.
        if (std::memchr(name, '\0', nameLength) != nullptr || type == B_ANY_TYPE)
            return B_BAD_DATA;
        // FindField stops at the first match, so a second field of the same name would be out of
        // reach.
        if (!names.emplace(name, nameLength).second)
            return B_BAD_DATA;
        // Each value needs at least its length word of 4 bytes, which bounds the count before
        // anything is reserved for it.
        if (!in.Word(&valueCount) || valueCount == 0 || valueCount > in.left / 4)
            return B_BAD_DATA;
        ParsedField field;
        field.type = type;
        if (fields)
            field.values.reserve(valueCount);
        for (uint32 v = 0; v < valueCount; ++v) {
            uint32 length;
            const char* bytes;
            if (!in.Word(&length) || !in.Bytes(length, &bytes))
                return B_BAD_DATA;
            if (!ValueFits(type, bytes, length))
                return B_BAD_DATA;
            if (type == B_MESSAGE_TYPE) {
                size_t innerTotal = 0;
                // Null outputs make this a check only: the nested message is kept as flat bytes
                // and decoded when FindMessage asks for it. Checking it now means that a
                // successful Unflatten vouches for every level.
                status_t inner = Parse(bytes, length, depth + 1, nullptr, nullptr, &innerTotal);
                // Unlike the outermost message, a nested one may not be followed by spare bytes: a
                // value of 50 bytes must declare a total of 50.
                if (inner != B_OK || innerTotal != length)
                    return B_BAD_DATA;
            }
            if (fields)
                field.values.emplace_back(bytes, bytes + length);
        }
        if (fields) {
            field.name.assign(name, nameLength);
            parsed.push_back(std::move(field));
        }
    }
    // The fields have to use up the declared total exactly, so bytes left over mean that the total
    // and the counts disagree.
    if (in.left != 0)
        return B_BAD_DATA;
    if (what)
        *what = command;
    // The outputs are set only after every check has passed; on failure the caller's variables
    // keep their values.
    if (fields)
        fields->swap(parsed);
    if (totalOut)
        *totalOut = total;
    return B_OK;
}

}   // namespace

// Clears the message before looking at the input, so after any failure it is empty with what at 0
// and old fields cannot be mistaken for new ones. Bytes beyond the declared total are ignored. A
// null buffer of size 0 passes the first test and is then refused by Parse as B_BAD_DATA.
status_t BMessage::Unflatten(const char* buffer, ssize_t size)
{
    what = 0;
    fields.clear();
    if (size < 0 || (buffer == nullptr && size > 0))
        return B_BAD_VALUE;
    uint32 command = 0;
    std::vector<ParsedField> parsed;
    status_t result = Parse(buffer, size_t(size), 0, &command, &parsed, nullptr);
    if (result != B_OK)
        return result;
    what = command;
    for (ParsedField& field : parsed) {
        auto made = std::make_unique<Field>();
        made->name = std::move(field.name);
        made->type = field.type;
        // Moved rather than copied, so large values are not held twice.
        made->values = std::move(field.values);
        fields.push_back(std::move(made));
    }
    return B_OK;
}

status_t BMessage::Unflatten(BDataIO* stream)
{
    what = 0;
    fields.clear();
    if (stream == nullptr)
        return B_BAD_VALUE;
    // Read the header first to learn the length, then exactly that many
    // bytes, so the stream is left just after the message.
    std::vector<char> flat(kHeaderSize);
    // Counts the bytes of flat that really came from the stream; the vector may already be larger
    // than that.
    size_t have = 0;
    // Repeats short reads until the wanted number of bytes is there. The vector must have been
    // grown to that size beforehand, because the lambda does not resize it. A read of 0 or less
    // gives up, and the caller reports B_BAD_DATA in either case.
    auto readUpTo = [&](size_t wanted) {
        while (have < wanted) {
            ssize_t got = stream->Read(flat.data() + have, wanted - have);
            if (got <= 0)
                return false;
            have += size_t(got);
        }
        return true;
    };
    if (!readUpTo(kHeaderSize))
        return B_BAD_DATA;
    Reader header {reinterpret_cast<const unsigned char*>(flat.data()), kHeaderSize};
    uint32 magic, total;
    header.Word(&magic);
    header.Word(&total);
    // Parse repeats these checks, but here they have to come before memory is reserved and more is
    // read on the strength of the header.
    if (magic != kMagic || total < kHeaderSize || total > kMaxFlattenedSize)
        return B_BAD_DATA;
    // Grow in steps so that a lying header cannot make us allocate the
    // whole limit before the data is there.
    while (have < total) {
        // Doubles from at least 4096 and stops at the total: for 10,000 bytes the vector grows
        // from 16 to 4096, 8192 and then 10,000. A message of 100 bytes is read in one step, and a
        // bare header skips the loop. The minimum also keeps the reads from going past the end of
        // the message.
        size_t next = std::min<size_t>(total, std::max<size_t>(flat.size() * 2, 4096));
        flat.resize(next);
        if (!readUpTo(next))
            return B_BAD_DATA;
    }
    return Unflatten(flat.data(), ssize_t(total));
}

namespace {

// Declared ahead because PrintValue and PrintFields call each other for nested messages.
void PrintFields(const BMessage& message, int indent);

// Text as it may go to a terminal: control bytes and quotes escaped.
std::string Printable(const char* text, size_t length)
{
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = (unsigned char)text[i];
        // The backslash is escaped too, so that text which happens to contain "\x1B" can be told
        // from an escaped control byte. Bytes from 0x80 up pass through, which leaves UTF-8
        // readable.
        if (c < 0x20 || c == 0x7F || c == '\\' || c == '"') {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += char(c);
        }
    }
    return out;
}

// Prints one value and ends its line. The fixed-size cases copy without looking at size, which
// holds because every stored value has passed ValueFits for its type.
void PrintValue(type_code type, const void* data, ssize_t size, int indent)
{
    const char* bytes = static_cast<const char*>(data);
    switch (type) {
    case B_STRING_TYPE:
        // The text stops at the first NUL, while the size is that of the whole stored value: "ab"
        // is shown with 3 bytes.
        printf("string(\"%s\", %zd bytes)\n", Printable(bytes, strlen(bytes)).c_str(), size);
        return;
    case B_INT8_TYPE: { int8 v; memcpy(&v, bytes, 1); printf("int8(%d)\n", v); return; }
    case B_INT16_TYPE: { int16 v; memcpy(&v, bytes, 2); printf("int16(%d)\n", v); return; }
    case B_INT32_TYPE: { int32 v; memcpy(&v, bytes, 4); printf("int32(%" PRId32 " or 0x%" PRIx32 ")\n", v, uint32(v)); return; }
    case B_INT64_TYPE: { int64 v; memcpy(&v, bytes, 8); printf("int64(%" PRId64 ")\n", v); return; }
    case B_BOOL_TYPE: printf("bool(%s)\n", bytes[0] ? "true" : "false"); return;
    case B_FLOAT_TYPE: { float v; memcpy(&v, bytes, 4); printf("float(%.4f)\n", double(v)); return; }
    case B_DOUBLE_TYPE: { double v; memcpy(&v, bytes, 8); printf("double(%.8f)\n", v); return; }
    case B_POINTER_TYPE: { void* v; memcpy(&v, bytes, sizeof v); printf("pointer(%p)\n", v); return; }
    case B_POINT_TYPE: { float v[2]; memcpy(v, bytes, 8); printf("BPoint(x:%.1f, y:%.1f)\n", double(v[0]), double(v[1])); return; }
    case B_RECT_TYPE: {
        float v[4];
        memcpy(v, bytes, 16);
        printf("BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)\n", double(v[0]), double(v[1]), double(v[2]), double(v[3]));
        return;
    }
    case B_REF_TYPE:
        printf("entry_ref(path=\"%s\")\n", Printable(bytes, size_t(size)).c_str());
        return;
    case B_MESSAGE_TYPE: {
        BMessage inner;
        // Can happen although Unflatten checks nested messages, because AddData takes any bytes
        // under B_MESSAGE_TYPE.
        if (inner.Unflatten(bytes, size) != B_OK) {
            printf("message(unreadable, %zd bytes)\n", size);
            return;
        }
        printf("BMessage('%s') {\n", FourCCText(inner.what).c_str());
        PrintFields(inner, indent + 1);
        // An empty string padded to a width of indent * 2 writes just that many spaces.
        printf("%*s}\n", indent * 2, "");
        return;
    }
    default:
        printf("type '%s', %zd bytes\n", FourCCText(type).c_str(), size);
        return;
    }
}

void PrintFields(const BMessage& message, int indent)
{
    const char* name = nullptr;
    type_code type = 0;
    int32 count = 0;
    // Walks the fields by index until GetInfo reports an error, so an empty message prints
    // nothing.
    for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; ++i) {
        for (int32 v = 0; v < count; ++v) {
            const void* data = nullptr;
            ssize_t size = 0;
            if (message.FindData(name, type, v, &data, &size) != B_OK)
                continue;
            // Fields of the outer message start at column 2. Those of a message nested in it start
            // at column 6, and its closing brace returns to column 2.
            printf("%*s%s[%" PRId32 "] = ", (indent + 1) * 2, "", Printable(name, strlen(name)).c_str(), v);
            PrintValue(type, data, size, indent + 1);
        }
    }
}

}   // namespace

void BMessage::PrintToStream() const
{
    printf("BMessage('%s') {\n", FourCCText(what).c_str());
    PrintFields(*this, 0);
    printf("}\n");
    // Pushes the dump out of the stdio buffer at once, so it is not lost if the process ends
    // abruptly afterwards.
    fflush(stdout);
}
