// CTheDocumentZQB: the job's background pictures: the list and the image links in memory, the
// "@Backgrounds" storage with its "@List", "@Links" and one bitmap-pair stream per background,
// and the two caches of decoded backgrounds.
#include "plenwick/jobfile/DocumentZQB.h"

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/jobfile/JobFileLogInternal.h"
#include "shared/design/GraphicRecord.h"
#include "shared/foundation/Archive.h"
#include "shared/foundation/ArchiveSchema.h"
#include "shared/foundation/Bytes_IStream.h"
#include "shared/foundation/MD5_IStream.h"
#include "shared/foundation/MyException.h"

namespace
{
const QString kBackgrounds = QStringLiteral("@Backgrounds");
const QString kList = QStringLiteral("@List");
const QString kLinks = QStringLiteral("@Links");
constexpr const char* kBackgroundsSource = "DocumentBackgroundsZQB";

// Returns null when the engine object cannot be created, so the caller can raise the error under
// its own source name.
BitmapPtr NewEngineBitmap()
{
    BitmapPtr bitmap;
    if (FAILED(CoCreateInstance(jvxImage::CLSID_Bitmap, nullptr, CLSCTX_INPROC_SERVER,
                                uuidof<jvxImage::IBitmap>(),
                                reinterpret_cast<void**>(bitmap.ReleaseAndGetAddressOf()))))
        return nullptr;
    return bitmap;
}

void SeekTo(IStream* stream, uint64_t position)
{
    LARGE_INTEGER target{};
    target.QuadPart = static_cast<LONGLONG>(position);
    ComCheck(stream->Seek(target, STREAM_SEEK_SET, nullptr));
}

} // namespace

// ---- Content keys and the bitmap-pair record

QString CTheDocumentZQB::BitmapContentKey(jvxImage::IBitmap* bitmap)
{
    // No picture gives an empty key, not the digest of an empty stream.
    if (!bitmap)
        return {};
    // The bitmap is saved into a stream that hashes what it receives, so the key depends on the
    // saved bytes alone. An MD5 digest is 16 bytes, the size of a GUID, which is why it can be
    // turned into key text as one.
    const ComPtr<CMD5_IStream> stream = MakeCom<CMD5_IStream>();
    ComCheck(bitmap->SaveToStream(stream.Get(), 0));
    uint8_t digest[16];
    stream->GetDigest(digest);
    return GuidToKeyText(digest);
}

