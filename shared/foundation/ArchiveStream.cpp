// The archive over a COM stream: each primitive calls the stream and turns failures into
// Archive::Exception.
#include "shared/foundation/ArchiveStream.h"

#include "platform/win/HResult.h"

ArchiveStream::ArchiveStream(IStream* stream) : m_stream(stream)
{
    if (!stream)
        throw Exception(E_POINTER, __FILE__, __LINE__);
}

ArchiveStream::~ArchiveStream() = default;

int ArchiveStream::Read(void* buffer, int count)
{
    if (count <= 0)
        return 0;
    ULONG read = 0;
    HRESULT hr = m_stream->Read(buffer, static_cast<ULONG>(count), &read);
    if (FAILED(hr))
        throw Exception(hr, __FILE__, __LINE__);
    return static_cast<int>(read);
}

int ArchiveStream::Write(const void* buffer, int count)
{
    if (count <= 0)
        return 0;
    ULONG written = 0;
    HRESULT hr = m_stream->Write(buffer, static_cast<ULONG>(count), &written);
    if (FAILED(hr))
        throw Exception(hr, __FILE__, __LINE__);
    return static_cast<int>(written);
}

int ArchiveStream::Seek(int offset, int origin)
{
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
    ULARGE_INTEGER newSize;
    newSize.QuadPart = static_cast<ULONGLONG>(static_cast<uint32_t>(size));
    HRESULT hr = m_stream->SetSize(newSize);
    if (FAILED(hr))
        throw Exception(hr, __FILE__, __LINE__);
    return size;
}
