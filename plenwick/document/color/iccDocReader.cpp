// The job's embedded profiles as byte sources.
#include "plenwick/document/color/iccDocReader.h"

#include "plenwick/document/TheDocument.h"
#include "shared/foundation/Bytes_IStream.h"

#include <algorithm>

bool FetchDocumentProfile(CTheDocument* document, int imageType, std::vector<uint8_t>& out)
{
    const ComPtr<CBytes_IStream> sink = MakeCom<CBytes_IStream>();
    if (!document->WriteColorProfile(sink.Get(), imageType))
        return false;
    const QByteArray& bytes = sink->Bytes();
    // The bytes are copied because the sink, which owns them, goes away on return. On failure
    // `out` is left as it was.
    out.assign(reinterpret_cast<const uint8_t*>(bytes.constData()),
               reinterpret_cast<const uint8_t*>(bytes.constData()) + bytes.size());
    return true;
}

int iccDocReader::read(uint32_t offset, const uint8_t*& buffer, uint32_t length)
{
    if (m_bytes.empty())
    {
        std::vector<uint8_t> bytes;
        // An empty profile counts as a failure, since an empty m_bytes is what marks the profile
        // as not yet fetched.
        if (!FetchDocumentProfile(m_document, m_imageType, bytes) || bytes.empty())
            return jvx::iccIoError;
        m_bytes = std::move(bytes);
    }
    // The offset is tested first, so the unsigned subtraction cannot wrap. With 100 bytes and
    // offset 90, length 10 passes and 11 does not.
    if (offset > m_bytes.size() || m_bytes.size() - offset < length)
        return jvx::iccEndOfData;
    // A null buffer receives a pointer into m_bytes, valid only while this reader lives; otherwise
    // the caller's buffer must have room for `length` bytes.
    if (!buffer)
        buffer = m_bytes.data() + offset;
    else
        std::copy_n(m_bytes.data() + offset, length, const_cast<uint8_t*>(buffer));
    return jvx::iccOk;
}
