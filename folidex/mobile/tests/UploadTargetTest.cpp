/*
 * Runs tables of texts through IsUploadAddress() and IsUploadPort(); EXPECT_EQ lets the rest of a
 * table run after a mismatch and prints the failing text.
 */
#include "folidex/mobile/MobileUploadDialog.h"

#include <gtest/gtest.h>

TEST(UploadTarget, AddressNeedsFourDottedParts)
{
    const struct
    {
        const char* text;
        bool valid;
    } cases[] = {
        {"192.168.1.20", true},     {"127.0.0.1", true},    {"192.168.1", false}, {"192.168.1.20.5", false},
        {"255.255.255.255", false}, {"192.168.1.x", false}, {"", false},          {"1.2.3.256", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUploadAddress(c.text), c.valid) << c.text;
}

TEST(UploadTarget, PortIsADecimalFrom1To65535)
{
    // 65535 and 65536 pin the upper end; "0000080" is refused although its value is 80, so the
    // form of the text counts too.
    const struct
    {
        const char* text;
        bool valid;
    } cases[] = {
        {"6969", true}, {"1", true}, {"65535", true}, {"0", false},   {"65536", false},   {"70000", false},
        {"12a", false}, {"", false}, {"-1", false},   {" 80", false}, {"0000080", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUploadPort(c.text), c.valid) << c.text;
}
