// The buffered archive over a stream: the same bytes and answers as the unbuffered one, in a
// few large calls of the stream, with the stream's failures still thrown.
#include "shared/foundation/ArchiveStream.h"
#include "shared/foundation/Bytes_IStream.h"

#include "platform/storage/StorageApi.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// A memory stream that counts its calls and can be made to fail its writes.
class CountingStream : public CBytes_IStream
{
public:
    using CBytes_IStream::CBytes_IStream;
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        // Counted before the failure check, so failed calls count as well.
        ++reads;
        if (failReads)
        {
            std::memset(pv, 0xEE, cb); // a failing stream may leave anything in the buffer
            return STG_E_READFAULT;
        }
        return CBytes_IStream::Read(pv, cb, pcbRead);
    }
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override
    {
        ++writes;
        if (failWrites)
            return STG_E_MEDIUMFULL;
        return CBytes_IStream::Write(pv, cb, pcbWritten);
    }
    int reads = 0;
    int writes = 0;
    bool failReads = false;
    bool failWrites = false;
};

// STGM_CREATE replaces a stream of the same name, so each run of the comparison starts with two
// empty streams.
ComPtr<IStream> CreateStream(IStorage* root, const char16_t* name)
{
    ComPtr<IStream> stream;
    EXPECT_EQ(root->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                 stream.ReleaseAndGetAddressOf()),
              S_OK);
    return stream;
}

// Seeks to the end to learn the length, then reads from the start in one call. The result shrinks
// to the count really read, so a short read shows up as a difference in size. The stream's
// position is moved.
std::vector<BYTE> AllBytes(IStream* stream)
{
    LARGE_INTEGER zero{};
    ULARGE_INTEGER end{};
    stream->Seek(zero, STREAM_SEEK_END, &end);
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    std::vector<BYTE> bytes(static_cast<size_t>(end.QuadPart));
    ULONG read = 0;
    if (!bytes.empty())
        stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    bytes.resize(read);
    return bytes;
}

// The same random reads, writes, seeks and truncations through both kinds of archive over two
// streams of one compound file give the same answers and leave the same bytes.
TEST(ArchiveStreamBuffered, AnswersAndBytesEqualTheUnbufferedArchive)
{
    QTemporaryDir dir;
    const std::u16string path = (dir.path() + "/streams.zqb").toStdU16String();
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(path.c_str(),
                               STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, 0,
                               root.ReleaseAndGetAddressOf()),
              S_OK);
    for (unsigned run = 1; run <= 12; ++run)
    {
        ComPtr<IStream> plainStream = CreateStream(root.Get(), u"plain");
        ComPtr<IStream> bufferedStream = CreateStream(root.Get(), u"buffered");
        {
            ArchiveStream plain(plainStream.Get());
            ArchiveStream buffered(bufferedStream.Get(), ArchiveStream::Buffering::Whole);
            // Seeding with the run number makes the sequence repeatable, so the run and step
            // printed by a failure are enough to find it again.
            std::mt19937 random(run);
            // The expected stream length, kept by the test itself so that seeks can be aimed
            // inside the stream.
            int size = 0;
            for (int step = 0; step < 400; ++step)
            {
                const int what = static_cast<int>(random() % 10);
                // Out of ten draws, 0 to 3 write, 4 to 6 read, 7 and 8 seek, and 9 truncates.
                if (what < 4)
                {
                    // Every fiftieth step, from step 0 on, may write up to 20000 bytes; the others
                    // write at most 300.
                    std::vector<BYTE> bytes(1 + random() % (step % 50 == 0 ? 20000 : 300));
                    for (BYTE& b : bytes)
                        b = static_cast<BYTE>(random());
                    const int n = static_cast<int>(bytes.size());
                    ASSERT_EQ(plain.Write(bytes.data(), n), buffered.Write(bytes.data(), n))
                        << run << " " << step;
                    // Seek(0, 1) returns the current position. Only a write past the end grows the
                    // length: with size 500, writing 50 bytes at 100 ends at 150 and the size
                    // stays 500.
                    size = std::max(size, plain.Seek(0, 1));
                }
                else if (what < 7)
                {
                    const int n = 1 + static_cast<int>(random() % 700);
                    // Both buffers start zeroed, so they can be compared whole even when a read
                    // near the end returns fewer than n bytes.
                    std::vector<BYTE> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
                    const int ra = plain.Read(a.data(), n);
                    ASSERT_EQ(ra, buffered.Read(b.data(), n)) << run << " " << step;
                    ASSERT_EQ(a, b) << run << " " << step;
                }
                else if (what < 9)
                {
                    const int origin = static_cast<int>(random() % 3);
                    const int base = origin == 0 ? 0 : origin == 1 ? plain.Seek(0, 1) : size;
                    // The target lies in 0 to size, both included, and is turned into an offset
                    // from the chosen origin. With size 500 and target 40, origin 2 gives -460;
                    // from position 120, origin 1 gives -80.
                    const int target = static_cast<int>(random() % static_cast<unsigned>(size + 1));
                    ASSERT_EQ(plain.Seek(target - base, origin), buffered.Seek(target - base, origin));
                }
                else
                {
                    ASSERT_EQ(plain.Truncate(), buffered.Truncate()) << run << " " << step;
                    // Truncating cuts the stream at the current position, which becomes the new
                    // length.
                    size = plain.Seek(0, 1);
                }
                ASSERT_EQ(plain.Remaining(), buffered.Remaining()) << run << " " << step;
            }
            // Writes may still sit in the archive's buffer; they must reach the stream before
            // AllBytes reads it directly.
            buffered.Flush();
        }
        EXPECT_EQ(AllBytes(plainStream.Get()), AllBytes(bufferedStream.Get())) << run;
    }
}

