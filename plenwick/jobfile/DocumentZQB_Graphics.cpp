// CTheDocumentZQB: the job's graphics, stored once each under the key of their content in the
// "@Graphics" storage, with the index of their source names, the two caches and the removal
// of graphics that the image fields no longer use.
#include "plenwick/jobfile/DocumentZQB.h"

#include "plenwick/jobfile/JobFileLogInternal.h"
#include "shared/design/Designs.h"

#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/engine/Engine.h"
#include "platform/engine/IGraphic.h"
#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/document/DocumentRuntime.h"
#include "plenwick/jobfile/JobFileStrings.h"
#include "shared/foundation/ArchiveSchema.h"
#include "shared/foundation/ArchiveStream.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/PathFunctions.h"

#include <algorithm>
#include <cstring>

namespace
{
// Writes each graphic to a stream named after a digest of its content and records its source name
// under the same key in m_graphicsIndex. GetGraphic serves quality 0 from the reduced copy in the
// stream; for other qualities it uses the stored full part or picture, or the linked source file,
// with one cache for each of the two paths. The index lives in memory until WriteGraphicsIndex
// saves it. Clean-up compares two moments: RefreshReferencedGraphics notes the keys in use, and a
// later PurgeUnreferencedGraphics deletes those that have since dropped out.
const QString kGraphics = QStringLiteral("@Graphics");
const QString kList = QStringLiteral("@List");
const QString kLinks = QStringLiteral("@Links");
constexpr const char* kModule = "DocumentGraphicsZQB";

// The dash keeps graphics apart from "@List" and "@Links", which lie in the same storage: key
// "ABC" becomes "-ABC". Writing, loading and removal must all build the name here, or they would
// miss each other's streams.
QString StreamName(const QString& key)
{
    return QLatin1Char('-') + key;
}

// The content key of a graphic loaded for the job: "graphic", its key and the quality.
GraphicContentKey LoadedGraphicKey(const QString& key, int quality)
{
    // The quality is part of the content key, so the reduced and the full form of one graphic do
    // not pass for the same content.
    const uint32_t flag = static_cast<uint32_t>(quality);
    return NamedContentKey("graphic", key, &flag);
}

template <class T> ComPtr<T> CreateEngineObject(const CLSID& clsid)
{
    ComPtr<T> object;
    ComCheck(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, T::iid, object.ReleaseAndGetVoidAddress()));
    // Covers a call that reports success but hands back no object, so callers can use the result
    // without a null test.
    if (!object)
        _com_issue_error(E_POINTER);
    return object;
}

// Moves relative to the current position, so it must directly follow the read of the length it is
// given.
void SkipForward(IStream* stream, uint32_t length)
{
    LARGE_INTEGER move{};
    move.QuadPart = length;
    ComCheck(stream->Seek(move, STREAM_SEEK_CUR, nullptr));
}

// The head of a graphic's stream: schema, kind, mask colour and the mask bitmap.
struct StoredHead
{
    // Zero is neither a bitmap nor a vector kind. GetGraphic relies on this default when a graphic
    // has no readable head.
    int32_t kind = 0;
    // -1 means that no colour is transparent; any other value, including 0 for black, is a real
    // mask colour.
    LONG maskColor = -1;
    ComPtr<jvxImage::IBitmap> mask;
};

// Reads the head; false for a schema whose major is neither 1 nor 2. A short read throws
// Archive::EndOfFile, a mask bitmap that does not load _com_error.
bool ReadStoredHead(ArchiveStream& ar, StoredHead& head)
{
    const WORD schema = ar.ReadSchema();
    // The major version is the high byte: 0x0203 >> 8 gives 2 and is accepted, while 0x0300 >> 8
    // gives 3 and is refused before any other field is read.
    if ((schema >> 8) != 1 && (schema >> 8) != 2)
        return false;
    ar.ReadValue(head.kind);
    int32_t color = -1;
    ar.ReadValue(color);
    head.maskColor = color;
    // Only major 2 carries a mask bitmap. For major 1 the mask stays null and the stream already
    // stands at the payload.
    if ((schema >> 8) == 2)
    {
        head.mask = jvxImage::CreateBitmap();
        ComCheck(head.mask->LoadFromStream(ar.Stream(), 0));
    }
    return true;
}

