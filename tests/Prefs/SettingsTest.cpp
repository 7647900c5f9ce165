/*
 * These cases check the Settings store, a BMessage bound to a file: typed setters and finders, the
 * dirty flag, loading, saving and reloading. Most write through one store in an inner block, whose
 * destructor saves, and then open a second store on the same path to see what reached the disk.
 * File sizes and raw bytes are examined where the contents of the message alone would not show the
 * behaviour.
 */
#include "Prefs/Model/Settings.h"
#include "tests/Prefs/PrefsFixture.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace {

class SettingsTest : public PrefsFixture {};

// A fixed-size flattenable: two int32 values.
class Pair : public BFlattenable {
public:
    // These two values are the whole flattened form: a in bytes 0 to 3, b in bytes 4 to 7.
    int32 a = 0, b = 0;
    bool IsFixedSize() const override { return true; }
    type_code TypeCode() const override { return FourCC("PAIR"); }
    ssize_t FlattenedSize() const override { return 8; }
    status_t Flatten(void* buffer, ssize_t size) const override
    {
        // A buffer that is too small is refused before anything is written to it.
        if (size < 8)
            return B_BAD_VALUE;
        std::memcpy(buffer, &a, 4);
        std::memcpy(static_cast<char*>(buffer) + 4, &b, 4);
        return B_OK;
    }
    status_t Unflatten(type_code code, const void* buffer, ssize_t size) override
    {
        // Demands the exact type and size, and leaves both values untouched when either is wrong.
        if (code != TypeCode() || size != 8)
            return B_BAD_VALUE;
        std::memcpy(&a, buffer, 4);
        std::memcpy(&b, static_cast<const char*>(buffer) + 4, 4);
        return B_OK;
    }
};

// Returns -1 when stat() fails, so a missing file can be told from an empty one, whose size is 0.
off_t FileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

}   // namespace

TEST_F(SettingsTest, MissingFileGivesAnEmptyStoreBoundToTheSettingsFolder)
{
    Settings store("Velnor/Velnor");
    EXPECT_EQ(store.what, FourCC("pref"));
    ASSERT_NE(store.FilePath(), nullptr);
    EXPECT_EQ(std::string(store.FilePath()), SettingsFile());
    // The status reports the missing file, yet the store is usable: it has its path and its 'pref'
    // code, and is merely empty.
    EXPECT_EQ(store.Status(), B_ENTRY_NOT_FOUND);
    EXPECT_TRUE(store.IsEmpty());
    EXPECT_FALSE(store.IsDirty());
    EXPECT_EQ(store.Save(), B_OK);   // nothing to write
    EXPECT_EQ(FileSize(SettingsFile()), -1);
}

