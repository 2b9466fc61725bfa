// CTheDocumentZQB: the bitmap storages of images, as far as the image records need them.
// Placeholder until the bitmaps of the job file land: storages and empty streams, no pictures.
#include "plenwick/jobfile/DocumentZQB.h"

#include "plenwick/details/values/UniqueKey.h"
#include "shared/foundation/MyException.h"

namespace
{
const QString kFinal = QStringLiteral("@Bitmap-Final");
const QString kDraft = QStringLiteral("@Bitmap-Draft");

// Throws only for failure codes; success codes such as S_FALSE pass through. The caller hands in
// its own __LINE__, so the exception names the failing call and not this helper.
void CheckHr(HRESULT hr, int line)
{
    if (FAILED(hr))
        throw CMyException(hr, "hr", kJobFileSourceName, line);
}

// The storage interfaces take UTF-16 names. Where c_str() is called on the returned temporary, the
// pointer is valid only until the end of that full expression, so a name needed by several calls
// must be kept in a local, as CopyImageStorage does.
std::u16string OleName(const QString& name)
{
    return name.toStdU16String();
}
} // namespace

// The callers in this file take m_lock before they come here. The last argument is false for a
// read-only document.
ComPtr<IStorage> CTheDocumentZQB::OpenImagesStorage(int imageType)
{
    return OpenSubStorage(m_root.Get(), ImagesStorageName(imageType), !m_readOnly);
}

// `id` and `key` are in-out: a value the caller supplies is kept, an empty one is filled in before
// anything is stored, so both are set even when storing throws. `linked` arrives in
// StoreImageBitmaps as skipFull, which leaves a linked image without a final stream.
BitmapPtr CTheDocumentZQB::StoreImportedImage(int imageType, const BitmapPtr& bitmap, ObjectID& id, QString& key,
                                              bool linked, const ImageAdjustments& adjustments, bool reducePreview)
{
    if (id.IsEmpty())
        id = ObjectID(NewUniqueKey());
    if (key.isEmpty())
        key = RandomUserKey();
    return StoreImageBitmaps(id, linked, adjustments, bitmap, imageType, reducePreview);
}

BitmapPtr CTheDocumentZQB::StoreImageBitmaps(const ObjectID& id, bool skipFull, const ImageAdjustments&,
                                             const BitmapPtr& bitmap, int imageType, bool)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const ComPtr<IStorage> images = OpenImagesStorage(imageType);
    ComPtr<IStorage> storage;
    // STGM_CREATE replaces a storage that already has this name, so storing twice under one id
    // starts from an empty storage and no stream of the first round remains.
    CheckHr(images->CreateStorage(OleName(ImageStorageName(id)).c_str(),
                                  STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                                  storage.ReleaseAndGetAddressOf()),
            __LINE__);
    ComPtr<IStream> stream;
    if (!skipFull)
        CheckHr(storage->CreateStream(OleName(kFinal).c_str(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                                      0, 0, stream.ReleaseAndGetAddressOf()),
                __LINE__);
    CheckHr(storage->CreateStream(OleName(kDraft).c_str(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0,
                                  0, stream.ReleaseAndGetAddressOf()),
            __LINE__);
    return bitmap;
}

BitmapPtr CTheDocumentZQB::LoadStoredBitmap(const ObjectID&, bool)
{
    return {};
}

void CTheDocumentZQB::CopyImageStorage(CTheDocumentZQB* source, const ObjectID& id)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // The type comes from the source document, because that is where the image is known; the same
    // type then selects the images storage on both sides.
    const int type = source->GetImageType(id);
    const std::u16string name = OleName(ImageStorageName(id));
    const ComPtr<IStorage> images = OpenImagesStorage(type);
    ComPtr<IStorage> target;
    CheckHr(images->CreateStorage(name.c_str(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                                  target.ReleaseAndGetAddressOf()),
            __LINE__);
    const ComPtr<IStorage> sourceImages =
        source->OpenSubStorage(source->GetRootStorage(), ImagesStorageName(type), false);
    ComPtr<IStorage> from;
    CheckHr(sourceImages->OpenStorage(name.c_str(), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, nullptr, 0,
                                      from.ReleaseAndGetAddressOf()),
            __LINE__);
    // With no exclusions, CopyTo takes over every element, so the stream names need not be known
    // here. It merges into its destination, and the result is an exact copy only because `target`
    // was just created empty.
    CheckHr(from->CopyTo(0, nullptr, nullptr, target.Get()), __LINE__);
}

// Source and destination are the same images storage, so the copy stays within the type of `id`.
// STGMOVE_COPY keeps the original element, and a missing one throws.
void CTheDocumentZQB::CopyImageStorageAs(const ObjectID& newId, const ObjectID& id)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const ComPtr<IStorage> images = OpenImagesStorage(FindImageType(id));
    CheckHr(images->MoveElementTo(OleName(ImageStorageName(id)).c_str(), images.Get(),
                                  OleName(ImageStorageName(newId)).c_str(), STGMOVE_COPY),
            __LINE__);
}

void CTheDocumentZQB::RenameImageStorage(const ObjectID& toId, const ObjectID& fromId)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const ComPtr<IStorage> images = OpenImagesStorage(FindImageType(toId));
    // This test has to come before the removal below: a missing source would otherwise be noticed
    // only after the target's storage was destroyed.
    if (!SubStorageExists(images.Get(), ImageStorageName(fromId)))
        CheckHr(STG_E_FILENOTFOUND, __LINE__);
    // RenameElement does not overwrite an existing element, so the target name must be free first.
    CheckHr(RemoveSubElement(images.Get(), ImageStorageName(toId)), __LINE__);
    CheckHr(images->RenameElement(OleName(ImageStorageName(fromId)).c_str(), OleName(ImageStorageName(toId)).c_str()),
            __LINE__);
}

void CTheDocumentZQB::RemoveImageStorage(const ObjectID& id)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const ComPtr<IStorage> images = OpenImagesStorage(FindImageType(id));
    CheckHr(RemoveSubElement(images.Get(), ImageStorageName(id)), __LINE__);
}
