// The archive over a COM stream: each primitive calls the stream and turns failures into
// Archive::Exception; a buffered archive reads ahead and gathers its writes.
#include "shared/foundation/ArchiveStream.h"

#include "shared/foundation/FoundationLog.h"

#include "platform/win/HResult.h"

#include <algorithm>
#include <cstring>

namespace
{
// The most a buffered archive reads in one call; record streams are smaller, so they are read
// in one piece.
constexpr uint64_t kReadAhead = 8u << 20;
// Gathered writes go to the stream once they reach this much.
constexpr size_t kWriteLimit = 64u << 20;

// Moves the stream and returns the absolute position it reports; an offset of 0 from
// STREAM_SEEK_CUR only asks where it is.
uint64_t SeekStream(IStream* stream, int64_t offset, DWORD origin)
{
    LARGE_INTEGER move;
    move.QuadPart = offset;
    ULARGE_INTEGER position{};
    const HRESULT hr = stream->Seek(move, origin, &position);
    if (FAILED(hr))
        throw Archive::Exception(hr, __FILE__, __LINE__);
    return position.QuadPart;
}
} // namespace

ArchiveStream::ArchiveStream(IStream* stream, Buffering buffering) : m_stream(stream)
{
    if (!stream)
        throw Exception(E_POINTER, __FILE__, __LINE__);
    if (buffering == Buffering::Whole)
    {
        // The size is learned by seeking to the end and back. A stream of 500 bytes standing at
        // 120 gives position 120 and size 500, and is at 120 again afterwards.
        m_position = SeekStream(stream, 0, STREAM_SEEK_CUR);
        m_size = SeekStream(stream, 0, STREAM_SEEK_END);
        m_initialSize = m_size;
        m_physical = SeekStream(stream, static_cast<int64_t>(m_position), STREAM_SEEK_SET);
        m_buffered = true;
    }
}

ArchiveStream::~ArchiveStream()
{
    if (!m_buffered)
        return;
    // Bytes written through the window count as gathered only after this, so without it the flush
    // below would miss them.
    Settle();
    try
    {
        // An exception leaving a destructor would end the process, so a failed flush is caught and
        // logged.
        StopBuffering();
    }
    catch (...)
    {
        LogSwallowedException(FoundationLog(), "an archive's gathered writes were not written");
    }
}

int ArchiveStream::Read(void* buffer, int count)
{
    if (count <= 0)
        return 0;
    if (m_buffered)
    {
        // Each buffered call settles the window first and opens a new one last, since the work in
        // between relies on the fields and may replace the buffers. If that work throws, the
        // window stays closed.
        Settle();
        const int read = ReadBuffered(buffer, count);
        OpenWindow();
        return read;
    }
    ULONG read = 0;
    HRESULT hr = m_stream->Read(buffer, static_cast<ULONG>(count), &read);
    if (FAILED(hr))
        throw Exception(hr, __FILE__, __LINE__);
    // A short count is returned as it is, not treated as a failure.
    return static_cast<int>(read);
}

int ArchiveStream::Write(const void* buffer, int count)
{
    if (count <= 0)
        return 0;
    if (m_buffered)
    {
        Settle();
        const int written = WriteBuffered(buffer, count);
        OpenWindow();
        return written;
    }
    ULONG written = 0;
    HRESULT hr = m_stream->Write(buffer, static_cast<ULONG>(count), &written);
    if (FAILED(hr))
        throw Exception(hr, __FILE__, __LINE__);
    return static_cast<int>(written);
}

int ArchiveStream::Seek(int offset, int origin)
{
    if (m_buffered)
    {
        Settle();
        const int position = SeekBuffered(offset, origin);
        OpenWindow();
        return position;
    }
    LARGE_INTEGER move;
    move.QuadPart = offset; // sign-extended
    ULARGE_INTEGER position{};
    HRESULT hr = m_stream->Seek(move, static_cast<DWORD>(origin), &position);
    if (FAILED(hr))
        throw Exception(hr, __FILE__, __LINE__);
    return static_cast<int>(position.u.LowPart);
}

int ArchiveStream::SetSize(int size)
{
    m_unchanged = false;
    if (m_buffered)
    {
        Settle();
        // The stream already has these bytes and this length, so the gathered copy is dropped and
        // nothing is written.
        if (HoldsGatheredBytes(size))
        {
            m_gathered = 0;
            m_unchanged = true;
            return size;
        }
        // The gathered bytes go out before the stream is resized, so that the new size also cuts
        // or extends what they wrote. The read-ahead is dropped because it may reach past the new
        // end.
        FlushWrites();
        m_readSize = 0;
    }
    ULARGE_INTEGER newSize;
    // Going through uint32_t prevents sign extension: -1 becomes 4294967295, not a 64-bit value
    // with all bits set.
    newSize.QuadPart = static_cast<ULONGLONG>(static_cast<uint32_t>(size));
    HRESULT hr = m_stream->SetSize(newSize);
    if (FAILED(hr))
        throw Exception(hr, __FILE__, __LINE__);
    if (m_buffered)
    {
        m_size = newSize.QuadPart;
        // The stream's length may now differ from m_initialSize, so later calls must not compare
        // against it.
        m_wroteThrough = true;
    }
    return size;
}

