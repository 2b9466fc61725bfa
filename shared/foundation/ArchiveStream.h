// ArchiveStream: an archive over a COM stream (a compound-file stream or any other IStream).
#pragma once

#include "shared/foundation/Archive.h"

#include "platform/storage/Interfaces.h"

#include <cstdint>
#include <memory>
#include <vector>

/// Holds one reference to its stream. A failed HRESULT of the stream throws Archive::Exception
/// built from it; short reads are left to the encodings, which throw EndOfFile.
///
/// Unbuffered, every primitive is one call of the stream. Buffered (`Buffering::Whole`, for a
/// record stream that only this archive reads and writes while it lives), reads come from one
/// large read of the stream and writes are gathered in memory and handed to the stream in one
/// call when the archive flushes: at Flush, Truncate, SetSize, a seek to the end, a read, a write
/// elsewhere than after the gathered bytes, Stream() and the destructor. The bytes on the stream
/// are the same either way. A writer calls Flush or Truncate before the archive goes, so that a
/// failure of the stream is thrown; the destructor can only log it. A buffered writer that
/// rewrites the whole stream from its start and truncates it there leaves the stream untouched
/// when it already holds exactly those bytes (Unchanged() then tells so), so that a save keeps
/// the storage of every record it did not change. A buffered archive lends the encodings its
/// read-ahead and its gathered writes as their window.
class ArchiveStream : public Archive
{
public:
    enum class Buffering
    {
        None,
        Whole,
    };

    /// A null stream throws Archive::Exception (E_POINTER).
    explicit ArchiveStream(IStream* stream, Buffering buffering = Buffering::None);
    ArchiveStream(const ArchiveStream&) = delete;
    ArchiveStream& operator=(const ArchiveStream&) = delete;
    ~ArchiveStream() override;

    int Read(void* buffer, int count) override;
    int Write(const void* buffer, int count) override;
    /// Returns the low 32 bits of the new position.
    int Seek(int offset, int origin) override;
    int SetSize(int size) override;

    /// Hands gathered writes to the stream.
    void Flush();
    /// Whether the last Truncate or SetSize found the stream holding the gathered bytes already
    /// and left it as it was.
    bool Unchanged() const { return m_unchanged; }
    /// The stream, placed where the archive is; a buffered archive stops buffering from here on,
    /// since the caller may move or change the stream behind it.
    IStream* Stream();

private:
    void FlushWrites();
    bool HoldsGatheredBytes(int size);
    void PlaceAt(uint64_t position);
    void StopBuffering();
    int ReadBuffered(void* buffer, int count);
    int WriteBuffered(const void* buffer, int count);
    int SeekBuffered(int offset, int origin);
    /// Takes the position and the gathered bytes that the encodings reached in the window;
    /// closes it.
    void Settle() noexcept;
    /// Opens the window onto what was read ahead from the position, or onto the room after the
    /// gathered writes when they end at the position.
    void OpenWindow() noexcept;

    ComPtr<IStream> m_stream;
    bool m_buffered = false;
    uint64_t m_position = 0; // the archive's position (buffered)
    uint64_t m_size = 0;     // the stream's size as the archive will leave it (buffered)
    uint64_t m_physical = 0; // the stream's own position (buffered)
    // m_readSize bytes read ahead from m_readStart, in a buffer that is kept while the archive
    // lives and is not cleared before the stream fills it.
    std::unique_ptr<BYTE[]> m_read;
    size_t m_readSize = 0;
    size_t m_readCapacity = 0;
    uint64_t m_readStart = 0;
    std::unique_ptr<BYTE[]> m_write; // m_gathered bytes to be written at m_writeStart
    size_t m_gathered = 0;
    size_t m_writeCapacity = 0;
    uint64_t m_writeStart = 0;
    uint64_t m_initialSize = 0;  // the stream's size before the archive wrote to it
    bool m_wroteThrough = false; // some writes reached the stream
    bool m_unchanged = false;
};