void ApplyMask(jvxImage::IBitmap* bitmap, const StoredHead& head)
{
    // A mask colour takes precedence over a mask bitmap. With neither, RemoveMask clears any mask
    // that the bitmap brought along from its own file.
    if (head.maskColor == -1)
        ComCheck(head.mask ? bitmap->SetMask(head.mask.Get()) : bitmap->RemoveMask());
    else
        ComCheck(bitmap->SetMaskColor(head.maskColor));
}

GraphicMask MaskOf(const StoredHead& head)
{
    return GraphicMask{head.maskColor, head.mask};
}
} // namespace

ReducedCopyMaker CTheDocumentZQB::DraftCopyMaker() const
{
    // Clamped before the cast, because a negative size would wrap: -1 would become
    // 18446744073709551615 and lift the limit altogether.
    const uint64_t budget = static_cast<uint64_t>(std::max(GetDraftSize(0), 0));
    // The budget is captured by value, so the returned function does not depend on this document
    // or on later changes of the draft size.
    return [budget](jvxImage::IBitmap* full) { return ConvertBitmapToRgb24(full, budget, true); };
}

QString CTheDocumentZQB::GraphicKey(const GraphicValue& graphic) const
{
    // Uses the same copy maker as WriteGraphicStream, so the key is computed with the settings the
    // record is written with.
    const GraphicContentKey digest = GraphicRecordDigest(graphic, DraftCopyMaker());
    uint8_t bytes[16];
    // Only the first 16 bytes of the digest go into the key, the size of a GUID.
    std::memcpy(bytes, digest.data(), sizeof bytes);
    return GuidToKeyText(bytes);
}

// Stores the graphic under the key of its content (a bitmap with its transparency, or a
// vector picture); a graphic with a source name keeps only its reduced copy in the job.
// The same content gives the same key and is stored once. Kind other than 1 or 2 throws
// _com_error (E_INVALIDARG); storage and engine failures throw and store nothing.
QString CTheDocumentZQB::AddGraphic(int kind, const BitmapPtr& bitmap, IUnknown* vectorPicture, int maskColor,
                                    const BitmapPtr& maskBitmap, const QString& sourceName)
{
    GraphicValue graphic;
    // Kind and object must agree: a bitmap kind with a null bitmap ends in E_INVALIDARG just like
    // an unknown kind.
    if (kind == GraphicValue::kBitmap && bitmap)
    {
        graphic = GraphicValue(bitmap.Get(), GraphicMask{maskColor, maskBitmap}, GraphicContentKey{});
    }
    else if (kind == GraphicValue::kVector && vectorPicture)
    {
        ComPtr<jvxImage::IGraphic> picture;
        ComCheck(vectorPicture->QueryInterface(jvxImage::IGraphic::iid, picture.ReleaseAndGetVoidAddress()));
        graphic = GraphicValue(picture.Get(), GraphicContentKey{});
    }
    else
    {
        _com_issue_error(E_INVALIDARG);
    }

    const QString key = GraphicKey(graphic);
    // For content already in the job the first source name stays in the index, the one passed now
    // is ignored, and the job is not marked dirty.
    if (m_graphicsIndex.Contains(key))
        return key;
    m_graphicsScreenCache.Remove(key);
    // The stream is written before the index row. If writing throws, the index never names a
    // graphic that has no stream.
    WriteGraphicStream(key, !sourceName.isEmpty(), graphic);
    m_graphicsIndex.Set(key, GraphicInfo{sourceName, QString(), 0});
    SetDirty();
    return key;
}

