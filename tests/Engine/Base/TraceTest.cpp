#include "Engine/Base/Trace.h"
#include "Engine/Base/User.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

TEST(TraceTest, InitialMask)
{
    // Bits 16, 22 and 25; tests that change the mask restore it.
    EXPECT_EQ(enableTrace.load(), 0x02410000u);
    EXPECT_TRUE(TraceOn(kTraceBackgrounds));
    EXPECT_TRUE(TraceOn(kTraceGetter));
    EXPECT_FALSE(TraceOn(kTraceUrl));
}

TEST(TraceTest, ControlBytesAreEscaped)
{
    // Newline and tab pass. Other bytes below 0x20, and 0x7f, become a backslash, an x and two
    // lower-case hex digits, so output cannot drive the terminal. Bytes from 0x80 up pass, which
    // keeps UTF-8 text readable.
    const struct {
        const char* in;
        const char* out;
    } kCases[] = {
        {"plain text\n", "plain text\n"},
        {"tab\tkept\n", "tab\tkept\n"},
        {"\x1b[2J\x1b]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07"},
        {"cr\rbs\bdel\x7f", "cr\\x0dbs\\x08del\\x7f"},
        {"\x01\x1f", "\\x01\\x1f"},
        {"caf\xc3\xa9 \xff", "caf\xc3\xa9 \xff"},   // bytes above DEL pass
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.out);
        testing::internal::CaptureStdout();
        DiagOut("%s", c.in);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        testing::internal::CaptureStderr();
        DiagErr("%s", c.in);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.out);
    }
}

TEST(TraceTest, LongLinesAreWrittenWhole)
{
    std::string text(5000, 'a');
    // The escape takes four characters in place of one, so the 5000 characters grow to 5003. The
    // bar in the format shows that the end of the line was not cut off.
    text[4000] = '\x1b';
    std::string want(text);
    want.replace(4000, 1, "\\x1b");
    testing::internal::CaptureStderr();
    DiagErr("%s|\n", text.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), want + "|\n");
}

TEST(TraceTest, PerrorNamesTheError)
{
    testing::internal::CaptureStderr();
    errno = ENOENT;
    DiagPerror("open \x1b");
    // Checked straight after the call, before the capture is read, since that could change errno
    // itself.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "open \\x1b: No such file or directory\n");
}

TEST(TraceTest, UserDefaults)
{
    User user;
    testing::internal::CaptureStderr();
    user.Alert("Invalid URL (empty string)");
    user.Message("link to x", MSG_DEBUG);
    user.Message("New URL selected", MSG_INFO);
    // User text takes the same escaping path as other diagnostics.
    user.Message("\x1b[31mred", MSG_MSG);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "Alert: Invalid URL (empty string)\n"
        "debug: link to x\n"
        "info: New URL selected\n"
        "msg: \\x1b[31mred\n");
}

TEST(TraceTest, BatchedLinesGoOutTogetherInOrder)
{
    std::string held;
    testing::internal::CaptureStderr();
    {
        DiagBatch outer;
        DiagErr("first \x1b\n");
        {
            DiagBatch inner;   // nested: only the outermost batch writes
            DiagErr("second\n");
        }
        DiagOut("%s", "");
        // Ending the capture inside the outer batch separates what was written early from what the
        // batch writes at its end.
        held = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
    }
    EXPECT_EQ(held, "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "first \\x1b\nsecond\n");

    // A batch that grows past 64 KiB writes what it holds at once.
    const std::string line(1000, 'w');
    std::string rest;
    testing::internal::CaptureStderr();
    {
        DiagBatch batch;
        // Each line is 1000 + 3 + 1 = 1004 bytes. 65 lines make 65260, still below 65536, and the
        // 66th takes the batch to 66264, so it is written there and four lines remain held.
        for (int i = 0; i < 70; i++)
            DiagErr("%s%03d\n", line.c_str(), i);
        held = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        DiagErr("last\n");
        // Writes the held lines while the batch is still open, so rest can be read inside the
        // block.
        DiagFlush();
        rest = testing::internal::GetCapturedStderr();
    }
    // Whole lines only: the early write does not split one.
    ASSERT_EQ(held.size() % 1004, 0u);
    EXPECT_GE(held.size(), 64u * 1024u);
    EXPECT_LT(held.size(), 64u * 1024u + 1004u);
    // Nothing is lost or written twice: 66264 early and 4 * 1004 + 5 = 4021 later make 70285.
    EXPECT_EQ(held.size() + rest.size(), 70u * 1004u + 5u);
    EXPECT_EQ(rest.substr(rest.size() - 5), "last\n");
}

TEST(TraceTest, ARunOfIdenticalLinesIsWrittenOnceWithItsCount)
{
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    {
        DiagBatch batch;
        DiagErr("once\n");
        for (int i = 0; i < 12; i++)
            DiagErr("stack full\n");
        // A different line ends the run. The same text after it starts a new run and is printed
        // plainly.
        DiagErr("other\n");
        DiagErr("stack full\n");
        // Pieces of lines are never taken for repeats.
        for (int i = 0; i < 3; i++)
            DiagOut("%c", ' ');
        DiagOut("\n");
        DiagOut("\n");
        // A short run is written out.
        DiagOut("dump\n");
        DiagOut("dump\n");
    }
    // Two equal lines stay as they are, while the twelve above became one line and a count of 11.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   \n\ndump\ndump\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "once\nstack full (repeated 11 times)\nother\nstack full\n");
}
