// ArchiveStream: an archive over a COM stream (a compound-file stream or any other IStream).
#pragma once

#include "shared/foundation/Archive.h"

#include "platform/storage/Interfaces.h"

/// Holds one reference to its stream. A failed HRESULT of the stream throws Archive::Exception
/// built from it; short reads are left to the encodings, which throw EndOfFile.
class ArchiveStream : public Archive
{
public:
    /// A null stream throws Archive::Exception (E_POINTER).
    explicit ArchiveStream(IStream* stream);
    ArchiveStream(const ArchiveStream&) = delete;
    ArchiveStream& operator=(const ArchiveStream&) = delete;
    ~ArchiveStream() override;

    int Read(void* buffer, int count) override;
    int Write(const void* buffer, int count) override;
    /// Returns the low 32 bits of the new position.
    int Seek(int offset, int origin) override;
    int SetSize(int size) override;

    IStream* Stream() const { return m_stream.Get(); }

private:
    ComPtr<IStream> m_stream;
};
