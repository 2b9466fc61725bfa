/*
 * Checks GUID text conversion in both directions and the mapping of Win32 error codes to HRESULT
 * values.
 */
#include "platform/win/Types.h"
#include "platform/win/HResult.h"

#include <gtest/gtest.h>

TEST(Guid, TextRoundTrip)
{
    // The first two bytes of the array form the fourth text group, C000, and the other six the
    // last.
    GUID g{0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    EXPECT_EQ(GuidToString(g), "{0000000C-0000-0000-C000-000000000046}");
    GUID back;
    ASSERT_TRUE(GuidFromString(GuidToString(g), back));
    EXPECT_EQ(back, g);
    // One digit short, then a digit that is not hexadecimal.
    EXPECT_FALSE(GuidFromString("{0000000C-0000-0000-C000-00000000004}", back));
    EXPECT_FALSE(GuidFromString("{0000000C-0000-0000-C000-00000000004G}", back));
}

TEST(HResult, Win32Conversion)
{
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), E_ACCESSDENIED);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER), E_INVALIDARG);
    EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);
    EXPECT_TRUE(FAILED(STG_E_LOCKVIOLATION));
    // S_FALSE is 1, not negative, and so counts as success.
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
}
