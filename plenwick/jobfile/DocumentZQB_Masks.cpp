// CTheDocumentZQB: the masks of the job, one stream per mask in "@Masks" under the content key
// of its bitmap, the list with their codes, the links from images to masks, and the removal
// of masks that no image uses when the job is saved.
#include "plenwick/jobfile/DocumentZQB.h"

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "platform/storage/StorageApi.h"
#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/jobfile/JobFileLogInternal.h"
#include "plenwick/jobfile/JobFileStrings.h"
#include "shared/foundation/ArchiveStream.h"
#include "shared/foundation/MyException.h"

#include <cstring>

namespace
{
const QString kMasks = QStringLiteral("@Masks");
const QString kList = QStringLiteral("@List");
const QString kLinks = QStringLiteral("@Links");
constexpr const char* kModule = "DocumentMasksZQB";

QString StreamName(const ObjectID& maskId)
{
    return QLatin1Char('-') + maskId.Text();
}

// The names of the elements of `storage` that begin with "-", read in full before any of them
// is destroyed, as an enumeration does not survive changes to the storage.
QStringList MaskStreamNames(IStorage* storage)
{
    QStringList names;
    ComPtr<IEnumSTATSTG> elements;
    HRESULT hr = storage->EnumElements(0, nullptr, 0, elements.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        throw CMyException(hr, "hr", kJobFileSourceName, __LINE__);
    STATSTG stat;
    ULONG fetched = 0;
    while ((hr = elements->Next(1, &stat, &fetched)) == S_OK && fetched == 1)
    {
        const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(stat.pwcsName));
        CoTaskMemFree(stat.pwcsName);
        if (name.startsWith(QLatin1Char('-')))
            names.append(name);
    }
    if (FAILED(hr))
        throw CMyException(hr, "hr", kJobFileSourceName, __LINE__);
    return names;
}
} // namespace

// Stores the bitmap once under its content key and enters it with `code`; a bitmap the
// job holds already gives its id and changes nothing. A failure to store throws and
// leaves the job as it was (no entry, not marked modified).
ObjectID CTheDocumentZQB::AddMask(const BitmapPtr& bitmap, const QString& code)
{
    if (!bitmap)
        _com_issue_error(E_POINTER);
    const ObjectID id(GraphicKey(GraphicValue(bitmap.Get(), GraphicContentKey{})));
    ComCheck(bitmap->SetStreamOptions(0, 0));
    if (m_masks.Contains(id))
        return id;
    WriteMaskBitmap(id, bitmap.Get());
    m_masks.Set(id, Masks::Entry{code, QString(), 0});
    SetDirty();
    return id;
}

void CTheDocumentZQB::WriteMaskBitmap(const ObjectID& maskId, jvxImage::IBitmap* bitmap)
{
    ComPtr<IStorage> storage = OpenSubStorage(GetRootStorage(), kMasks, true);
    const QString name = StreamName(maskId);
    try
    {
        const BitmapPtr reduced = DraftCopyMaker()(bitmap);
        ComPtr<IStream> stream = OpenSubStream(storage.Get(), name, true);
        ArchiveStream ar(stream.Get());
        ar.Seek(0, 0);
        WriteBitmapPayload(stream.Get(), reduced.Get(), bitmap, 0);
        ar.Truncate();
    }
    catch (...)
    {
        // No stream cut short stays behind under the id of its content.
        RemoveSubElement(storage.Get(), name);
        throw;
    }
}

// The mask turned by `rotation` quarter turns, reduced or full size; null for an unknown
// mask or a stream that cannot be read.
BitmapPtr CTheDocumentZQB::GetMaskBitmap(const ObjectID& maskId, int rotation, bool full)
{
    if (!m_masks.Contains(maskId))
        return {};
    MaskImageCache& cache = full ? m_maskFullCache : m_maskDraftCache;
    if (cache.Contains(maskId, rotation))
        return cache.Get(maskId, rotation);
    try
    {
        BitmapPtr bitmap = LoadMaskBitmap(maskId, full);
        if (!bitmap)
            return {};
        if (rotation >= 1 && rotation <= 3)
            ComCheck(bitmap->Rotate(0.25f * static_cast<float>(rotation)));
        cache.Put(maskId, rotation, bitmap);
        return bitmap;
    }
    catch (...)
    {
        // A damaged or missing stream shows as no mask.
        LogSwallowedException(JobFileLog(), "a mask bitmap was not read");
        return {};
    }
}

