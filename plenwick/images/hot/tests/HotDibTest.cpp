// The checks of a handed-over DIB against the bytes that arrive with it.
#include "plenwick/images/hot/HotDib.h"
#include "plenwick/images/hot/tests/HotTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using hottest::Put32;

// Feeds hand-built 40-byte headers to the size calculation and the check, first sound ones and
// then spoiled ones. Both tests run through a table: the first expects an exact byte count and
// that one byte less is refused, the second expects one particular reason for each defect. The
// check gets two lengths, the bytes at hand and the length announced for the whole picture, and
// the cases keep the two apart.
TEST(HotDib, ThePackedSizeCountsHeaderMasksColoursAndPaddedRows)
{
    struct Case
    {
        const char* what;
        int width, height, bits;
        uint32_t compression, used;
        uint64_t size;
    };
    // A row is rounded up to 4 bytes: 3 pixels of 24 bits are 9 bytes and take 12, 33 pixels of 1
    // bit are 5 bytes and take 8. A colour takes 4 bytes, so 256 of them add 1024.
    const Case cases[] = {
        {"24 bits, 100 x 50: 300 bytes a row", 100, 50, 24, 0, 0, 40 + 15000},
        {"24 bits, rows padded to 4 bytes", 3, 2, 24, 0, 0, 40 + 2 * 12},
        {"negative height counts its size", 3, -2, 24, 0, 0, 40 + 2 * 12},
        {"32 bits take 4 bytes a pixel", 10, 2, 32, 0, 0, 40 + 2 * 40},
        {"32 bits with bit fields: 12 mask bytes", 10, 2, 32, 3, 0, 40 + 12 + 2 * 40},
        {"8 bits: 256 colours", 5, 1, 8, 0, 0, 40 + 1024 + 8},
        {"8 bits with 16 colours used", 5, 1, 8, 0, 16, 40 + 64 + 8},
        {"1 bit: 2 colours, 33 pixels in 8 bytes", 33, 1, 1, 0, 0, 40 + 8 + 8},
        {"4 bits: 16 colours", 9, 2, 4, 0, 0, 40 + 64 + 2 * 8},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> h(40, 0);
        Put32(h, 0, 40);
        Put32(h, 4, uint32_t(c.width));
        Put32(h, 8, uint32_t(c.height));
        h[14] = uint8_t(c.bits);
        Put32(h, 16, c.compression);
        Put32(h, 32, c.used);
        EXPECT_EQ(DibPackedSize(h.data()), c.size) << c.what;
        // Only the header is at hand while the full size is announced, so a picture can be judged
        // before its pixels have come.
        const DibCheck exact = CheckDib(h.data(), h.size(), c.size);
        EXPECT_EQ(exact.problem, DibProblem::None) << c.what;
        EXPECT_EQ(exact.packedSize, c.size) << c.what;
        EXPECT_EQ(CheckDib(h.data(), h.size(), c.size - 1).problem, DibProblem::Truncated) << c.what;
    }
}

TEST(HotDib, AHostileHeaderIsRefusedWithItsReason)
{
    // 4 x 4 pixels in rows of 12 bytes make 88 bytes with the header. The oversized cases would be
    // too short as well, so TooLarge has to be decided before Truncated.
    const std::vector<uint8_t> good = hottest::Dib24(4, 4);
    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
        DibProblem problem;
        uint64_t length = 0; // 0: the block's own size
    };
    const Case cases[] = {
        {"header size 12 (a core header)", [](auto& b) { Put32(b, 0, 12); }, DibProblem::Header},
        {"header size beyond the bytes", [](auto& b) { Put32(b, 0, 1u << 20); }, DibProblem::Header},
        {"width 0", [](auto& b) { Put32(b, 4, 0); }, DibProblem::Size},
        {"negative width", [](auto& b) { Put32(b, 4, uint32_t(-4)); }, DibProblem::Size},
        {"height 0", [](auto& b) { Put32(b, 8, 0); }, DibProblem::Size},
        {"16 bits", [](auto& b) { b[14] = 16; }, DibProblem::BitCount},
        {"0 bits", [](auto& b) { b[14] = 0; }, DibProblem::BitCount},
        {"run-length compressed", [](auto& b) { Put32(b, 16, 1); }, DibProblem::Compression},
        {"bit fields on 24 bits", [](auto& b) { Put32(b, 16, 3); }, DibProblem::Compression},
        {"JPEG inside", [](auto& b) { Put32(b, 16, 4); }, DibProblem::Compression},
        {"a size whose bytes overflow 32 bits",
         [](auto& b)
         {
             // Rows of 210000 bytes times 70000 make 14.7 billion bytes; cut to 32 bits that would
             // look like about 1.8 billion.
             Put32(b, 4, 70000);
             Put32(b, 8, 70000);
         },
         DibProblem::TooLarge},
        {"the largest width and height",
         [](auto& b)
         {
             Put32(b, 4, 0x7FFFFFFF);
             // As a signed number this is the lowest 32-bit value, whose positive counterpart does
             // not fit into 32 bits.
             Put32(b, 8, 0x80000000u);
         },
         DibProblem::TooLarge},
        {"400 megapixels of 8 bits, above the engine's limit though below the message cap",
         [](auto& b)
         {
             b[14] = 8;
             Put32(b, 4, 20000);
             Put32(b, 8, 20000);
         },
         DibProblem::TooLarge},
        {"a side beyond the engine's",
         [](auto& b)
         {
             // One row of 196608 bytes is small, so only the limit on a single side can refuse it.
             Put32(b, 4, 65536);
             Put32(b, 8, 1);
         },
         DibProblem::TooLarge},
        {"more colours than the bit count has",
         [](auto& b)
         {
             b[14] = 8;
             Put32(b, 32, 257);
         },
         DibProblem::TooLarge},
        {"a header that lies about its rows", [](auto& b) { Put32(b, 8, 400); }, DibProblem::Truncated},
        {"fewer bytes than the header", [](auto&) {}, DibProblem::Short, 39},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> b = good;
        c.spoil(b);
        // With 39 announced the 88 bytes at hand do not help: the announced length alone makes the
        // picture Short.
        const uint64_t length = c.length ? c.length : b.size();
        EXPECT_EQ(CheckDib(b.data(), b.size(), length).problem, c.problem) << c.what;
    }
    EXPECT_EQ(CheckDib(good.data(), good.size(), good.size()).problem, DibProblem::None);
    // With nothing at hand the null pointer must not be read, although 100 bytes are announced.
    EXPECT_EQ(CheckDib(nullptr, 0, 100).problem, DibProblem::Short);
}