TEST(ArchiveStreamBuffered, ReadsAndWritesARecordStreamInOneCall)
{
    QByteArray bytes;
    ComPtr<CountingStream> stream = MakeCom<CountingStream>(&bytes);
    {
        ArchiveStream ar(stream.Get(), ArchiveStream::Buffering::Whole);
        for (uint32_t i = 0; i < 10000; ++i)
            ar.WriteValue(i);
        ar.Flush();
    }
    // Checked after the archive is destroyed, so a second write from its destructor would be
    // caught too. The 10000 values of 4 bytes make the 40000 bytes.
    EXPECT_EQ(stream->writes, 1);
    EXPECT_EQ(bytes.size(), 40000);
    LARGE_INTEGER zero{};
    // Writing left the stream at its end; without the rewind the second archive would have nothing
    // to read.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ArchiveStream ar(stream.Get(), ArchiveStream::Buffering::Whole);
    for (uint32_t i = 0; i < 10000; ++i)
    {
        uint32_t value = 0;
        ar.ReadValue(value);
        ASSERT_EQ(value, i);
    }
    // Checked before the read past the end, which may itself call the stream again.
    EXPECT_EQ(stream->reads, 1);
    uint32_t past = 0;
    EXPECT_THROW(ar.ReadValue(past), Archive::EndOfFile);
}

// A save that writes a record stream again with the bytes it holds leaves the stream alone; one
// changed byte writes it.
TEST(ArchiveStreamBuffered, ARewriteOfTheSameBytesLeavesTheStreamUntouched)
{
    QByteArray bytes;
    ComPtr<CountingStream> stream = MakeCom<CountingStream>(&bytes);
    // Rewrites the whole record from the start and returns whether the archive found it unchanged.
    // Only the last of the 1000 values depends on `last`, so save(999) writes 0 to 999 and save(5)
    // differs in that one value.
    const auto save = [&](uint32_t last)
    {
        LARGE_INTEGER zero{};
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        ArchiveStream ar(stream.Get(), ArchiveStream::Buffering::Whole);
        ar.Seek(0, 0);
        for (uint32_t i = 0; i < 1000; ++i)
            ar.WriteValue(i == 999 ? last : i);
        // Ends the rewrite: the archive is not flushed explicitly, so the write counts below rest
        // on this call.
        ar.Truncate();
        return ar.Unchanged();
    };
    // The stream is still empty here, so the first save counts as a change and writes.
    EXPECT_FALSE(save(999));
    EXPECT_EQ(stream->writes, 1);
    EXPECT_TRUE(save(999));
    EXPECT_EQ(stream->writes, 1);
    EXPECT_FALSE(save(5));
    EXPECT_EQ(stream->writes, 2);
    EXPECT_EQ(bytes.size(), 4000);
    // Value 999 starts at byte 999 * 4 = 3996, and its low byte is stored first.
    EXPECT_EQ(static_cast<uint8_t>(bytes[3996]), 5);
}

