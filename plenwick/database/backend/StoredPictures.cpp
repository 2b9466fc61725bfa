// Stored pictures as PNG or JPEG files.
#include "plenwick/database/backend/StoredPictures.h"

#include "platform/engine/Engine.h"
#include "shared/foundation/Bytes_IStream.h"
#include "shared/foundation/MyException.h"

#include <algorithm>
#include <vector>

QByteArray EncodeStoredPicture(jvxImage::IBitmap* bitmap, int qualityValue)
{
    if (!bitmap)
        return {};
    BOOL hasMask = FALSE;
    if (FAILED(bitmap->GetHasMask(&hasMask)))
        return {};
    // JPEG has no alpha channel, so a mask forces PNG whatever the quality value.
    const bool png = hasMask || qualityValue == 0;
    std::vector<uint8_t> bytes;
    // The value counts loss, not quality: 20 encodes at 100 - 20 = 80, while 150 gives -50 and is
    // clamped to 1.
    const HRESULT hr = jvxImage::EncodeBitmapFile(
        bitmap, png ? jvxImage::EncodedFileKind::Png : jvxImage::EncodedFileKind::Jpeg,
        std::clamp(100 - qualityValue, 1, 100), bytes);
    if (FAILED(hr))
        return {};
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

BitmapPtr DecodeStoredBitmap(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return nullptr;
    ComPtr<jvxImage::IBitmap3> bitmap = jvxImage::CreateBitmap().As<jvxImage::IBitmap3>();
    if (!bitmap)
        throw CMyException(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP", "DocumentImagesSQL", __LINE__);
    // The stream wants a pointer to a modifiable array. The copy shares its data until written to,
    // so it costs little and keeps the caller's bytes unchanged; it must live as long as the
    // stream.
    QByteArray copy = bytes;
    const ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>(&copy);
    if (FAILED(bitmap->Init(0)) || FAILED(bitmap->LoadFromStreamEx(stream.Get(), 0)))
        return nullptr;
    return BitmapPtr(bitmap.Get());
}
