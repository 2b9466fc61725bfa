// The viewer's archive reading: numbers, identifiers and texts of the framework's form from a
// COM stream, short data and failing streams.
#include "folidex/data/ViewerArchive.h"
#include "platform/storage/StorageApi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
// A stream over bytes that hands them out a few at a time and can fail.
class BytesStream : public ISequentialStream
{
public:
    explicit BytesStream(std::string bytes) : m_bytes(std::move(bytes)) {}
    virtual ~BytesStream() = default;
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The count is only recorded and never deletes the object, because the tests keep their
    // streams on the stack.
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        if (failWith != S_OK)
            return failWith;
        // Hands out at most three bytes a call, so a four-byte number takes at least two reads and
        // the archive has to keep asking. At the end of the data it reports success with 0 bytes,
        // which the reader must take as the end.
        const size_t n = std::min<size_t>({cb, 3, m_bytes.size() - m_at});
        m_bytes.copy(static_cast<char*>(pv), n, m_at);
        m_at += n;
        *pcbRead = ULONG(n);
        return S_OK;
    }
    HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    // Starts at 1 for the test's own reference, so an archive holding the stream brings it to 2.
    ULONG references = 1;
    HRESULT failWith = S_OK;

private:
    std::string m_bytes;
    size_t m_at = 0;
};

// Takes ints because values such as 0xFF in a braced list of char could be refused as narrowing;
// it also allows zero bytes, which would end a C string.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(char(v));
    return s;
}
} // namespace

TEST(ViewerArchiveTest, ReadsNumbersIdentifiersAndTexts)
{
    // Too long for a one-byte length, so it has to use the two-byte form.
    const std::string longText(300, 'x');
    // Numbers are stored low byte first. A text's length is one byte, here 3; or FF and two bytes,
    // 2C 01 being 300; or FF, FF FF and four bytes, here 2. The mark FF FE FF announces UTF-16,
    // followed by a count of units, not bytes: 5A 00 is "Z" and 16 04 is "Ж". The last 0 is an
    // empty text.
    BytesStream stream(Bytes({0x34, 0x12, 0x78, 0x56, 0x34, 0x12}) + std::string(16, '\x07') + Bytes({3}) +
                       "a\xE9z" + Bytes({0xFF, 0x2C, 0x01}) + longText +
                       Bytes({0xFF, 0xFF, 0xFF, 0x02, 0, 0, 0}) + "ok" +
                       Bytes({0xFF, 0xFE, 0xFF, 2, 0x5A, 0x00, 0x16, 0x04}) + Bytes({0}));
    {
        folidex::ArchiveStream archive(&stream);
        EXPECT_EQ(stream.references, 2u);
        EXPECT_EQ(archive.ReadWord(), 0x1234);
        EXPECT_EQ(archive.ReadDword(), 0x12345678u);
        EXPECT_EQ(archive.ReadIdentifier()[15], 7);
        // Single-byte text comes back with its bytes unchanged, whereas the UTF-16 text below is
        // returned as UTF-8.
        EXPECT_EQ(archive.ReadStringA(), "a\xE9z");
        EXPECT_EQ(archive.ReadStringA(), longText);
        EXPECT_EQ(archive.ReadStringA(), "ok");
        EXPECT_EQ(archive.ReadStringA(), "ZЖ");
        EXPECT_EQ(archive.ReadStringA(), "");
        // Every byte has been used by now, so this also proves that none of the reads above took
        // too few.
        EXPECT_THROW(archive.ReadWord(), folidex::Archive::EndOfFile);
    }
    // The archive's destructor has to give back the reference it took.
    EXPECT_EQ(stream.references, 1u);
}

TEST(ViewerArchiveTest, ShortDataAndFailingStreamsThrow)
{
    // The length field says 0x7FFFFFFF, but only three bytes follow; the reader must report the
    // end of the data whatever the length claims.
    BytesStream huge(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}) + "abc");
    folidex::ArchiveStream archive(&huge);
    try
    {
        archive.ReadStringA();
        ADD_FAILURE();
    }
    catch (const folidex::Archive::EndOfFile& e)
    {
        // rfind with position 0 can only match at the start, so this tests a prefix and leaves the
        // rest of the message open.
        EXPECT_EQ(std::string(e.what()).rfind("Archive Exception [End of file]\n", 0), 0u) << e.what();
    }
    BytesStream failing("abcd");
    // The stream has data, so the exception can only come from the error code, which must reach
    // the caller unchanged.
    failing.failWith = STG_E_READFAULT;
    folidex::ArchiveStream broken(&failing);
    try
    {
        broken.ReadDword();
        ADD_FAILURE();
    }
    catch (const folidex::Archive::Exception& e)
    {
        EXPECT_EQ(e.code(), STG_E_READFAULT);
    }
    try
    {
        // The constructor itself refuses a null stream, so no later read has to deal with one.
        folidex::ArchiveStream none(nullptr);
        ADD_FAILURE();
    }
    catch (const folidex::Archive::Exception& e)
    {
        EXPECT_EQ(e.code(), E_POINTER);
    }
}

TEST(ViewerArchiveTest, ReadsAStreamOfACompoundFile)
{
    const std::string path = ::testing::TempDir() + "/folidex-archive-test.pit";
    // Turns each byte into one UTF-16 unit, which is correct for ASCII paths.
    const std::u16string wide(path.begin(), path.end());
    {
        // The block releases the exclusive storage and stream before the file is opened again for
        // reading.
        ComPtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(wide.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                   root.ReleaseAndGetAddressOf()),
                  S_OK);
        ComPtr<IStream> stream;
        ASSERT_EQ(root->CreateStream(u"@Header", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                     stream.ReleaseAndGetAddressOf()),
                  S_OK);
        // The length 5, the five characters, then 05 01 00 00, which reads as 0x0105 with the low
        // byte first.
        const std::string bytes = Bytes({5}) + "@qvk@" + Bytes({0x05, 0x01, 0, 0});
        ULONG written = 0;
        ASSERT_EQ(stream->Write(bytes.data(), ULONG(bytes.size()), &written), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(wide.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0,
                             root.ReleaseAndGetAddressOf()),
              S_OK);
    ComPtr<IStream> stream;
    ASSERT_EQ(root->OpenStream(u"@Header", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                               stream.ReleaseAndGetAddressOf()),
              S_OK);
    folidex::ArchiveStream archive(stream.Get());
    EXPECT_EQ(archive.ReadStringA(), "@qvk@");
    EXPECT_EQ(archive.ReadDword(), 0x0105u);
    // The stream inside the compound file ends after ten bytes, and the archive must stop there
    // although the file itself is longer.
    EXPECT_THROW(archive.ReadWord(), folidex::Archive::EndOfFile);
    stream.Reset();
    root.Reset();
    std::remove(path.c_str());
}
