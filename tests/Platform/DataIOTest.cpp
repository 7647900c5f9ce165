/*
 * Exercises the two in-memory streams, one that owns a growing buffer and one that reads the
 * caller's bytes. Plain reads and writes move the position, while positioned ones leave it alone.
 * Seeking past the end is allowed; reading there gives 0 bytes and writing there fills the gap
 * with zeros. Failures come back as negative status codes through the same return value as sizes
 * and offsets.
 */
#include "Platform/Core/DataIO.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(MallocIOTest, WriteReadAndSeek)
{
    BMallocIO io;
    // A block smaller than either write makes the buffer grow across block edges, and the earlier
    // text must survive that.
    io.SetBlockSize(3);
    EXPECT_EQ(io.Write("hello", 5), 5);
    EXPECT_EQ(io.Position(), 5);
    EXPECT_EQ(io.Write(" world", 6), 6);
    ASSERT_EQ(io.BufferLength(), 11u);
    EXPECT_EQ(std::string(static_cast<const char*>(io.Buffer()), 11), "hello world");

    // The rows share one stream and depend on their order: the position goes 0, 4, 2, 10, 14. From
    // the end, -12 gives 11 - 12 = -1 and is refused.
    struct Row {
        off_t offset;
        uint32 mode;
        off_t expect;
    } rows[] = {
        {0, SEEK_SET, 0}, {4, SEEK_CUR, 4}, {-2, SEEK_CUR, 2}, {-1, SEEK_END, 10},
        {3, SEEK_END, 14}, {-1, SEEK_SET, B_BAD_VALUE}, {-12, SEEK_END, B_BAD_VALUE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.offset << " mode " << row.mode);
        EXPECT_EQ(io.Seek(row.offset, row.mode), row.expect);
    }
    // A rejected seek leaves the position alone.
    EXPECT_EQ(io.Position(), 14);

    char buffer[16] = {};
    io.Seek(6, SEEK_SET);
    // Asking for 16 bytes with 5 left is a short read, not an error. The zeroed buffer supplies
    // the terminator for the string comparison.
    EXPECT_EQ(io.Read(buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(io.Read(buffer, sizeof buffer), 0);
    EXPECT_EQ(io.ReadAt(-1, buffer, 1), B_BAD_VALUE);
}

TEST(MallocIOTest, WritingPastTheEndZeroFillsTheGap)
{
    BMallocIO io;
    EXPECT_EQ(io.WriteAt(4, "x", 1), 1);
    ASSERT_EQ(io.BufferLength(), 5u);
    EXPECT_EQ(std::memcmp(io.Buffer(), "\0\0\0\0x", 5), 0);
    // Position is not moved by positioned writes.
    EXPECT_EQ(io.Position(), 0);
    EXPECT_EQ(io.WriteAt(-1, "x", 1), B_BAD_VALUE);
}

TEST(MallocIOTest, SetSizeShrinksAndGrows)
{
    BMallocIO io;
    io.Write("abcdef", 6);
    EXPECT_EQ(io.SetSize(2), B_OK);
    off_t size = 0;
    EXPECT_EQ(io.GetSize(&size), B_OK);
    EXPECT_EQ(size, 2);
    // Growing again must show zeros, not the "cd" that was there before the shrink.
    EXPECT_EQ(io.SetSize(4), B_OK);
    EXPECT_EQ(std::memcmp(io.Buffer(), "ab\0\0", 4), 0);
    EXPECT_EQ(io.SetSize(-1), B_BAD_VALUE);
    // Absurd sizes are refused, not attempted.
    EXPECT_EQ(io.SetSize(off_t(1) << 40), B_NO_MEMORY);
    EXPECT_EQ(io.WriteAt(off_t(1) << 40, "x", 1), B_NO_MEMORY);
    EXPECT_EQ(io.BufferLength(), 4u);
}

TEST(MemoryIOTest, ReadsAndRefusesWrites)
{
    const char text[] = "0123456789";
    // The length of 10 leaves out the array's terminator, so the size reported below is 10.
    BMemoryIO io(text, 10);
    char buffer[4] = {};
    EXPECT_EQ(io.Read(buffer, 3), 3);
    EXPECT_STREQ(buffer, "012");
    EXPECT_EQ(io.Seek(-2, SEEK_END), 8);
    EXPECT_EQ(io.Read(buffer, 3), 2);
    EXPECT_EQ(io.Seek(100, SEEK_SET), 100);
    EXPECT_EQ(io.Read(buffer, 3), 0);
    EXPECT_EQ(io.Seek(-1, SEEK_SET), B_BAD_VALUE);
    EXPECT_EQ(io.Write("x", 1), B_ERROR);
    EXPECT_EQ(io.WriteAt(0, "x", 1), B_ERROR);
    off_t size = 0;
    EXPECT_EQ(io.GetSize(&size), B_OK);
    EXPECT_EQ(size, 10);
}