void CTheDocumentZQB::WriteGraphicStream(const QString& key, bool hasSource, const GraphicValue& graphic)
{
    ComPtr<IStorage> storage = OpenSubStorage(GetRootStorage(), kGraphics, true);
    const QString name = StreamName(key);
    try
    {
        // The stream and archive are declared inside the try so that unwinding releases them
        // before the handler removes the element they had open.
        ComPtr<IStream> stream = OpenSubStream(storage.Get(), name, true);
        ArchiveStream ar(stream.Get());
        ar.Seek(0, 0);
        // The full copy is written only when there is no source file to load it from later.
        WriteGraphicRecord(stream.Get(), graphic, DraftCopyMaker(), !hasSource);
        // Cuts off the rest of an earlier, longer stream of this name: 600 bytes written over 900
        // would otherwise leave 300 stale bytes at the end.
        ar.Truncate();
    }
    catch (...)
    {
        // A record cut short must not stay behind under a key that names its content.
        RemoveSubElement(storage.Get(), name);
        throw;
    }
}

// Returns an empty value when the stream is absent, its schema or kind is unknown, or the
// requested part is empty; a stream that breaks off or does not load throws. For a bitmap,
// skipFirst false reads the reduced part and true the full part behind it. A vector picture has a
// single part, so the flag affects only its content key.
GraphicValue CTheDocumentZQB::LoadStoredGraphic(const QString& key, bool skipFirst)
{
    IStorage* root = GetRootStorage();
    if (!SubStorageExists(root, kGraphics))
        return GraphicValue();
    ComPtr<IStorage> storage = OpenSubStorage(root, kGraphics, false);
    const QString name = StreamName(key);
    if (!SubStreamExists(storage.Get(), name))
        return GraphicValue();
    ComPtr<IStream> stream = OpenSubStream(storage.Get(), name, false);
    // The archive and the raw stream are used in turn on one shared position. This works only
    // while the archive reads no further ahead than the values asked for.
    ArchiveStream ar(stream.Get());
    StoredHead head;
    if (!ReadStoredHead(ar, head))
        return GraphicValue();
    const GraphicContentKey contentKey = LoadedGraphicKey(key, skipFirst ? 1 : 0);

    if (head.kind != GraphicValue::kBitmap && head.kind != GraphicValue::kVector)
        return GraphicValue();
    const WORD payload = ar.ReadSchema();
    if ((payload >> 8) != 1 && (payload >> 8) != 2)
        return GraphicValue();
    uint32_t length = 0;
    ar.ReadValue(length);

    if (head.kind == GraphicValue::kBitmap)
    {
        if (skipFirst)
        {
            // Each part is its length followed by its data. With a first length of 5000, this
            // passes over 5000 bytes and the next read yields the length of the full part.
            SkipForward(stream.Get(), length);
            ar.ReadValue(length);
        }
        if (length == 0)
            return GraphicValue(); // nothing stored in this part
        ComPtr<jvxImage::IBitmap> bitmap = jvxImage::CreateBitmap();
        ComCheck(bitmap->LoadFromStream(stream.Get(), 0));
        ApplyMask(bitmap.Get(), head);
        return GraphicValue(bitmap.Get(), MaskOf(head), contentKey);
    }
    if (length == 0)
        return GraphicValue();
    ComPtr<jvxImage::IGraphic> picture = CreateEngineObject<jvxImage::IGraphic>(jvxImage::CLSID_Graphic);
    // Loading from a stream needs the second interface, but both point to the same object, so the
    // value can be built from the first.
    ComPtr<jvxImage::IGraphic2> picture2 = picture.As<jvxImage::IGraphic2>();
    if (!picture2)
        _com_issue_error(E_POINTER);
    ComCheck(picture2->LoadFromStream(stream.Get(), 0));
    return GraphicValue(picture.Get(), contentKey);
}