TEST(ArchiveStreamBuffered, AFailedWriteIsThrownByFlushAndTruncate)
{
    for (const bool truncate : {false, true})
    {
        QByteArray bytes;
        ComPtr<CountingStream> stream = MakeCom<CountingStream>(&bytes);
        stream->failWrites = true;
        ArchiveStream ar(stream.Get(), ArchiveStream::Buffering::Whole);
        // Stands outside the try block: the value is only buffered here, and the stream's failure
        // must surface in the call below.
        ar.WriteValue(uint32_t{7});
        try
        {
            // Flush is paired with 0 by the comma so that both arms of the conditional yield a
            // value.
            truncate ? ar.Truncate() : (ar.Flush(), 0);
            FAIL() << "a failed write was not reported";
        }
        catch (const Archive::Exception& e)
        {
            EXPECT_EQ(e.Error(), STG_E_MEDIUMFULL);
        }
    }
}

TEST(ArchiveStreamBuffered, TheStreamIsHandedOverWhereTheArchiveIs)
{
    QByteArray bytes("abcdefgh");
    ComPtr<CountingStream> stream = MakeCom<CountingStream>(&bytes);
    ArchiveStream ar(stream.Get(), ArchiveStream::Buffering::Whole);
    char head[3] = {};
    ASSERT_EQ(ar.Read(head, 3), 3);
    char next = 0;
    ULONG read = 0;
    // The archive has read ahead of the 3 bytes it gave out. Stream() must put the stream back at
    // position 3, or this read would miss the 'd'.
    ASSERT_EQ(ar.Stream()->Read(&next, 1, &read), S_OK);
    EXPECT_EQ(next, 'd');
    // From here on the archive reads through the stream's own position.
    EXPECT_EQ(ar.Read(&next, 1), 1);
    EXPECT_EQ(next, 'e');
}
// A read of the stream that fails leaves nothing read ahead: once the stream reads again, the
// archive gives the stream's bytes, not what the failed read left in its buffer.
TEST(ArchiveStreamBuffered, AFailedReadLeavesNothingReadAhead)
{
    QByteArray bytes("abcdefgh");
    ComPtr<CountingStream> stream = MakeCom<CountingStream>(&bytes);
    ArchiveStream ar(stream.Get(), ArchiveStream::Buffering::Whole);
    ar.Seek(4, 0);
    char tail[4] = {};
    // Leaves "efgh" buffered for position 4, which the failed read below must discard.
    ASSERT_EQ(ar.Read(tail, 1), 1); // reads ahead from 4
    ar.Seek(0, 0);
    stream->failReads = true;
    char head = 0;
    try
    {
        // Position 0 lies before the bytes read ahead, so the archive has to call the stream,
        // which overwrites the buffer with 0xEE and fails.
        ar.Read(&head, 1);
        FAIL() << "a failed read was not reported";
    }
    catch (const Archive::Exception& e)
    {
        EXPECT_EQ(e.Error(), STG_E_READFAULT);
    }
    stream->failReads = false;
    ar.Seek(4, 0);
    // If the archive still took its buffer as valid for position 4, this would return 0xEE bytes
    // instead of the stream's own.
    ASSERT_EQ(ar.Read(tail, 4), 4);
    // The length is given because `tail` has no terminating zero.
    EXPECT_EQ(std::string(tail, 4), "efgh");
}
} // namespace
