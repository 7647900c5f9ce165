#include "Engine/Html/TagAttr.h"
#include "Engine/Html/TagInfo.h"
#include "Engine/Html/TagStack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

// Attributes of a document share equal short values; what they read is the
// same as with copies.
TEST(AttrValueCacheTest, EqualValuesAreSharedLongOnesCopied)
{
    AttrValueCache cache;
    const std::string longValue(AttrValueCache::kLongest + 1, 'v');
    const struct {
        const char* token;
        const char* value;
        int count;   // holders of the value right after the attribute is made
    } kCases[] = {
        {"align=center", "center", 2},        // this one and the cache
        {"ALIGN=\"center\"", "center", 3},    // quoted: same value, shared
        {"target=_top", "_top", 2},
        {"align=left", "left", 2},
        {"align=center", "center", 4},
    };
    std::vector<std::unique_ptr<TagAttr>> attrs;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.token);
        attrs.emplace_back(new TagAttr(c.token, nullptr, &cache));
        EXPECT_STREQ(attrs.back()->value.String(), c.value);
        EXPECT_EQ(attrs.back()->value.Count(), c.count);
    }
    std::string token = "alt=" + longValue;
    TagAttr a(token.c_str(), nullptr, &cache);
    TagAttr b(token.c_str(), nullptr, &cache);
    EXPECT_EQ(a.value.String(), longValue);
    EXPECT_EQ(a.value.Count(), 1);
    EXPECT_NE(a.value.String(), b.value.String());
    cache.Clear();
    EXPECT_EQ(attrs[0]->value.Count(), 3);   // the three "center" attributes
    EXPECT_EQ(attrs[2]->value.Count(), 1);
}