GraphicValue CTheDocumentZQB::GetGraphic(const QString& key, int quality)
{
    // Keys outside this job's index are left to the base class.
    if (!m_graphicsIndex.Contains(key))
        return CTheDocumentImpl::GetGraphic(key, quality);
    const QString source = m_graphicsIndex.Get(key).name;

    if (quality == 0)
    {
        if (m_graphicsScreenCache.Contains(key))
            return m_graphicsScreenCache.Find(key).value;
        const GraphicValue value = LoadStoredGraphic(key, false);
        // The result is cached even when it is empty, so a missing stream is not searched for
        // again until the entry leaves the cache.
        m_graphicsScreenCache.Put(key, NamedGraphicValue(value, source, ResolveGraphicSource(source)));
        return value;
    }

    if (m_graphicsFullCache.Contains(key))
        return m_graphicsFullCache.Find(key).value;

    // The head tells the kind and the transparency stored with the graphic.
    StoredHead head;
    {
        IStorage* root = GetRootStorage();
        if (SubStorageExists(root, kGraphics))
        {
            ComPtr<IStorage> storage = OpenSubStorage(root, kGraphics, false);
            if (SubStreamExists(storage.Get(), StreamName(key)))
            {
                ArchiveStream ar(OpenSubStream(storage.Get(), StreamName(key), false).Get());
                if (!ReadStoredHead(ar, head))
                    head = StoredHead();
            }
        }
    }

    // A vector picture is stored whole, so its stream serves even when a source name is known. A
    // bitmap comes from the stream only without a source name; with one, its full part was not
    // stored and the file must be read.
    if (head.kind == GraphicValue::kVector || source.isEmpty())
    {
        const GraphicValue value = LoadStoredGraphic(key, true);
        m_graphicsFullCache.Put(key, NamedGraphicValue(value, source, QString()));
        return value;
    }

    const QString path = ResolveGraphicSource(source);
    // Failures to find or load the file are not cached, unlike an empty stored graphic, so the
    // next call tries again and succeeds once the file is in place.
    if (path.isEmpty())
        return GraphicValue();
    // Must stay a named variable: olePath points into its buffer and is used in both load attempts
    // below.
    const QString systemPath = ToSystemPath(path);
    const auto* olePath = reinterpret_cast<const OLECHAR*>(systemPath.utf16());
    const GraphicContentKey contentKey = LoadedGraphicKey(key, quality);
    GraphicValue value;
    ComPtr<jvxImage::IBitmap> bitmap = CreateEngineObject<jvxImage::IBitmap>(jvxImage::CLSID_Bitmap);
    ComCheck(bitmap->Init(0));
    ComCheck(bitmap->SetStreamOptions(0, 0));
    // Anything but S_OK, other success codes included, counts as not loaded, and the file is then
    // tried as a vector picture.
    if (bitmap->LoadFile(olePath, 0) == S_OK)
    {
        // The transparency chosen for the graphic is kept in the job, not in the source file, so
        // it is applied again after each load from the file.
        ApplyMask(bitmap.Get(), head);
        value = GraphicValue(bitmap.Get(), MaskOf(head), contentKey);
    }
    else
    {
        ComPtr<jvxImage::IGraphic> picture = CreateEngineObject<jvxImage::IGraphic>(jvxImage::CLSID_Graphic);
        if (picture->LoadFile(olePath) != S_OK)
            return GraphicValue();
        value = GraphicValue(picture.Get(), contentKey);
    }
    // While this entry is cached, a change to the file on disk goes unnoticed; FlushGraphicCaches
    // forces a fresh load.
    m_graphicsFullCache.Put(key, NamedGraphicValue(value, source, path));
    return value;
}

