// Content keys of backgrounds, masks and graphics.
#include "plenwick/database/backend/ContentKeys.h"

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "platform/engine/IGraphic.h"
#include "plenwick/document/DocumentRuntime.h"
#include "shared/foundation/Base64.h"
#include "shared/foundation/Bytes_IStream.h"
#include "shared/foundation/Md5.h"

namespace
{
// Finishes the digest, so `md5` must not be fed afterwards. Its 128 bits need 22 characters of 6
// bits each.
QString KeyText(MD5& md5)
{
    uint8_t digest[16];
    md5.Final(digest);
    return QString::fromLatin1(DigestToBase64Url(digest));
}
} // namespace

QString CalcBitmapKey(jvxImage::IBitmap* bitmap)
{
    if (!bitmap)
        return {};
    LONG height = 0;
    MD5 md5;
    // A failure partway may leave lines in `md5`. The PNG path below therefore computes a separate
    // digest and never uses this one.
    if (SUCCEEDED(bitmap->GetHeight(&height)) && height > 0 && HashBitmap(bitmap, &md5))
        return KeyText(md5);
    std::vector<uint8_t> png;
    if (FAILED(jvxImage::EncodeBitmapFile(bitmap, jvxImage::EncodedFileKind::Png, 100, png)) || png.empty())
        return {};
    uint8_t digest[16];
    MD5Digest(png.data(), png.size(), digest);
    return QString::fromLatin1(DigestToBase64Url(digest));
}

void HashVector(jvxImage::IGraphic* picture, MD5& md5)
{
    if (!picture)
        _com_issue_error(E_POINTER);
    ComPtr<jvxImage::IGraphic2> saver;
    ComCheck(picture->QueryInterface(jvxImage::IGraphic2::iid, saver.ReleaseAndGetVoidAddress()));
    if (!saver)
        _com_issue_error(E_POINTER);
    // The picture is written to memory first and hashed in one piece, so an engine failure throws
    // before `md5` has received anything.
    const ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>();
    const HRESULT hr = saver->SaveToStream(stream.Get(), 0);
    if (FAILED(hr))
        _com_issue_errorex(hr, saver.Get(), jvxImage::IGraphic2::iid);
    const QByteArray& bytes = stream->Bytes();
    md5.Update(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString CalcGraphicKey(int kind, jvxImage::IBitmap* bitmap, jvxImage::IGraphic* picture, int32_t maskColor,
                       jvxImage::IBitmap* maskBitmap)
{
    MD5 md5;
    if (kind == 1)
        HashBitmap(bitmap, &md5);
    else if (kind == 2)
        HashVector(picture, md5);
    // A mask bitmap takes precedence and the colour is then ignored. With neither, nothing is
    // added, so a bitmap graphic gets the same key as CalcBitmapKey gives from its raster lines.
    if (maskBitmap)
        HashBitmap(maskBitmap, &md5);
    else if (maskColor != -1)
    {
        // Splitting the colour by shifts fixes the byte order on any machine: 0x00112233 is hashed
        // as 33 22 11 00. Changing that order would change the keys of graphics with a mask
        // colour.
        const auto colour = static_cast<uint32_t>(maskColor);
        const uint8_t bytes[4] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                                  static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 24)};
        md5.Update(bytes, sizeof bytes);
    }
    return KeyText(md5);
}
