#include "Engine/Base/StrRef.h"

#include <gtest/gtest.h>

#include <utility>

TEST(StrRefTest, PrivateCopySharingAndFree)
{
    const char text[] = "http://a/";
    StrRef a(text);
    ASSERT_NE(a.String(), text);   // a private copy
    EXPECT_STREQ(a.String(), text);
    EXPECT_EQ(a.Count(), 1);
    {
        StrRef b(a);
        EXPECT_EQ(b.String(), a.String());
        EXPECT_EQ(a.Count(), 2);
        StrRef c;
        c = b;
        EXPECT_EQ(a.Count(), 3);
    }
    EXPECT_EQ(a.Count(), 1);

    StrRef d(a);
    a.Free();   // d keeps the string
    EXPECT_EQ(a.String(), nullptr);
    EXPECT_EQ(a.counter, nullptr);
    EXPECT_STREQ(d.String(), text);
    EXPECT_EQ(d.Count(), 1);
    d.Free();   // the last holder frees counter and buffer (ASan checks)
    EXPECT_EQ(d.String(), nullptr);
    EXPECT_EQ(d.counter, nullptr);
    d.Free();   // freeing an empty StrRef is harmless
}

TEST(StrRefTest, LiteralIsNeverFreed)
{
    static const char kLiteral[] = "not owned";
    StrRef a;
    a.SetLiteral(kLiteral);
    EXPECT_TRUE(a.IsLiteral());
    EXPECT_EQ(a.Count(), 0);
    StrRef b(a);   // sharing a literal shares the pointer, no counter
    EXPECT_EQ(b.String(), kLiteral);
    EXPECT_EQ(b.counter, nullptr);
    a.Free();
    EXPECT_EQ(a.String(), nullptr);
    EXPECT_STREQ(b.String(), "not owned");
}

TEST(StrRefTest, SelfAssignmentAndCopyOfOwnString)
{
    StrRef a("abcdef");
    StrRef& same = a;
    a = same;
    EXPECT_EQ(a.Count(), 1);
    a.Share(a);
    EXPECT_EQ(a.Count(), 1);
    // Setting a StrRef to a piece of its own text copies before releasing.
    a.SetTo(a.String() + 2);
    EXPECT_STREQ(a.String(), "cdef");
    a.SetTo(a.String(), 2);
    EXPECT_STREQ(a.String(), "cd");
    a.SetTo(nullptr);
    EXPECT_TRUE(a.IsNull());
    EXPECT_TRUE(a.IsEmpty());
}

TEST(StrRefTest, MoveTransfersWithoutCounting)
{
    StrRef a("x");
    StrRef b(std::move(a));
    EXPECT_EQ(a.String(), nullptr);
    EXPECT_EQ(b.Count(), 1);
    StrRef c("y");
    c = std::move(b);
    EXPECT_STREQ(c.String(), "x");
    EXPECT_EQ(c.Count(), 1);
}
