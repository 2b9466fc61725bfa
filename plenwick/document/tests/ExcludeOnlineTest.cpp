// Tests of the exclude-online mask's text.
#include "plenwick/document/ExcludeOnline.h"

#include <gtest/gtest.h>

#include <vector>

// Each named bit adds its own text, but all eight low bits together become "-Everything". Bit
// 0x100 appends " *" to whatever the others gave: 0x102 is 0x100 plus 0x002, hence "-I/Family *".
TEST(ExcludeOnlineText, NamesTheSetBitsInOrder)
{
    const std::vector<std::pair<int, const char*>> cases = {
        {0x000, ""},
        {0x001, "-I/Subject"},
        {0x014, "-I/Folder -Images"},
        {0x013, "-I/Subject -I/Family -Images"},
        {0x008, ""}, // a bit without a text
        {0x0FF, "-Everything"},
        {0x1FF, "-Everything *"},
        {0x100, " *"},
        {0x102, "-I/Family *"},
    };
    for (const auto& [mask, text] : cases)
        EXPECT_EQ(ExcludeOnlineText(mask), QString::fromLatin1(text)) << mask;
}
