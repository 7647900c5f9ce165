#include "Engine/Html/TagInfo.h"
#include "Engine/Html/TagStack.h"

#include <gtest/gtest.h>

#include <string>

// The dump line follows pushes and pops in any order, and Find tells an
// absent record at once.
TEST(TagStackTest, DumpAndFindFollowPushesAndPops)
{
    const TagInfo* kB = TagInfo::Find("B");
    const TagInfo* kI = TagInfo::Find("I");
    const TagInfo* kP = TagInfo::Find("P");
    TagStack stack;
    auto dump = [&]() {
        testing::internal::CaptureStdout();
        stack.dump();
        return testing::internal::GetCapturedStdout();
    };
    EXPECT_EQ(dump(), "");
    stack.PushKnown(kB);
    stack.PushKnown(kI);
    EXPECT_EQ(dump(), ">B>I\n");
    testing::internal::CaptureStderr();
    stack.push("o:p");   // unknown: its own tag, in upper case
    testing::internal::GetCapturedStderr();
    stack.PushKnown(kB);
    EXPECT_EQ(dump(), ">B>I>O:P>B\n");
    EXPECT_EQ(stack.Find(kB), 3);
    EXPECT_EQ(stack.Find(kP), -1);
    EXPECT_EQ(stack.Find(nullptr), 2);   // the unknown entry
    stack.pop();
    stack.pop();
    stack.pop();
    EXPECT_EQ(stack.Find(kI), -1);
    EXPECT_EQ(stack.Find(nullptr), -1);
    EXPECT_EQ(dump(), ">B\n");
    stack.PushKnown(kP);
    stack.PushKnown(kP);
    EXPECT_EQ(dump(), ">B>P>P\n");
    stack.pop();
    EXPECT_EQ(stack.Find(kP), 1);
    stack.pop();
    stack.pop();
    EXPECT_EQ(dump(), "");
    stack.PushKnown(kI);
    EXPECT_EQ(dump(), ">I\n");
    // Entries left on the stack are released with it (shared or owned).
    testing::internal::CaptureStderr();
    stack.push("x-unknown");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Tag x-unknown is unknown\n");
}