void ArchiveStream::Flush()
{
    if (!m_buffered)
        return;
    Settle();
    FlushWrites();
}

IStream* ArchiveStream::Stream()
{
    if (m_buffered)
    {
        // Buffering is never turned on again, so from here each primitive goes straight to the
        // stream.
        Settle();
        StopBuffering();
    }
    return m_stream.Get();
}

// ---- Buffered

void ArchiveStream::Settle() noexcept
{
    // The distance the encodings moved inside the buffer gives the new position: m_readStart 1000
    // with the window 24 bytes into the buffer gives 1024.
    if (const BYTE* read = ReadWindowNext())
    {
        m_position = m_readStart + static_cast<uint64_t>(read - m_read.get());
    }
    else if (const BYTE* written = WriteWindowNext())
    {
        // Measured from the start of the buffer, so it includes the bytes gathered before the
        // window was opened. With m_writeStart 200 and 30 bytes in the buffer, the position
        // becomes 230.
        m_gathered = static_cast<size_t>(written - m_write.get());
        m_position = m_writeStart + m_gathered;
        m_size = std::max(m_size, m_position);
    }
    CloseWindow();
}

void ArchiveStream::OpenWindow() noexcept
{
    if (!m_buffered)
        return;
    // While writes are pending there is no read window, because a read has to flush them first. If
    // the position is elsewhere, no window opens and the next Read or Write call sorts it out.
    if (m_gathered > 0)
    {
        // Writes that go on where the gathered ones end are gathered in place, up to the limit.
        if (m_position == m_writeStart + m_gathered && m_gathered < kWriteLimit)
            OpenWriteWindow(m_write.get() + m_gathered,
                            m_write.get() + std::min(m_writeCapacity, kWriteLimit));
        return;
    }
    if (m_position >= m_readStart && m_position < m_readStart + m_readSize)
        OpenReadWindow(m_read.get() + (m_position - m_readStart), m_read.get() + m_readSize);
}

int ArchiveStream::ReadBuffered(void* buffer, int count)
{
    // The range to be read may include gathered bytes, so the stream must receive them first.
    FlushWrites();
    auto* out = static_cast<BYTE*>(buffer);
    int done = 0;
    while (count > 0)
    {
        if (m_position >= m_readStart && m_position < m_readStart + m_readSize)
        {
            const size_t offset = static_cast<size_t>(m_position - m_readStart);
            // With 100 bytes read ahead and the position 90 bytes into them, a request for 30
            // takes 10 here; the next pass refills the buffer or stops at the end.
            const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(count), m_readSize - offset));
            std::memcpy(out + done, m_read.get() + offset, static_cast<size_t>(n));
            m_position += static_cast<uint64_t>(n);
            done += n;
            count -= n;
            continue;
        }
        if (m_position >= m_size)
            break;
        PlaceAt(m_position);
        const uint64_t left = m_size - m_position;
        ULONG read = 0;
        // The threshold is what a refill would fetch. With 300 bytes left, a request for 500 is
        // read directly, and whatever count the stream returns ends the loop.
        if (static_cast<uint64_t>(count) >= std::min(left, kReadAhead))
        {
            // A large value (a picture, a blob) goes straight into the caller's buffer.
            const HRESULT hr = m_stream->Read(out + done, static_cast<ULONG>(count), &read);
            if (FAILED(hr))
                throw Exception(hr, __FILE__, __LINE__);
            m_physical += read;
            m_position += read;
            done += static_cast<int>(read);
            break;
        }
        const auto wanted = static_cast<size_t>(std::min(left, kReadAhead));
        m_readSize = 0; // the stream may have changed the buffer when its read fails
        if (wanted > m_readCapacity)
        {
            m_read = std::make_unique_for_overwrite<BYTE[]>(wanted);
            m_readCapacity = wanted;
        }
        const HRESULT hr = m_stream->Read(m_read.get(), static_cast<ULONG>(wanted), &read);
        if (FAILED(hr))
            throw Exception(hr, __FILE__, __LINE__);
        // Set only after the read succeeded, and to the count actually received, so the buffer
        // never claims bytes the stream did not deliver.
        m_readSize = read;
        m_readStart = m_position;
        m_physical += read;
        // The position is still below m_size, so without this stop a stream that returns nothing
        // would be asked forever.
        if (read == 0)
            break;
    }
    return done;
}

