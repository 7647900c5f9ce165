#include "Engine/Base/Trace.h"
#include "Engine/Base/User.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

TEST(TraceTest, InitialMask)
{
    // Bits 16, 22 and 25; tests that change the mask restore it.
    EXPECT_EQ(enableTrace.load(), 0x02410000u);
    EXPECT_TRUE(TraceOn(1u << 16));
    EXPECT_TRUE(TraceOn(1u << 25));
    EXPECT_FALSE(TraceOn(1u << 6));
}

TEST(TraceTest, ControlBytesAreEscaped)
{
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
    user.Message("\x1b[31mred", MSG_MSG);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "Alert: Invalid URL (empty string)\n"
        "debug: link to x\n"
        "info: New URL selected\n"
        "msg: \\x1b[31mred\n");
}
