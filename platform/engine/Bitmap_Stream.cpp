// Bitmap: the stream form and loading pictures from streams.
#include "platform/engine/Bitmap.h"

#include "platform/engine/Codec.h"
#include "platform/engine/EngineInternal.h"
#include "platform/engine/StreamForm.h"

#include <cstring>

namespace jvxImage
{
// Writes the bitmap as a stream form and replaces it from a stream, which may hold that form or,
// in the Ex variant, a picture file. The options set here stay in the object and shape the next
// save. Loading a stream form fills a local StreamContent first and hands it to Assign only after
// the whole read succeeded, so a failed read of the form changes nothing in the bitmap.
HRESULT Bitmap::SetStreamOptions(LONG extra, LONG predictor)
{
    if ((extra != 0 && extra != 1) || predictor < 0 || predictor > 2)
        return E_INVALIDARG;
    Changed();
    m_streamExtra = extra;
    m_streamPredictor = predictor;
    return S_OK;
}

HRESULT Bitmap::SaveToStream(IStream* stream, LONG flags)
{
    if (!stream)
        return E_POINTER;
    if (flags != 0 && flags != kStreamSaveFast && flags != kStreamSaveQuick)
        return E_INVALIDARG;
    const StreamCompression compression = flags == kStreamSaveFast    ? StreamCompression::Fastest
                                          : flags == kStreamSaveQuick ? StreamCompression::Quick
                                                                      : StreamCompression::Default;
    StreamContent content;
    // The pixels and extra data are lent to the writer and taken back, so nothing is copied.
    content.buffer = std::move(m_buffer);
    content.maskColor = m_maskColor;
    content.jpegHint = m_jpegHint;
    content.extra = std::move(m_extra);
    std::vector<uint8_t> bytes;
    HRESULT hr = WriteStreamForm(content, m_streamExtra == 1, int(m_streamPredictor), bytes, compression);
    // Both members go back before the result is tested, so a failure code from the writer does not
    // leave the bitmap without its pixels.
    m_buffer = std::move(content.buffer);
    m_extra = std::move(content.extra);
    if (FAILED(hr))
        return hr;
    // The form is complete in memory before the first byte goes out, so one that cannot be built
    // leaves the stream untouched.
    return WriteAll(stream, bytes.data(), bytes.size());
}

HRESULT Bitmap::LoadFromStream(IStream* stream, LONG flags)
{
    if (!stream)
        return E_POINTER;
    if (flags != 0)
        return E_INVALIDARG;
    StreamContent content;
    HRESULT hr = ReadStreamForm(StreamByteReader(stream), content);
    if (FAILED(hr))
        return hr;
    Assign(std::move(content.buffer), content.maskColor, content.jpegHint, std::move(content.extra));
    return S_OK;
}

HRESULT Bitmap::LoadFromStreamEx(IStream* stream, LONG flags)
{
    if (!stream)
        return E_POINTER;
    if (flags != 0)
        return E_INVALIDARG;
    // The first bytes tell a stream form from a picture file; a stream form is read exactly,
    // a picture file to the end of the stream.
    std::vector<uint8_t> bytes(4);
    ByteReader read = StreamByteReader(stream);
    // These four bytes are consumed and never sought back, so both paths reuse them: one copies
    // the magic into the header, the other keeps them at the front of the bytes passed to
    // ReadRest.
    if (FAILED(read(bytes.data(), 4)))
        return E_NOT_A_PICTURE;
    if (std::memcmp(bytes.data(), kStreamMagic, 4) == 0)
    {
        uint8_t header[kStreamHeaderSize];
        std::memcpy(header, kStreamMagic, 4);
        if (FAILED(read(header + 4, kStreamHeaderSize - 4)))
            return E_NOT_A_PICTURE;
        StreamContent content;
        HRESULT hr = ReadStreamFormAfterHeader(header, read, content);
        if (FAILED(hr))
            return hr;
        Assign(std::move(content.buffer), content.maskColor, content.jpegHint, std::move(content.extra));
        return S_OK;
    }
    HRESULT hr = ReadRest(stream, bytes);
    if (FAILED(hr))
        return hr;
    return LoadDecoded(bytes, 24, 0, 0);
}
} // namespace jvxImage
