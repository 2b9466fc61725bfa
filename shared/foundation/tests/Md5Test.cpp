// MD5 against the RFC 1321 test suite, and the memory streams and lock bytes over byte arrays.
#include "shared/foundation/Md5.h"
#include "shared/foundation/Base64.h"
#include "shared/foundation/Bytes_ILockBytes.h"
#include "shared/foundation/Bytes_IStream.h"
#include "shared/foundation/MD5_IStream.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace
{
// Compares digests with known values and drives the COM wrappers built on byte arrays. Hex writes
// a digest as 32 lowercase digits, so that a failed comparison is readable. The stream and the
// lock bytes work on the caller's own array, which is why their tests check the array as well as
// the returned codes and counts, while the MD5 stream is checked through the digest of what was
// written.
std::string Hex(const uint8_t (&digest)[16])
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : digest)
    {
        // The high four bits come first, so 0x90 gives "90".
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

struct Md5Case
{
    const char* message;
    const char* digest;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const Md5Case& c, std::ostream* os)
{
    *os << '"' << c.message << '"';
}

class Md5Suite : public ::testing::TestWithParam<Md5Case>
{
};

TEST_P(Md5Suite, GivesTheRfcDigestInOneCallAndInPieces)
{
    const std::string message = GetParam().message;
    uint8_t digest[16];
    MD5Digest(message.data(), message.size(), digest);
    EXPECT_EQ(Hex(digest), GetParam().digest);

    // Fed in uneven pieces, so block boundaries fall inside Update calls.
    MD5 context;
    // The pieces grow as 1, 3, 7, 15, 31, and the last is cut to what is left. For the 80-byte
    // message they start at 0, 1, 4, 11, 26 and 57, so the final 23 bytes cross the block boundary
    // at 64. The empty message makes no Update call at all.
    for (size_t at = 0, step = 1; at < message.size(); at += step, step = step * 2 + 1)
        context.Update(message.data() + at, std::min(step, message.size() - at));
    context.Final(digest);
    EXPECT_EQ(Hex(digest), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(
    Rfc1321, Md5Suite,
    ::testing::Values(Md5Case{"", "d41d8cd98f00b204e9800998ecf8427e"},
                      Md5Case{"a", "0cc175b9c0f1b6a831c399e269772661"},
                      Md5Case{"abc", "900150983cd24fb0d6963f7d28e17f72"},
                      Md5Case{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                      Md5Case{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
                      Md5Case{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                              "d174ab98d277d9f5a5611c2c9f419d9f"},
                      Md5Case{
                          "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                          "57edf4a22be3c955ac49da2e2107b67a"}));

TEST(Md5, LengthsAroundThePaddingBoundary)
{
    // 55, 56 and 64 bytes put the length field in the same block, the next one and a full one.
    const std::pair<size_t, const char*> cases[] = {{55, "ef1772b6dff9a122358552954ad0df65"},
                                                    {56, "3b0c8ac703f828b04c6c197006d17218"},
                                                    {64, "014842d480b571495a4a0363793f7367"}};
    // Padding adds one marker byte and eight length bytes: 55 + 1 + 8 = 64 just fills a block,
    // while 56 needs a second one.
    for (auto [length, expected] : cases)
    {
        std::string message(length, 'a');
        uint8_t digest[16];
        MD5Digest(message.data(), message.size(), digest);
        EXPECT_EQ(Hex(digest), expected) << length;
    }
}

TEST(Md5, DigestKeyIs22UrlSafeCharacters)
{
    uint8_t digest[16];
    MD5Digest("abc", 3, digest);
    QByteArray key = DigestToBase64Url(digest);
    // Sixteen bytes make 24 Base64 characters, of which the two padding signs are dropped. The
    // underscore stands where plain Base64 has a slash.
    EXPECT_EQ(key, QByteArray("kAFQmDzST7DWlj99KOF_cg"));
}

TEST(BytesStream, ReadsSeeksAndGrowsTheCallersArray)
{
    QByteArray bytes("0123456789");
    // The stream gets the array's address, so the array must outlive it.
    ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>(&bytes);
    LARGE_INTEGER to{};
    to.QuadPart = 4;
    ASSERT_EQ(stream->Seek(to, STREAM_SEEK_SET, nullptr), S_OK);
    char buffer[20];
    ULONG read = 0;
    // Six bytes are left from position 4, so asking for 20 is a short read and still succeeds. The
    // next read, at the end, succeeds with a count of 0.
    EXPECT_EQ(stream->Read(buffer, 20, &read), S_OK);
    EXPECT_EQ(read, 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(stream->Read(buffer, 20, &read), S_OK);
    EXPECT_EQ(read, 0u);

    // Position 10, just behind the last byte, is allowed further down, but 11 is refused. A
    // negative position and an unknown origin give a different error.
    to.QuadPart = 11;
    EXPECT_EQ(stream->Seek(to, STREAM_SEEK_SET, nullptr), STG_E_INVALIDPOINTER);
    to.QuadPart = -1;
    EXPECT_EQ(stream->Seek(to, STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(stream->Seek(to, 3, nullptr), STG_E_INVALIDFUNCTION);
    to.QuadPart = 10;
    ULARGE_INTEGER position{};
    EXPECT_EQ(stream->Seek(to, STREAM_SEEK_SET, &position), S_OK);
    EXPECT_EQ(position.QuadPart, 10u);

    to.QuadPart = 8;
    stream->Seek(to, STREAM_SEEK_SET, nullptr);
    ULONG written = 0;
    // Writing five bytes at position 8 overwrites "89" and appends three, so the array grows from
    // 10 to 13 bytes.
    EXPECT_EQ(stream->Write("abcde", 5, &written), S_OK);
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(bytes, QByteArray("01234567abcde"));

    STATSTG stat;
    EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), E_NOTIMPL);
    EXPECT_TRUE(stream.As<IStream>());
    EXPECT_TRUE(stream.As<ISequentialStream>());
    EXPECT_FALSE(stream.As<ILockBytes>());
}

TEST(Md5Stream, DigestsEveryByteWhateverThePosition)
{
    ComPtr<CMD5_IStream> stream = MakeCom<CMD5_IStream>();
    stream->Write("abc", 3, nullptr);
    LARGE_INTEGER start{};
    // Moving back to the start must not restart or change the digest, which still has to be that
    // of "abc".
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    uint8_t digest[16];
    stream->GetDigest(digest);
    EXPECT_EQ(Hex(digest), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(BytesLockBytes, ReadsWritesAndReportsTheSize)
{
    QByteArray bytes("abcdef");
    ComPtr<CBytes_ILockBytes> lockBytes = MakeCom<CBytes_ILockBytes>(bytes);
    char buffer[8];
    ULONG read = 0;
    ULARGE_INTEGER at{};
    at.QuadPart = 4;
    // Two bytes lie between offset 4 and the size of 6. An offset far behind the end also
    // succeeds, with a count of 0.
    EXPECT_EQ(lockBytes->ReadAt(at, buffer, 8, &read), S_OK);
    EXPECT_EQ(read, 2u);
    at.QuadPart = 100;
    EXPECT_EQ(lockBytes->ReadAt(at, buffer, 8, &read), S_OK);
    EXPECT_EQ(read, 0u);

    at.QuadPart = 8; // past the end: the gap is zeroed
    EXPECT_EQ(lockBytes->WriteAt(at, "XY", 2, nullptr), S_OK);
    // The length is given because the literal contains zero bytes, at which the array would
    // otherwise end: 6 old bytes, 2 of gap and 2 new ones.
    EXPECT_EQ(bytes, QByteArray("abcdef\0\0XY", 10));
    at.QuadPart = 1ull << 40;
    // An offset of 2^40 is refused instead of growing the array to reach it, and the size reported
    // below is still 10.
    EXPECT_EQ(lockBytes->WriteAt(at, "Z", 1, nullptr), E_OUTOFMEMORY);

    STATSTG stat;
    EXPECT_EQ(lockBytes->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(stat.type, STGTY_LOCKBYTES);
    EXPECT_EQ(stat.cbSize.QuadPart, 10u);
    // The default flag asks for the name too, but a byte array has none, so the pointer must be
    // null.
    EXPECT_EQ(stat.pwcsName, nullptr);

    ULARGE_INTEGER size{};
    // Shrinks the array from 10 bytes to 3, cutting off the tail.
    size.QuadPart = 3;
    EXPECT_EQ(lockBytes->SetSize(size), S_OK);
    EXPECT_EQ(bytes, QByteArray("abc"));
}
} // namespace