void CTheDocumentZQB::DeleteGraphic(const QString& key)
{
    // An unknown key is ignored and does not dirty the job, so PurgeUnreferencedGraphics can pass
    // keys that are already gone.
    if (!m_graphicsIndex.Contains(key))
        return;
    m_graphicsScreenCache.Remove(key);
    m_graphicsFullCache.Remove(key);
    m_graphicsIndex.Remove(key);
    IStorage* root = GetRootStorage();
    if (SubStorageExists(root, kGraphics))
    {
        ComPtr<IStorage> storage = OpenSubStorage(root, kGraphics, true);
        // A key read from the file that cannot name an element has no stream to remove.
        const HRESULT hr = RemoveSubElement(storage.Get(), StreamName(key));
        if (FAILED(hr) && hr != STG_E_INVALIDNAME)
            throw CMyException(hr, "hr", kJobFileSourceName, __LINE__);
    }
    SetDirty();
}

void CTheDocumentZQB::StripGraphicPaths()
{
    // The index changes, so a later save writes it; the job is not marked modified here.
    std::vector<std::pair<QString, GraphicInfo>> reduced;
    for (const auto& [key, row] : m_graphicsIndex.Rows())
    {
        // "C:\pics\a.jpg" is reduced to "a.jpg", while a row that already reads "a.jpg" is left
        // alone and keeps its cached values.
        const QString name = FileNameOf(row.name);
        if (name == row.name)
            continue;
        GraphicInfo info = row;
        info.name = name;
        reduced.emplace_back(key, info);
    }
    // A second pass, because Set would alter the rows while the first loop is still walking
    // through them.
    for (const auto& [key, info] : reduced)
    {
        m_graphicsIndex.Set(key, info);
        // The cached values carry the old name and the file it resolved to.
        m_graphicsScreenCache.Remove(key);
        m_graphicsFullCache.Remove(key);
    }
}

// An unknown key gives an empty name, the same as a graphic without a source; GetGraphicFilePath
// then returns an empty path for both.
QString CTheDocumentZQB::GetGraphicSource(const QString& key) const
{
    return m_graphicsIndex.Contains(key) ? m_graphicsIndex.Get(key).name : QString();
}

QString CTheDocumentZQB::GetGraphicFilePath(const QString& key) const
{
    return ResolveGraphicSource(GetGraphicSource(key));
}

QStringList CTheDocumentZQB::GetGraphics() const
{
    QStringList keys;
    for (const auto& row : m_graphicsIndex.Rows())
        keys.append(row.first);
    return keys;
}

QString CTheDocumentZQB::ResolveGraphicSource(const QString& sourceName) const
{
    if (sourceName.isEmpty())
        return {};
    const QString found = FindGraphicFile(sourceName);
    // ResolveLinkedImagePath is asked only when the graphic search folders yield nothing, so a
    // file found there wins.
    return found.isEmpty() ? ResolveLinkedImagePath(sourceName) : found;
}

// ---- The index in the job file

void CTheDocumentZQB::ReadVersionedStream(IStorage* parent, const QString& name, const char* module, int line,
                                          const std::function<void(Archive&)>& read) const
{
    // A missing stream is not an error: the reader is not called and its table keeps what it held.
    if (!SubStreamExists(parent, name))
        return;
    ArchiveStream ar(OpenSubStream(parent, name, false).Get(), ArchiveStream::Buffering::Whole);
    ReadKnownSchema(ar, module, line);
    read(ar);
}

void CTheDocumentZQB::WriteVersionedStream(IStorage* parent, const QString& name,
                                           const std::function<void(Archive&)>& write, WORD schema) const
{
    ArchiveStream ar(OpenSubStream(parent, name, true).Get(), ArchiveStream::Buffering::Whole);
    ar.Seek(0, 0);
    ar.WriteSchema(schema);
    write(ar);
    // A list that has become shorter would otherwise be followed by the tail of its previous
    // version.
    ar.Truncate();
}

