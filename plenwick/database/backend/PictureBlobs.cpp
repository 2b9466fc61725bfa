// Blob columns of pictures.
#include "plenwick/database/backend/PictureBlobs.h"
#include "plenwick/database/backend/VectorStreamsInternal.h"

#include "plenwick/database/SqlValue.h"

#include "platform/engine/Engine.h"
#include "shared/foundation/Bytes_IStream.h"
#include "shared/foundation/MyException.h"

sql::Value BlobValue(const QByteArray& bytes)
{
    sql::Value value;
    if (!bytes.isEmpty())
        value.SetBytes(bytes);
    return value;
}

QByteArray BlobBytes(const sql::Value& column)
{
    if (column.IsNull())
        return {};
    if (column.GetType() == sql::Value::Binary)
        return column.GetBytes();
    // A column that arrives with a type other than Binary is taken through its string form.
    return QByteArray::fromStdString(column.ToStdString());
}

// Saving goes through IGraphic2, which is queried from the picture. A null picture, a missing
// interface and a failed save give the same empty array, so the caller cannot tell them apart;
// BlobValue turns that into NULL.
QByteArray SaveVectorToStream(jvxImage::IGraphic* picture)
{
    if (!picture)
        return {};
    ComPtr<jvxImage::IGraphic2> saver;
    if (FAILED(picture->QueryInterface(jvxImage::IGraphic2::iid, saver.ReleaseAndGetVoidAddress())) || !saver)
        return {};
    const ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>();
    if (FAILED(saver->SaveToStream(stream.Get(), 0)))
        return {};
    return stream->Bytes();
}

// The two failures differ: a graphic object that cannot be created throws, while bytes it cannot
// load give null, so callers need to check the result.
ComPtr<jvxImage::IGraphic> LoadVectorFromStream(const QByteArray& bytes)
{
    ComPtr<jvxImage::IGraphic2> picture;
    if (FAILED(CoCreateInstance(jvxImage::CLSID_Graphic, nullptr, CLSCTX_INPROC_SERVER,
                                jvxImage::IGraphic2::iid, picture.ReleaseAndGetVoidAddress())) ||
        !picture)
        throw CMyException(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP", "DocumentGraphicsSQL", __LINE__);
    // The stream is given a pointer to a modifiable array, so it works on a local copy and the
    // caller's bytes stay as they are. The copy is declared first and so outlives the local stream
    // pointer.
    QByteArray copy = bytes;
    const ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>(&copy);
    if (FAILED(picture->LoadFromStream(stream.Get(), 0)))
        return nullptr;
    return ComPtr<jvxImage::IGraphic>(picture.Get());
}