int ArchiveStream::WriteBuffered(const void* buffer, int count)
{
    m_readSize = 0; // what was read ahead may be overwritten
    // The buffer holds one contiguous run. With 50 bytes gathered at 100, a write at 150 extends
    // the run, while one at 120 sends it out and starts another.
    if (m_gathered > 0 && m_position != m_writeStart + m_gathered)
        FlushWrites();
    if (m_gathered == 0)
        m_writeStart = m_position;
    const auto n = static_cast<size_t>(count);
    // m_gathered never exceeds the capacity, so the subtraction cannot wrap. With 4000 of 4096
    // bytes used, 200 more grow the buffer to 8192.
    if (n > m_writeCapacity - m_gathered)
    {
        // Geometric growth; the bytes beyond the gathered ones need no initial value.
        const size_t capacity = std::max({m_gathered + n, 2 * m_writeCapacity, size_t{4096}});
        // The gathered bytes are copied before the old buffer is replaced, so a failed allocation
        // loses none of them.
        auto grown = std::make_unique_for_overwrite<BYTE[]>(capacity);
        if (m_gathered > 0)
            std::memcpy(grown.get(), m_write.get(), m_gathered);
        m_write = std::move(grown);
        m_writeCapacity = capacity;
    }
    std::memcpy(m_write.get() + m_gathered, buffer, n);
    m_gathered += n;
    m_position += static_cast<uint64_t>(count);
    m_size = std::max(m_size, m_position);
    // This bounds the memory held for a long run of writes. Once it has happened, SetSize can no
    // longer find the stream unchanged.
    if (m_gathered >= kWriteLimit)
        FlushWrites();
    return count;
}

// Only the position changes; the stream is not called for a valid target. Seeking from the end
// needs no flush, since m_size already includes the gathered bytes.
int ArchiveStream::SeekBuffered(int offset, int origin)
{
    int64_t base = 0;
    switch (origin)
    {
    case STREAM_SEEK_SET:
        base = 0;
        break;
    case STREAM_SEEK_CUR:
        base = static_cast<int64_t>(m_position);
        break;
    case STREAM_SEEK_END:
        base = static_cast<int64_t>(m_size);
        break;
    default:
        // A negative base marks an unknown origin, which is then handled like a target before the
        // start.
        base = -1;
        break;
    }
    const int64_t target = base + offset;
    if (base < 0 || target < 0)
    {
        // Let the stream refuse it in its own words, from the position the archive is at.
        StopBuffering();
        // Buffering is off by now, so this call takes the direct path and cannot come back here.
        return Seek(offset, origin);
    }
    m_position = static_cast<uint64_t>(target);
    return static_cast<int>(static_cast<uint32_t>(m_position));
}

// Whether the stream, which the archive has not written to yet, holds exactly the gathered bytes
// and is `size` bytes long, the gathered bytes running from its start to `size`.
bool ArchiveStream::HoldsGatheredBytes(int size)
{
    // These checks cost no stream access, so the stream is read only when lengths and start
    // already agree.
    if (m_wroteThrough || size < 0 || m_writeStart != 0 || m_gathered != static_cast<size_t>(size) ||
        m_initialSize != static_cast<uint64_t>(size))
        return false;
    std::vector<BYTE> stored(m_gathered);
    PlaceAt(0);
    ULONG read = 0;
    if (!stored.empty())
    {
        const HRESULT hr = m_stream->Read(stored.data(), static_cast<ULONG>(stored.size()), &read);
        if (FAILED(hr))
            throw Exception(hr, __FILE__, __LINE__);
    }
    // The read began at 0, so its count is also the stream's new position. A short read makes the
    // comparison fail, and the caller then writes as usual.
    m_physical = read;
    return read == stored.size() &&
           (stored.empty() || std::memcmp(stored.data(), m_write.get(), stored.size()) == 0);
}

void ArchiveStream::FlushWrites()
{
    // Returning before m_wroteThrough is set means that an empty flush does not rule out the
    // unchanged check later.
    if (m_gathered == 0)
        return;
    // Set before writing, because even a failed write may have altered the stream.
    m_wroteThrough = true;
    PlaceAt(m_writeStart);
    size_t done = 0;
    while (done < m_gathered)
    {
        ULONG written = 0;
        const HRESULT hr =
            m_stream->Write(m_write.get() + done, static_cast<ULONG>(m_gathered - done), &written);
        // Success with nothing written would repeat forever, so it is reported as a full medium.
        if (FAILED(hr) || written == 0)
        {
            // After a failure the count written may not tell where the stream stands, so it is
            // asked. The bytes are then dropped, so that a later flush does not send them again.
            m_physical = SeekStream(m_stream.Get(), 0, STREAM_SEEK_CUR);
            m_gathered = 0;
            throw Exception(FAILED(hr) ? hr : STG_E_MEDIUMFULL, __FILE__, __LINE__);
        }
        done += written;
        m_physical += written;
    }
    m_gathered = 0;
}

void ArchiveStream::PlaceAt(uint64_t position)
{
    // Skips the call when the stream is already there, which works only as long as every read and
    // write of the stream updates m_physical.
    if (m_physical != position)
        m_physical = SeekStream(m_stream.Get(), static_cast<int64_t>(position), STREAM_SEEK_SET);
}

void ArchiveStream::StopBuffering()
{
    // Flushing moves the stream, so it comes before the final placement. If it throws, the archive
    // stays buffered.
    FlushWrites();
    m_readSize = 0;
    PlaceAt(m_position);
    m_buffered = false;
}
