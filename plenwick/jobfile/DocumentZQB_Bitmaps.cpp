// CTheDocumentZQB: the bitmap storages of the images. Each image has a storage "-" + id in the
// images storage of its type, with "@Bitmap-Final" (the full picture of a stored image) and
// "@Bitmap-Draft" (the preview). Every storage access holds the back end's lock.
#include "plenwick/jobfile/DocumentZQB.h"

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/document/DocumentRuntime.h"
#include "plenwick/document/ImageThumbnails.h"
#include "plenwick/document/ObjectID.h"
#include "plenwick/jobfile/DocumentZQB_BitmapsStream.h"
#include "shared/foundation/MyException.h"
#include "shared/imaging/ImageAdjustments.h"

namespace
{
constexpr const char* kFinalStream = "@Bitmap-Final";
constexpr const char* kDraftStream = "@Bitmap-Draft";
constexpr DWORD kWriteMode = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;

std::u16string Ole(const QString& text)
{
    return text.toStdU16String();
}

std::u16string Ole(const char* text)
{
    return QString::fromLatin1(text).toStdU16String();
}

// The preview of a new picture: a 24-bit copy within `budget` (0: full size) with the
// adjustments but no sharpening.
BitmapPtr MakePreview(jvxImage::IBitmap* bitmap, uint64_t budget, const ImageAdjustments& adjustments)
{
    bool adjusted = true;
    BitmapPtr preview = MakeAdjustedThumbnail(bitmap, budget, &adjustments, &adjusted);
    if (!preview)
        throw CMyException(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP", kBitmapSourceName, __LINE__);
    if (!adjusted)
        throw CMyException(E_FAIL, "E_FAIL", kBitmapSourceName, __LINE__);
    return preview;
}

// The full picture of a stored image: within the stored bitmap size (0: full size), with every
// adjustment applied to its pixels. The source itself is only used when nothing changes it.
BitmapPtr MakeFullPicture(jvxImage::IBitmap* bitmap, uint64_t budget, const ImageAdjustments& adjustments)
{
    BitmapPtr full = ConvertBitmapToRgb24(bitmap, budget, adjustments.IsSet());
    if (!full)
        throw CMyException(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP", kBitmapSourceName, __LINE__);
    if (adjustments.IsSet() && !ApplyImageAdjustments(full.Get(), adjustments))
        throw CMyException(E_FAIL, "E_FAIL", kBitmapSourceName, __LINE__);
    return full;
}

// Writes the framed bitmap from the stream's start and cuts the stream where it ends.
void RewriteBitmapStream(IStream* stream, jvxImage::IBitmap* bitmap)
{
    LARGE_INTEGER zero{};
    ComCheck(stream->Seek(zero, STREAM_SEEK_SET, nullptr));
    WriteBitmapStream(stream, bitmap);
    ULARGE_INTEGER end{};
    ComCheck(stream->Seek(zero, STREAM_SEEK_CUR, &end));
    ComCheck(stream->SetSize(end));
}

void CreateBitmapStream(IStorage* storage, const char* name, jvxImage::IBitmap* bitmap, int line)
{
    ComPtr<IStream> stream;
    const HRESULT hr = storage->CreateStream(Ole(name).c_str(), STGM_CREATE | kWriteMode, 0, 0,
                                             stream.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        ThrowBitmapHr(hr, line);
    WriteBitmapStream(stream.Get(), bitmap);
}
} // namespace

ComPtr<IStorage> CTheDocumentZQB::OpenImagesStorage(int imageType) const
{
    return OpenSubStorage(m_root.Get(), ImagesStorageName(imageType), !m_readOnly);
}

BitmapPtr CTheDocumentZQB::StoreImageBitmaps(const ObjectID& id, bool skipFull,
                                             const ImageAdjustments& adjustments, const BitmapPtr& bitmap,
                                             int imageType, bool reducePreview)
{
    if (!bitmap)
        return nullptr;
    BitmapPtr preview = MakePreview(
        bitmap.Get(), reducePreview ? static_cast<uint64_t>(GetDraftSize(imageType)) : 0, adjustments);
    // The full picture is made before the lock: it may take a while for a large picture.
    BitmapPtr full;
    if (!skipFull)
        full = MakeFullPicture(bitmap.Get(), m_attributes.storedBitmapSize, adjustments);

    std::lock_guard lock(m_lock);
    ComPtr<IStorage> images = OpenImagesStorage(imageType);
    ComPtr<IStorage> storage;
    const HRESULT hr = images->CreateStorage(Ole(ImageStorageName(id)).c_str(), STGM_CREATE | kWriteMode, 0,
                                             0, storage.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        ThrowBitmapHr(hr, 285);
    if (full)
        CreateBitmapStream(storage.Get(), kFinalStream, full.Get(), 295);
    CreateBitmapStream(storage.Get(), kDraftStream, preview.Get(), 320);
    return preview;
}

BitmapPtr CTheDocumentZQB::StoreImportedImage(int imageType, const BitmapPtr& bitmap, ObjectID& id,
                                              QString& key, bool linked, const ImageAdjustments& adjustments,
                                              bool reducePreview)
{
    if (id.IsEmpty())
        id = ObjectID(NewUniqueKey());
    if (key.isEmpty())
        key = RandomUserKey();
    try
    {
        return StoreImageBitmaps(id, linked, adjustments, bitmap, imageType, reducePreview);
    }
    catch (...)
    {
        RethrowDiskFull(m_path.isEmpty() ? m_tempPath : m_path);
    }
}

BitmapPtr CTheDocumentZQB::LoadStoredBitmap(const ObjectID& id, bool full)
{
    const int imageType = GetImageType(id);
    const std::u16string streamName = Ole(full ? kFinalStream : kDraftStream);
    const DWORD mode = STGM_SHARE_EXCLUSIVE | (m_readOnly ? STGM_READ : STGM_READWRITE);

    std::lock_guard lock(m_lock);
    ComPtr<IStorage> images = OpenImagesStorage(imageType);
    ComPtr<IStorage> storage;
    HRESULT hr = images->OpenStorage(Ole(ImageStorageName(id)).c_str(), nullptr, mode, nullptr, 0,
                                     storage.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        ThrowBitmapHr(hr, 1185);
    ComPtr<IStream> stream;
    hr = storage->OpenStream(streamName.c_str(), nullptr, mode, 0, stream.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        ThrowBitmapHr(hr, 1192);
    return ReadBitmapStream(stream.Get());
}

BitmapPtr CTheDocumentZQB::RewriteImageBitmaps(const ObjectID& id, bool linked,
                                               const ImageAdjustments& adjustments, jvxImage::IBitmap* bitmap)
{
    if (!bitmap)
        return nullptr;
    const int imageType = GetImageType(id);
    BitmapPtr preview = MakePreview(bitmap, static_cast<uint64_t>(GetDraftSize(imageType)), adjustments);
    BitmapPtr full;
    if (!linked)
        full = MakeFullPicture(bitmap, m_attributes.storedBitmapSize, adjustments);

    std::lock_guard lock(m_lock);
    ComPtr<IStorage> images = OpenImagesStorage(imageType);
    ComPtr<IStorage> storage;
    HRESULT hr = images->OpenStorage(Ole(ImageStorageName(id)).c_str(), nullptr, kWriteMode, nullptr, 0,
                                     storage.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        ThrowBitmapHr(hr, 365);
    // The preview is opened before anything is written, so that a storage without one fails
    // before its full picture changes.
    ComPtr<IStream> draft;
    hr = storage->OpenStream(Ole(kDraftStream).c_str(), nullptr, kWriteMode, 0,
                             draft.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        ThrowBitmapHr(hr, 411);
    if (linked)
    {
        hr = storage->DestroyElement(Ole(kFinalStream).c_str());
        if (FAILED(hr) && hr != STG_E_FILENOTFOUND)
            ThrowBitmapHr(hr, 379);
    }
    else
    {
        ComPtr<IStream> final;
        hr = storage->OpenStream(Ole(kFinalStream).c_str(), nullptr, kWriteMode, 0,
                                 final.ReleaseAndGetAddressOf());
        if (hr == STG_E_FILENOTFOUND)
            hr = storage->CreateStream(Ole(kFinalStream).c_str(), STGM_CREATE | kWriteMode, 0, 0,
                                       final.ReleaseAndGetAddressOf());
        if (FAILED(hr))
            ThrowBitmapHr(hr, 379);
        RewriteBitmapStream(final.Get(), full.Get());
    }
    RewriteBitmapStream(draft.Get(), preview.Get());
    return preview;
}

void CTheDocumentZQB::WritePreviewBitmap(const ObjectID& id, jvxImage::IBitmap* bitmap, int imageType)
{
    std::lock_guard lock(m_lock);
    ComPtr<IStorage> images = OpenImagesStorage(imageType);
    ComPtr<IStorage> storage;
    const HRESULT hr = images->OpenStorage(Ole(ImageStorageName(id)).c_str(), nullptr, kWriteMode, nullptr, 0,
                                           storage.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        ThrowBitmapHr(hr, 235);
    CreateBitmapStream(storage.Get(), kDraftStream, bitmap, 244);
}

void CTheDocumentZQB::CopyImageStorage(CTheDocumentZQB* source, const ObjectID& id)
{
    if (!source)
        ThrowBitmapHr(E_POINTER, 590);
    const int imageType = source->GetImageType(id);
    const std::u16string name = Ole(ImageStorageName(id));

    std::lock_guard lock(m_lock);
    ComPtr<IStorage> images = OpenImagesStorage(imageType);
    ComPtr<IStorage> target;
    HRESULT hr =
        images->CreateStorage(name.c_str(), STGM_CREATE | kWriteMode, 0, 0, target.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        ThrowBitmapHr(hr, 596);
    ComPtr<IStorage> sourceImages = source->OpenImagesStorage(imageType);
    ComPtr<IStorage> sourceStorage;
    hr = sourceImages->OpenStorage(name.c_str(), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, nullptr, 0,
                                   sourceStorage.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        ThrowBitmapHr(hr, 603);
    hr = sourceStorage->CopyTo(0, nullptr, nullptr, target.Get());
    if (FAILED(hr))
        ThrowBitmapHr(hr, 607);
}

void CTheDocumentZQB::CopyImageStorageAs(const ObjectID& newId, const ObjectID& id)
{
    const int imageType = GetImageType(id);
    std::lock_guard lock(m_lock);
    ComPtr<IStorage> images = OpenImagesStorage(imageType);
    const HRESULT hr = images->MoveElementTo(Ole(ImageStorageName(id)).c_str(), images.Get(),
                                             Ole(ImageStorageName(newId)).c_str(), STGMOVE_COPY);
    if (FAILED(hr) && hr != STG_E_FILENOTFOUND)
        ThrowBitmapHr(hr, __LINE__);
}

void CTheDocumentZQB::RenameImageStorage(const ObjectID& toId, const ObjectID& fromId)
{
    const int imageType = GetImageType(toId);
    const std::u16string from = Ole(ImageStorageName(fromId));
    const std::u16string to = Ole(ImageStorageName(toId));

    std::lock_guard lock(m_lock);
    ComPtr<IStorage> images = OpenImagesStorage(imageType);
    // The storage the image has now stays until the new one holds its name: it is set aside
    // under a name no id makes ("-" ids never start with a blank), and put back on failure.
    const std::u16string aside = Ole(QStringLiteral(" ") + ImageStorageName(toId).left(30));
    const bool hadTarget = SubStorageExists(images.Get(), ImageStorageName(toId));
    HRESULT hr = S_OK;
    if (hadTarget)
    {
        images->DestroyElement(aside.c_str()); // a leftover of an earlier failure
        hr = images->RenameElement(to.c_str(), aside.c_str());
        if (FAILED(hr))
            ThrowBitmapHr(hr, __LINE__);
    }
    hr = images->RenameElement(from.c_str(), to.c_str());
    if (FAILED(hr))
    {
        if (hadTarget)
            images->RenameElement(aside.c_str(), to.c_str());
        ThrowBitmapHr(hr, __LINE__);
    }
    // The image has its new bitmaps now; an old storage that cannot be destroyed only stays
    // in the file as a storage without a record.
    if (hadTarget)
        images->DestroyElement(aside.c_str());
}

void CTheDocumentZQB::RemoveImageStorage(const ObjectID& id)
{
    const int imageType = GetImageType(id);
    std::lock_guard lock(m_lock);
    ComPtr<IStorage> images = OpenImagesStorage(imageType);
    const HRESULT hr = images->DestroyElement(Ole(ImageStorageName(id)).c_str());
    if (FAILED(hr) && hr != STG_E_FILENOTFOUND)
        ThrowBitmapHr(hr, __LINE__);
}