// Reads one copy from a record laid out as schema, reduced length, reduced picture, full length,
// full picture. With fullSize false it stops at the first picture; with true it skips that one and
// loads the second. Every failure is thrown, never returned as null.
BitmapPtr CTheDocumentZQB::ReadBitmapPairRecord(IStream* stream, bool fullSize, const char* source)
{
    // Values are read through the archive while the skip and the picture load use the stream
    // directly, so both must share one read position.
    ArchiveStream ar(stream);
    ReadKnownSchema(ar, source, __LINE__);
    BitmapPtr bitmap = NewEngineBitmap();
    if (!bitmap)
        throw CMyException(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP", source, __LINE__);
    uint32_t length = 0;
    ar.ReadValue(length);
    if (fullSize)
    {
        // The length is unsigned: a skip past the reduced copy only ever goes forward.
        LARGE_INTEGER move{};
        // For example, a reduced length of 5000 moves 5000 bytes on from the end of that length
        // field, exactly onto the full copy's length.
        move.QuadPart = length;
        ComCheck(stream->Seek(move, STREAM_SEEK_CUR, nullptr));
        ar.ReadValue(length);
    }
    // A copy that was never stored has no picture to load.
    if (length == 0)
        throw CMyException(E_CANNOT_FIND_IMAGE_FILE, "E_CANNOT_FIND_IMAGE_FILE", source, __LINE__);
    // Loading starts right behind the length field. The length itself is not passed on; it serves
    // only for the skip and the test for an empty copy.
    ComCheck(bitmap->LoadFromStream(stream, 0));
    return bitmap;
}

// ---- The storage

ComPtr<IStorage> CTheDocumentZQB::OpenBackgroundsStorage(bool create) const
{
    return OpenSubStorage(m_root.Get(), kBackgrounds, create);
}

QString CTheDocumentZQB::BackgroundStreamName(const ObjectID& id)
{
    // The same name form as the image storages, so an id holding "/" still names an element.
    return ImageStorageName(id);
}

// Stores both copies of a picture in the background's own stream. The reduced copy is made before
// any storage is opened, so a failure there leaves the job file untouched.
void CTheDocumentZQB::WriteBackgroundBitmap(const ObjectID& id, jvxImage::IBitmap* bitmap)
{
    // The reduced copy is the graphics' draft copy: fitted into the job's preview budget.
    const BitmapPtr reduced = DraftCopyMaker()(bitmap);
    if (!reduced)
        throw CMyException(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP", kBackgroundsSource, __LINE__);
    const ComPtr<IStorage> storage = OpenBackgroundsStorage(true);
    const ComPtr<IStream> stream = OpenSubStream(storage.Get(), BackgroundStreamName(id), true);
    SeekTo(stream.Get(), 0);
    // The reduced copy must go first, because ReadBitmapPairRecord takes the first length as the
    // reduced one.
    WriteBitmapPayload(stream.Get(), reduced.Get(), bitmap, 0);
    // If the stream already held a longer record, its tail would otherwise stay behind the new
    // one.
    ArchiveStream(stream.Get()).Truncate();
}

BitmapPtr CTheDocumentZQB::ReadBackgroundBitmap(const ObjectID& id, bool fullSize) const
{
    const ComPtr<IStorage> storage = OpenBackgroundsStorage(true);
    const QString name = BackgroundStreamName(id);
    // Tested before opening, so a listed background without a stream fails with the missing-image
    // error.
    if (!SubStreamExists(storage.Get(), name))
        throw CMyException(E_CANNOT_FIND_IMAGE_FILE, "E_CANNOT_FIND_IMAGE_FILE", kBackgroundsSource,
                           __LINE__);
    const ComPtr<IStream> stream = OpenSubStream(storage.Get(), name, false);
    return ReadBitmapPairRecord(stream.Get(), fullSize, kBackgroundsSource);
}

// Throws when the element cannot be removed; DeleteBackground logs that and carries on.
void CTheDocumentZQB::RemoveBackgroundStream(const ObjectID& id)
{
    const ComPtr<IStorage> storage = OpenBackgroundsStorage(false);
    const HRESULT hr = RemoveSubElement(storage.Get(), BackgroundStreamName(id));
    if (FAILED(hr))
        throw CMyException(hr, "hr", kBackgroundsSource, __LINE__);
}

// ---- Back-end operations

ObjectID CTheDocumentZQB::AddBackgroundData(const QString& key, const QString& code, const QString&,
                                            const QByteArray& data)
{
    // A picture that cannot be created or decoded gives an empty id, but errors while storing it
    // in AddBackground are still thrown.
    ComPtr<jvxImage::IBitmap3> bitmap;
    if (FAILED(CoCreateInstance(jvxImage::CLSID_Bitmap, nullptr, CLSCTX_INPROC_SERVER,
                                uuidof<jvxImage::IBitmap3>(),
                                reinterpret_cast<void**>(bitmap.ReleaseAndGetAddressOf()))))
        return {};
    QByteArray bytes = data;
    const ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>(&bytes);
    if (FAILED(bitmap->Init(0)) || FAILED(bitmap->LoadFromStreamEx(stream.Get(), 0)))
        return {};
    // AddBackground takes the code before the key, the reverse of this method's order. Both are
    // strings, so a swap would compile unnoticed.
    return AddBackground(BitmapPtr(bitmap.Get()), code, key);
}

ObjectID CTheDocumentZQB::AddBackground(const BitmapPtr& bitmap, const QString& code, const QString& key)
{
    // Without a picture there is nothing to store, whatever key is given.
    if (!bitmap)
        return {};
    // Without a key the content names the picture, so adding the same saved bytes twice gives the
    // same id and stores them once. With an id already listed, the stored picture and its code
    // stay as they are.
    const ObjectID id(key.isEmpty() ? BitmapContentKey(bitmap.Get()) : key);
    ComCheck(bitmap->SetStreamOptions(0, 0));
    if (!m_backgrounds.Contains(id))
    {
        // The stream is written before the list entry, so a failed write throws without leaving an
        // entry that has no picture.
        WriteBackgroundBitmap(id, bitmap.Get());
        m_backgrounds.Set(id, Backgrounds::Entry{code, QString(), 0});
        SetDirty();
    }
    return id;
}

BitmapPtr CTheDocumentZQB::GetBackgroundBitmap(const ObjectID& id, int kind)
{
    if (!m_backgrounds.Contains(id))
        return nullptr;
    const QString cacheKey = id.Text();
    if (m_backgroundCache.Contains(cacheKey))
    {
        // This switch stands outside the try block below, so an unsupported kind reaches the
        // caller as an exception, unlike a failed read.
        switch (kind)
        {
        case 0:
            return m_backgroundCache.GetOriginal(cacheKey);
        case 2:
        case 4:
            return m_backgroundCache.GetImage(cacheKey, false);
        default:
            throw CMyException(E_UNEXPECTED, "E_UNEXPECTED", kBackgroundsSource, __LINE__);
        }
    }
    // A background that cannot be read is simply not shown.
    try
    {
        // Reads the reduced copy. A failed read puts nothing in the cache, so the next call tries
        // again.
        BitmapPtr bitmap = ReadBackgroundBitmap(id, false);
        m_backgroundCache.Put(cacheKey, bitmap.Get(), ColorCorrect(), ChromaKey(), 0);
        return bitmap;
    }
    catch (...)
    {
        LogSwallowedException(JobFileLog(), "a background bitmap was not read");
        return nullptr;
    }
}

// Full-size counterpart of GetBackgroundBitmap. It needs its own cache because both use the id
// text as key, and a shared one would mix up the two sizes. Read errors go to the caller here.
BitmapPtr CTheDocumentZQB::LoadBackgroundBitmap(const ObjectID& id)
{
    if (!m_backgrounds.Contains(id))
        return nullptr;
    const QString cacheKey = id.Text();
    if (m_backgroundPictureCache.Contains(cacheKey))
        return m_backgroundPictureCache.GetImage(cacheKey, false);
    BitmapPtr bitmap = ReadBackgroundBitmap(id, true);
    m_backgroundPictureCache.Put(cacheKey, bitmap.Get(), ColorCorrect(), ChromaKey(), 0);
    return bitmap;
}

void CTheDocumentZQB::DeleteBackground(const ObjectID& id)
{
    if (!m_backgrounds.Contains(id))
        return;
    // Each step goes on whatever the one before did: the background must leave the job.
    try
    {
        m_backgroundCache.Remove(id.Text());
    }
    catch (...)
    {
        LogSwallowedException(JobFileLog(), "a background was not taken out of the cache");
    }
    try
    {
        m_backgroundPictureCache.Remove(id.Text());
    }
    catch (...)
    {
        LogSwallowedException(JobFileLog(), "a background was not taken out of the picture cache");
    }
    try
    {
        m_backgrounds.Remove(id);
    }
    catch (...)
    {
        LogSwallowedException(JobFileLog(), "a background was not taken out of the list");
    }
    try
    {
        // If this fails, the leftover stream is no longer reached through the list, since both
        // bitmap getters check the list first.
        RemoveBackgroundStream(id);
    }
    catch (...)
    {
        LogSwallowedException(JobFileLog(), "a background stream was not removed");
    }
    SetDirty();
}

QString CTheDocumentZQB::GetBackgroundCode(const ObjectID& id) const
{
    return m_backgrounds.Contains(id) ? m_backgrounds.Get(id).code : QString();
}

ObjectIDList CTheDocumentZQB::GetBackgrounds() const
{
    // The ids are copied out, so the result stays valid when backgrounds are later added or
    // deleted.
    ObjectIDList ids;
    for (const auto& [id, entry] : m_backgrounds)
        ids.append(id);
    return ids;
}

BackgroundKeyMap CTheDocumentZQB::GetBackgroundKeys() const
{
    BackgroundKeyMap keys;
    for (const auto& [id, entry] : m_backgrounds)
        keys.emplace(id.Text(), id);
    return keys;
}

// ---- Open, save and close

void CTheDocumentZQB::LoadBackgroundsStorage(IStorage* root)
{
    // A job without this storage is accepted, and the list and links in memory stay as they were.
    if (!SubStorageExists(root, kBackgrounds))
        return;
    const ComPtr<IStorage> storage = OpenSubStorage(root, kBackgrounds, false);
    ReadVersionedStream(storage.Get(), kList, kBackgroundsSource, __LINE__,
                        [&](Archive& ar) { Backgrounds::Read(ar, m_backgrounds); });
    ReadVersionedStream(storage.Get(), kLinks, kBackgroundsSource, __LINE__,
                        [&](Archive& ar) { m_imageBackgroundLinks.Read(ar); });
}

// Writes only the list and the links. The bitmap streams went into m_root when the backgrounds
// were added, and nothing here copies them to a different root.
void CTheDocumentZQB::SaveBackgroundsStorage(IStorage* root)
{
    const ComPtr<IStorage> storage = OpenSubStorage(root, kBackgrounds, true);
    WriteVersionedStream(storage.Get(), kList, [&](Archive& ar) { Backgrounds::Write(ar, m_backgrounds); });
    WriteVersionedStream(storage.Get(), kLinks, [&](Archive& ar) { m_imageBackgroundLinks.Write(ar); });
}

// Empties memory only; the storage is untouched and the job is not marked dirty. The caches must
// go with the list, or a later background with the same id would be served the old picture.
void CTheDocumentZQB::ClearBackgrounds()
{
    m_backgrounds.Clear();
    m_imageBackgroundLinks.Clear();
    m_backgroundCache.Clear();
    m_backgroundPictureCache.Clear();
}

QString CTheDocumentZQB::GetBackgroundKey(const ObjectID& id) const
{
    return id.Text();
}

// Only turns the text back into an id, the reverse of GetBackgroundKey. The list is not consulted,
// so a result does not prove that the background exists.
ObjectID CTheDocumentZQB::FindBackgroundByKey(const QString& key) const
{
    return ObjectID(key);
}