BitmapPtr CTheDocumentZQB::LoadMaskBitmap(const ObjectID& maskId, bool full)
{
    IStorage* root = GetRootStorage();
    if (!SubStorageExists(root, kMasks))
        return {};
    ComPtr<IStorage> storage = OpenSubStorage(root, kMasks, false);
    const QString name = StreamName(maskId);
    if (!SubStreamExists(storage.Get(), name))
        return {};
    ComPtr<IStream> stream = OpenSubStream(storage.Get(), name, false);
    ArchiveStream ar(stream.Get());
    if ((ar.ReadSchema() >> 8) != 1)
        return {};
    BitmapPtr bitmap = jvxImage::CreateBitmap();
    uint32_t length = 0;
    ar.ReadValue(length);
    if (full)
    {
        LARGE_INTEGER move{};
        move.QuadPart = length;
        ComCheck(stream->Seek(move, STREAM_SEEK_CUR, nullptr));
        ar.ReadValue(length);
    }
    if (length == 0)
        return {};
    ComCheck(bitmap->LoadFromStream(stream.Get(), 0));
    return bitmap;
}

void CTheDocumentZQB::DeleteMask(const ObjectID& maskId)
{
    if (!m_masks.Contains(maskId))
        return;
    try
    {
        m_maskDraftCache.RemoveName(maskId);
        m_maskFullCache.RemoveName(maskId);
        m_masks.Remove(maskId);
        IStorage* root = GetRootStorage();
        if (SubStorageExists(root, kMasks))
            RemoveSubElement(OpenSubStorage(root, kMasks, true).Get(), StreamName(maskId));
    }
    catch (const CMyException&)
    {
        // The entry is gone; a stream left behind goes with the next save, as no image links to it.
        LogSwallowedException(JobFileLog(), "a mask stream stays until the next save");
    }
    SetDirty();
}

QString CTheDocumentZQB::GetMaskCode(const ObjectID& maskId) const
{
    return m_masks.Contains(maskId) ? m_masks.Get(maskId).code : QString();
}

ObjectIDList CTheDocumentZQB::GetMasks() const
{
    ObjectIDList ids;
    for (const auto& entry : m_masks)
        ids.append(entry.first);
    return ids;
}

// ---- Loading, saving and clearing

void CTheDocumentZQB::LoadMasks(IStorage* root)
{
    if (!SubStorageExists(root, kMasks))
        return;
    ComPtr<IStorage> storage = OpenSubStorage(root, kMasks, false);
    ReadVersionedStream(storage.Get(), kList, kModule, 50, [&](Archive& ar) { m_masks.Read(ar); });
    ReadVersionedStream(storage.Get(), kLinks, kModule, 62, [&](Archive& ar) { m_imageMaskLinks.Read(ar); });
}

void CTheDocumentZQB::PurgeUnusedMasks(IStorage* root)
{
    for (const ObjectID& mask : m_imageMaskLinks.GetOnes())
    {
        for (const ObjectID& image : m_imageMaskLinks.GetLinkedObjects(mask))
        {
            if (!ImageExists(image))
            {
                m_imageMaskLinks.Unlink(image);
                SetDirty();
            }
        }
    }
    if (!SubStorageExists(root, kMasks))
        return;
    ComPtr<IStorage> storage = OpenSubStorage(root, kMasks, true);
    for (const QString& name : MaskStreamNames(storage.Get()))
    {
        const ObjectID maskId(name.mid(1));
        if (!m_imageMaskLinks.GetLinkedObjects(maskId).isEmpty())
            continue;
        if (m_masks.Contains(maskId))
            m_masks.Remove(maskId);
        const HRESULT hr = RemoveSubElement(storage.Get(), name);
        if (FAILED(hr))
            throw CMyException(hr, "hr", kJobFileSourceName, __LINE__);
        m_maskDraftCache.RemoveName(maskId);
        m_maskFullCache.RemoveName(maskId);
        SetDirty();
    }
}

void CTheDocumentZQB::SaveMasks(IStorage* root)
{
    PurgeUnusedMasks(root);
    ComPtr<IStorage> storage = OpenSubStorage(root, kMasks, true);
    WriteVersionedStream(storage.Get(), kList, [&](Archive& ar) { m_masks.Write(ar); });
    WriteVersionedStream(storage.Get(), kLinks, [&](Archive& ar) { m_imageMaskLinks.Write(ar); });
}

void CTheDocumentZQB::ClearMasks()
{
    m_masks.Clear();
    m_imageMaskLinks.Clear();
    m_maskDraftCache.Clear();
    m_maskFullCache.Clear();
}
