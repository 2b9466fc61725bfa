// Engine bitmaps to and from the blobs of the auxiliary store.
#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "plenwick/database/backend/Auxiliary.h"
#include "shared/foundation/Bytes_IStream.h"
#include "shared/foundation/MyException.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

namespace
{
// True when nothing is left to read from the stream's position on (the position is kept).
bool AtEnd(IStream* stream)
{
    LARGE_INTEGER zero{};
    ULARGE_INTEGER position{};
    ULARGE_INTEGER end{};
    if (FAILED(stream->Seek(zero, STREAM_SEEK_CUR, &position)) ||
        FAILED(stream->Seek(zero, STREAM_SEEK_END, &end)))
        return false;
    LARGE_INTEGER back{};
    back.QuadPart = static_cast<LONGLONG>(position.QuadPart);
    stream->Seek(back, STREAM_SEEK_SET, nullptr);
    return end.QuadPart <= position.QuadPart;
}
} // namespace

BitmapPtr BitmapFromBlob(IStream* blob)
{
    if (!blob || AtEnd(blob))
        return nullptr;
    ComPtr<IUnknown> object;
    ComCheck(CoCreateInstance(jvxImage::CLSID_Bitmap, nullptr, CLSCTX_INPROC_SERVER, uuidof<IUnknown>(),
                              reinterpret_cast<void**>(object.ReleaseAndGetAddressOf())));
    ComPtr<jvxImage::IBitmap3> bitmap;
    const HRESULT hr = object->QueryInterface(uuidof<jvxImage::IBitmap3>(),
                                              reinterpret_cast<void**>(bitmap.ReleaseAndGetAddressOf()));
    if (hr == E_NOINTERFACE || !bitmap)
        throw CMyException(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP", "DocumentSQL", 614);
    ComCheck(hr);
    if (FAILED(bitmap->LoadFromStreamEx(blob, 0)))
        return nullptr;
    return BitmapPtr(bitmap.Get());
}

BitmapPtr BitmapFromBlob(const QByteArray& blob)
{
    if (blob.isEmpty())
        return nullptr;
    QByteArray bytes = blob;
    const ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>(&bytes);
    return BitmapFromBlob(stream.Get());
}

bool SaveBitmapToBlob(jvxImage::IBitmap* bitmap, IStream* stream, int option)
{
    if (!bitmap || !stream)
        return false;
    if (option == 0)
        return SUCCEEDED(bitmap->SaveToStream(stream, 0));
    // The predictor is an option of the bitmap itself: a copy carries it, so the caller's
    // bitmap keeps the stream form it had (content keys are taken from that form).
    const ComPtr<jvxImage::IBitmap> copy = jvxImage::CreateBitmap();
    if (!copy || FAILED(copy->CopyFrom(bitmap)) || FAILED(copy->SetStreamOptions(0, option)))
        return false;
    return SUCCEEDED(copy->SaveToStream(stream, 0));
}

bool SaveBitmapToBlobViaFile(jvxImage::IBitmap* bitmap, IStream* stream)
{
    if (!bitmap || !stream)
        return false;
    jvxImage::BitmapData data;
    if (FAILED(bitmap->GetData(&data)))
        return false;
    // A grey bitmap stays grey (an 8-bit mask copy is stored as such).
    const LONG depth = data.depth == 8 ? 8 : 24;
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/~vjXXXXXX.jpg"));
    if (!file.open())
        return false;
    file.close();
    const QString path = file.fileName();
    if (FAILED(bitmap->SaveFile(reinterpret_cast<const OLECHAR*>(path.utf16()), 90, depth, 0)))
        return false;
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly))
        return false;
    for (;;)
    {
        const QByteArray chunk = written.read(65536);
        if (chunk.isEmpty())
            return written.error() == QFileDevice::NoError;
        ULONG done = 0;
        if (FAILED(stream->Write(chunk.constData(), static_cast<ULONG>(chunk.size()), &done)) ||
            done != static_cast<ULONG>(chunk.size()))
            return false;
    }
}