void CTheDocumentZQB::ReadGraphicsIndex(IStorage* root)
{
    if (!SubStorageExists(root, kGraphics))
        return;
    ComPtr<IStorage> storage = OpenSubStorage(root, kGraphics, false);
    ReadVersionedStream(storage.Get(), kList, kModule, 50, [&](Archive& ar) { m_graphicsIndex.Read(ar); });
    ReadVersionedStream(storage.Get(), kLinks, kModule, 62, [&](Archive& ar) { m_graphicLinks.Read(ar); });
}

void CTheDocumentZQB::WriteGraphicsIndex(IStorage* root)
{
    ComPtr<IStorage> storage = OpenSubStorage(root, kGraphics, true);
    WriteVersionedStream(storage.Get(), kList, [&](Archive& ar) { m_graphicsIndex.Write(ar); });
    WriteVersionedStream(storage.Get(), kLinks, [&](Archive& ar) { m_graphicLinks.Write(ar); });
    // Reset only after both streams are written; if either write throws, the index still counts as
    // changed.
    m_graphicsIndex.SetChanged(false);
}

// Empties only what is held in memory; the streams in the storage are not touched.
void CTheDocumentZQB::ClearGraphics()
{
    m_graphicsIndex.Clear();
    // Emptying the index is not an edit of the job, so it must not count as a change to be saved.
    m_graphicsIndex.SetChanged(false);
    m_graphicLinks.Clear();
    m_referencedGraphics.clear();
    m_graphicsScreenCache.Clear();
    m_graphicsFullCache.Clear();
}

// Loses no data, as GetGraphic refills its caches from the streams and source files on demand.
void CTheDocumentZQB::FlushGraphicCaches()
{
    m_graphicsScreenCache.Clear();
    m_graphicsFullCache.Clear();
    m_maskFullCache.Clear();
}

// ---- Graphics the image fields refer to

std::set<QString> CTheDocumentZQB::CollectReferencedGraphics() const
{
    std::set<QString> keys;
    const DetailsFields& fields = GetDetailsSetup().imageFields;
    // Fetched once, outside the field loop, because the loops multiply: 3 graphic fields and 2000
    // images mean 6000 detail reads.
    const ObjectIDList images = GetImages(IndividualImageType);
    for (int i = 0; i < fields.GetCount(); ++i)
    {
        const DetailsField& field = fields.GetAt(i);
        if (field.type != DetailFieldGraphic)
            continue;
        for (const ObjectID& image : images)
        {
            const Variant value = GetImageDetail(image, field.key);
            if (value.IsEmpty())
                continue;
            QString text;
            try
            {
                text = QString::fromStdU16String(value.ToText());
            }
            catch (const _com_error&)
            {
                LogSwallowedException(JobFileLog(), "a detail value without a text form");
                continue; // a value without a text form names no graphic
            }
            if (!text.isEmpty())
                keys.insert(text);
        }
    }
    return keys;
}

// Sets the baseline for the next purge, so it has to run before the edits whose leftovers that
// purge should remove.
void CTheDocumentZQB::RefreshReferencedGraphics()
{
    m_referencedGraphics = CollectReferencedGraphics();
}

// Deletes only graphics that were in use at the last snapshot and no longer are. With {A, B} noted
// and {B, C} in use now, A is deleted and {B, C} becomes the new baseline. A graphic that was
// added but never in a snapshot is left alone.
void CTheDocumentZQB::PurgeUnreferencedGraphics()
{
    std::set<QString> current = CollectReferencedGraphics();
    for (const QString& key : m_referencedGraphics)
    {
        if (current.count(key) == 0)
            DeleteGraphic(key);
    }
    // Replaced only after the loop, which still tests against current. If a deletion throws, the
    // old baseline remains and the next purge takes up the same keys again.
    m_referencedGraphics = std::move(current);
}

// The job's design collection, made on first use and kept for the life of the back end.
CDesigns* CTheDocumentZQB::GetDesigns() const
{
    if (!m_designs)
        m_designs = CreateJobDesignCatalogue();
    // The document keeps ownership, so callers must not delete the pointer.
    return m_designs.get();
}
