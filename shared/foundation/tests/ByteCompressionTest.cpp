// Packing and unpacking byte buffers: round trips, foreign and damaged streams, and the bound on
// what a packed buffer may unpack to.
#include "shared/foundation/ByteCompression.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

namespace
{
// The length comes from the string object, so its terminator is not part of the result.
std::vector<BYTE> Bytes(const std::string& s)
{
    return std::vector<BYTE>(s.begin(), s.end());
}

TEST(ByteCompressionTest, PackedBytesUnpackToTheSameBytes)
{
    std::vector<BYTE> noise(300'000);
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (BYTE& b : noise)
        b = BYTE(random());
    std::vector<BYTE> all(256);
    for (int i = 0; i < 256; ++i)
        all[size_t(i)] = BYTE(i);
    const struct
    {
        const char* name;
        std::vector<BYTE> data;
        // zlib's scale: -1 picks its default, 0 stores without packing, 9 packs hardest.
        int level;
    } cases[] = {
        {"one byte", Bytes("a"), -1},
        {"text", Bytes("Name,First name,Class\nDoe,Jane,4b\n"), -1},
        {"100 000 equal characters", std::vector<BYTE>(100'000, 'x'), -1},
        {"noise that does not pack", noise, -1},
        {"every byte value, best level", all, 9},
        {"no packing", Bytes("stored as is"), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> packed = CompressBytes(c.data.data(), c.data.size(), c.level);
        // Stops here on failure, since packed[0] below would read from an empty vector.
        ASSERT_FALSE(packed.empty());
        // 0x78 names deflate with a 32 KiB window; the level shows only in the second header byte,
        // so one value fits all cases.
        EXPECT_EQ(packed[0], 0x78) << "a zlib header";
        EXPECT_EQ(UncompressBytes(packed.data(), packed.size()), c.data);
    }
}

TEST(ByteCompressionTest, AnEmptyInputPacksIntoAShortStreamThatUnpacksToNothing)
{
    std::vector<BYTE> packed = CompressBytes(nullptr, 0, -1);
    ASSERT_FALSE(packed.empty());
    EXPECT_LE(packed.size(), 16u);
    // An empty vector is also the result for bad input, so a caller cannot tell the two apart by
    // it.
    EXPECT_TRUE(UncompressBytes(packed.data(), packed.size()).empty());
    EXPECT_TRUE(UncompressBytes(packed.data(), 0).empty()) << "no bytes at all: failure, at once";
}

TEST(ByteCompressionTest, ForeignDamagedAndTruncatedStreamsGiveAnEmptyVector)
{
    std::string plain(5000, 'q');
    plain.append("end");
    const std::vector<BYTE> text = Bytes(plain);
    const std::vector<BYTE> packed = CompressBytes(text.data(), text.size(), -1);
    std::vector<BYTE> damaged = packed;
    damaged[damaged.size() / 2] ^= 0x55;
    // The stream ends with the Adler-32 of the plain data, so this byte contradicts the text even
    // where the data still decodes.
    damaged[damaged.size() - 1] ^= 0xFF; // the checksum
    // Half a stream has no end marker; the part that did decode must not be returned.
    std::vector<BYTE> truncated(packed.begin(), packed.begin() + long(packed.size() / 2));
    // The low half of 'P' (0x50) is 0, where a zlib header needs 8 for deflate.
    const std::vector<BYTE> foreign = Bytes("PK\x03\x04 not a zlib stream");
    const std::vector<const std::vector<BYTE>*> bad{&damaged, &truncated, &foreign};
    for (const std::vector<BYTE>* bytes : bad)
        EXPECT_TRUE(UncompressBytes(bytes->data(), bytes->size()).empty());
}

TEST(ByteCompressionTest, APackedBufferThatWouldUnpackBeyondTheBoundIsRefused)
{
    // 8 MiB of zeros pack into a few kilobytes: far beyond the 16 to 1 of the first buffer.
    const std::vector<BYTE> zeros(size_t(8) << 20, 0);
    const std::vector<BYTE> packed = CompressBytes(zeros.data(), zeros.size(), -1);
    // Below 64 KiB, the ratio is over 128 to 1.
    ASSERT_LT(packed.size(), size_t(64) << 10);
    // The bound is an eighth of the plain size, and the result is empty rather than cut at 1 MiB.
    EXPECT_TRUE(UncompressBytes(packed.data(), packed.size(), size_t(1) << 20).empty());
    EXPECT_EQ(UncompressBytes(packed.data(), packed.size(), zeros.size()), zeros) << "exactly at the bound";
    // Holds only while the default bound is at least 8 MiB.
    EXPECT_EQ(UncompressBytes(packed.data(), packed.size()), zeros) << "through doublings within the default";
}
} // namespace