TEST_F(SettingsTest, EverySetterRoundTripsThroughTheFile)
{
    BMessage inner(FourCC("innr"));
    inner.AddString("k", "v");
    Pair pair;
    pair.a = 7;
    // Negative and different from a, so lost sign bits or swapped halves would be noticed.
    pair.b = -9;
    {
        Settings store("Velnor/Velnor");
        EXPECT_EQ(store.SetFlat("flat", &pair), B_OK);
        EXPECT_EQ(store.SetMessage("message", &inner), B_OK);
        EXPECT_EQ(store.SetRect("rect", BRect(1, 2, 3, 4)), B_OK);
        EXPECT_EQ(store.SetPoint("point", BPoint(5, 6)), B_OK);
        EXPECT_EQ(store.SetString("string", "text"), B_OK);
        // 2.5 and the 1.25 below are exact in binary, which is why they can be compared with ==
        // after the round trip.
        EXPECT_EQ(store.SetDouble("double", 2.5), B_OK);
        EXPECT_EQ(store.SetFloat("float", 1.25f), B_OK);
        // Bit 40 lies outside 32 bits, so a value narrowed on the way would come back as 0.
        EXPECT_EQ(store.SetInt64("int64", int64(1) << 40), B_OK);
        EXPECT_EQ(store.SetInt32("int32", -32), B_OK);
        EXPECT_EQ(store.SetInt16("int16", 16), B_OK);
        EXPECT_EQ(store.SetInt8("int8", -8), B_OK);
        EXPECT_EQ(store.SetBool("bool", true), B_OK);
        EXPECT_TRUE(store.IsDirty());
    }   // the destructor saves
    Settings store("Velnor/Velnor");
    ASSERT_EQ(store.Status(), B_OK);
    Pair readPair;
    ASSERT_EQ(store.FindFlat("flat", &readPair), B_OK);
    EXPECT_EQ(readPair.a, 7);
    EXPECT_EQ(readPair.b, -9);
    BMessage readInner;
    ASSERT_EQ(store.FindMessage("message", &readInner), B_OK);
    // FindString hands out a pointer into the message's own data, so readInner has to outlive k.
    const char* k = nullptr;
    ASSERT_EQ(readInner.FindString("k", &k), B_OK);
    EXPECT_STREQ(k, "v");
    BRect rect;
    ASSERT_EQ(store.FindRect("rect", &rect), B_OK);
    EXPECT_EQ(rect, BRect(1, 2, 3, 4));
    BPoint point;
    ASSERT_EQ(store.FindPoint("point", &point), B_OK);
    EXPECT_EQ(point, BPoint(5, 6));
    const char* s = nullptr;
    ASSERT_EQ(store.FindString("string", &s), B_OK);
    EXPECT_STREQ(s, "text");
    double d = 0;
    float f = 0;
    int64 i64 = 0;
    int32 i32 = 0;
    int16 i16 = 0;
    int8 i8 = 0;
    bool b = false;
    EXPECT_EQ(store.FindDouble("double", &d), B_OK);
    EXPECT_EQ(store.FindFloat("float", &f), B_OK);
    EXPECT_EQ(store.FindInt64("int64", &i64), B_OK);
    EXPECT_EQ(store.FindInt32("int32", &i32), B_OK);
    EXPECT_EQ(store.FindInt16("int16", &i16), B_OK);
    EXPECT_EQ(store.FindInt8("int8", &i8), B_OK);
    EXPECT_EQ(store.FindBool("bool", &b), B_OK);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(f, 1.25f);
    EXPECT_EQ(i64, int64(1) << 40);
    EXPECT_EQ(i32, -32);
    EXPECT_EQ(i16, 16);
    EXPECT_EQ(i8, -8);
    EXPECT_TRUE(b);
}

TEST_F(SettingsTest, SettersReplaceTheFirstValueAndRefuseAnotherType)
{
    Settings store("Velnor/Velnor");
    ASSERT_EQ(store.SetInt32("n", 1), B_OK);
    ASSERT_EQ(store.SetInt32("n", 2), B_OK);
    int32 count = 0;
    type_code type = 0;
    ASSERT_EQ(store.GetInfo("n", &type, &count), B_OK);
    // A BMessage can hold several values under one name; a count of 1 shows that the second set
    // replaced the first instead of appending.
    EXPECT_EQ(count, 1);
    int32 n = 0;
    ASSERT_EQ(store.FindInt32("n", &n), B_OK);
    EXPECT_EQ(n, 2);
    // The same name with another type: the add fails, nothing is stored.
    EXPECT_NE(store.SetString("n", "text"), B_OK);
    EXPECT_FALSE(store.HasString("n"));
    // The refused string must not cost the old value: the int32 2 is still there.
    EXPECT_EQ(store.FindInt32("n", &n), B_OK);
    EXPECT_EQ(n, 2);
}

TEST_F(SettingsTest, NullStringRemovesTheNameAndMarksDirty)
{
    {
        Settings store("Velnor/Velnor");
        store.SetString("a", "1");
        store.SetString("b", "2");
    }
    {
        Settings store("Velnor/Velnor");
        EXPECT_EQ(store.SetString("missing", nullptr), B_OK);
        // Removing a name that does not exist succeeds and still marks the store dirty, although
        // both names remain.
        EXPECT_TRUE(store.IsDirty());
        EXPECT_EQ(store.CountNames(), 2);
        store.SetString("a", nullptr);
        EXPECT_FALSE(store.HasString("a"));
    }
    // A third store, to prove that the removal reached the file and not just the memory of the
    // second one.
    Settings store("Velnor/Velnor");
    EXPECT_FALSE(store.HasString("a"));
    EXPECT_TRUE(store.HasString("b"));
}

