/*
 * Checks that the first character lands in the highest byte, and that memory order starts with the
 * lowest.
 */
#include "Platform/Core/SupportDefs.h"

#include <gtest/gtest.h>

TEST(FourCCTest, ValueAndMemoryOrder)
{
    EXPECT_EQ(FourCC("FORM"), 0x464F524Du);
    EXPECT_EQ(FourCC("_QRQ"), 0x5F515251u);
    char text[5];
    FourCCMemoryOrder(FourCC("FORM"), text);
    EXPECT_STREQ(text, "MROF");
}
