// Packed DIBs from the clipboard and the hot source: the good block, and each header or size
// fault of a block from another program refused without touching the bitmap's picture.
#include "platform/engine/Bitmap.h"

#include <gtest/gtest.h>

#include <functional>

using namespace jvxImage;

namespace
{
void Put32(std::vector<BYTE>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = BYTE(v >> (8 * i));
}

// A 24-bit DIB of 3 x 2 pixels, top-down: row 0 red, row 1 blue.
std::vector<BYTE> GoodDib()
{
    const size_t row = 12; // 3 pixels x 3 bytes, padded to 4
    std::vector<BYTE> b(40 + 2 * row, 0);
    Put32(b, 0, 40);           // 0: header size
    Put32(b, 4, 3);            // 4: width
    Put32(b, 8, uint32_t(-2)); // 8: height, negative: top-down
    b[12] = 1;                 // 12: planes
    b[14] = 24;                // 14: bit count
    Put32(b, 16, 0);           // 16: BI_RGB
    for (int x = 0; x < 3; ++x)
    {
        b[40 + 3 * x + 2] = 255;       // row 0: red (BGR)
        b[40 + row + 3 * x + 0] = 255; // row 1: blue
    }
    return b;
}
} // namespace

TEST(BitmapDib, APackedDibLoadsTopDown)
{
    ComPtr<Bitmap> bitmap = MakeCom<Bitmap>();
    const std::vector<BYTE> dib = GoodDib();
    ASSERT_EQ(bitmap->LoadDib(dib.data(), dib.size(), 24), S_OK);
    const PixelBuffer& p = bitmap->Pixels();
    ASSERT_EQ(p.width, 3);
    ASSERT_EQ(p.height, 2);
    EXPECT_EQ(p.Row(0)[2], 255); // red on top
    EXPECT_EQ(p.Row(1)[0], 255); // blue below
}

TEST(BitmapDib, ABlockItsHeaderDoesNotFitIsRefusedAndThePictureStays)
{
    struct Case
    {
        const char* fault;
        std::function<void(std::vector<BYTE>&)> change;
    };
    const Case cases[] = {
        {"core header", [](auto& b) { Put32(b, 0, 12); }},
        {"header past the block", [](auto& b) { Put32(b, 0, 4000); }},
        {"zero width", [](auto& b) { Put32(b, 4, 0); }},
        {"negative width", [](auto& b) { Put32(b, 4, uint32_t(-3)); }},
        {"zero height", [](auto& b) { Put32(b, 8, 0); }},
        {"16 bits", [](auto& b) { b[14] = 16; }},
        {"RLE compression", [](auto& b) { Put32(b, 16, 1); }},
        {"bit fields on 24 bits", [](auto& b) { Put32(b, 16, 3); }},
        {"more rows than the block", [](auto& b) { Put32(b, 8, uint32_t(-3)); }},
        {"rows overflowing 32 bits",
         [](auto& b)
         {
             Put32(b, 4, 0x40000000);
             Put32(b, 8, 0x40000000);
         }},
        {"cut short", [](auto& b) { b.resize(b.size() - 1); }},
        {"header only", [](auto& b) { b.resize(39); }},
    };
    ComPtr<Bitmap> bitmap = MakeCom<Bitmap>();
    const std::vector<BYTE> good = GoodDib();
    ASSERT_EQ(bitmap->LoadDib(good.data(), good.size(), 24), S_OK);
    for (const Case& c : cases)
    {
        std::vector<BYTE> bad = GoodDib();
        c.change(bad);
        EXPECT_EQ(bitmap->LoadDib(bad.data(), bad.size(), 24), E_NOT_A_PICTURE) << c.fault;
        EXPECT_EQ(bitmap->Pixels().width, 3) << c.fault;
    }
    EXPECT_EQ(bitmap->LoadDib(nullptr, 10, 24), E_POINTER);
}