TEST_F(SettingsTest, ShorterMessageOverLongerFileLeavesTailAndReadsBackNew)
{
    {
        Settings store("Velnor/Velnor");
        store.SetString("long", std::string(500, 'x').c_str());
        store.SetInt32("keep", 1);
    }
    off_t longSize = FileSize(SettingsFile());
    // Guards the premise: the first message has to be longer than the second for a tail to remain.
    ASSERT_GT(longSize, 500);
    {
        Settings store("Velnor/Velnor");
        store.RemoveName("long");
        store.SetInt32("keep", 2);
    }
    // No truncation: the old tail stays after the new, shorter message.
    EXPECT_EQ(FileSize(SettingsFile()), longSize);
    // Loading has to stop at the end of the new message and ignore the old bytes behind it.
    Settings store("Velnor/Velnor");
    ASSERT_EQ(store.Status(), B_OK);
    EXPECT_FALSE(store.HasString("long"));
    int32 keep = 0;
    ASSERT_EQ(store.FindInt32("keep", &keep), B_OK);
    EXPECT_EQ(keep, 2);
    EXPECT_EQ(store.CountNames(), 1);
}

TEST_F(SettingsTest, CorruptOrTruncatedFileLeavesAnEmptyStore)
{
    {
        Settings store("Velnor/Velnor");
        store.SetString("name", "value");
        store.SetInt32("number", 42);
    }
    std::string good;
    {
        std::ifstream in(SettingsFile(), std::ios::binary);
        // Read in binary mode, because the cases below cut and patch the flattened message byte by
        // byte.
        good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Makes sure the pieces cut below exist; substr(4) would throw on a string shorter than four
    // bytes.
    ASSERT_GT(good.size(), 8u);
    // The damage ranges from no bytes at all to a single missing one, and from plain text to a
    // message with only its first four bytes overwritten.
    const struct {
        const char* name;
        std::string bytes;
    } kCases[] = {
        {"empty file", ""},
        {"truncated by one byte", good.substr(0, good.size() - 1)},
        {"truncated to half", good.substr(0, good.size() / 2)},
        {"text", "this is not a message at all\n"},
        {"flipped header", std::string("\xff\xff\xff\xff", 4) + good.substr(4)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        {
            // Truncation removes the longer contents of the case before. The block closes the
            // stream, so the bytes are on disk before the store opens the file.
            std::ofstream out(SettingsFile(), std::ios::binary | std::ios::trunc);
            out << c.bytes;
        }
        Settings store("Velnor/Velnor");
        EXPECT_NE(store.Status(), B_OK);
        EXPECT_TRUE(store.IsEmpty());
        // The message code is in place even when loading fails, so the store can be filled and
        // used as a new one.
        EXPECT_EQ(store.what, FourCC("pref"));
    }
}

TEST_F(SettingsTest, StoreWithoutItsFolderCannotBeWrittenAndStaysDirty)
{
    // The fixture provides the "Velnor" folder only, and Save() does not create the missing one.
    Settings store("Missing/Velnor");
    store.SetInt32("n", 1);
    EXPECT_NE(store.Save(), B_OK);
    // Staying dirty keeps the change pending after the failed write.
    EXPECT_TRUE(store.IsDirty());
    EXPECT_NE(store.Status(), B_OK);
    EXPECT_EQ(FileSize(dir + "/Missing/Velnor"), -1);
}

TEST_F(SettingsTest, ReloadDropsUnsavedChanges)
{
    {
        Settings store("Velnor/Velnor");
        store.SetInt32("n", 1);
    }
    Settings store("Velnor/Velnor");
    // Present in memory only: the file still holds 1, and Reload() must bring that back.
    store.SetInt32("n", 5);
    EXPECT_EQ(store.Reload(), B_OK);
    EXPECT_FALSE(store.IsDirty());
    int32 n = 0;
    ASSERT_EQ(store.FindInt32("n", &n), B_OK);
    EXPECT_EQ(n, 1);
}
