// The job's graphics: stored once per content under its key, with a reduced copy in the job
// database and, for graphics without a source file, the full picture in the auxiliary store;
// names that are not keys of the job are graphic files found by name.
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "platform/engine/IGraphic.h"
#include "plenwick/database/SqlServer.h"
#include "plenwick/database/backend/ContentKeys.h"
#include "plenwick/database/backend/PictureBlobs.h"
#include "plenwick/database/backend/StoredPictures.h"
#include "plenwick/database/backend/VectorStreamsInternal.h"
#include "plenwick/document/DocumentPaths.h"
#include "plenwick/document/DocumentRuntime.h"
#include "plenwick/document/LinkedFileSearch.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/PathFunctions.h"

#include <algorithm>

namespace
{
// The copy in the job database: at most 512 KiB of 24-bit pixels.
constexpr uint64_t kCopyBudget = 524288;
// Graphics and their masks are stored as PNG: a mask colour must still match the pixels read.
constexpr int kExact = 0;

// Binds a graphic key as a statement parameter. The insert in AddGraphic and the lookups by
// GraphicKey all go through here, so a key is searched for in the same form in which it was
// written.
sql::Value KeyValue(const QString& key)
{
    return sql::Value::KeepEmpty(key);
}

// Applies the graphic's transparency to a bitmap read for it: its colour when it has one, else
// its mask bitmap.
void ApplyMask(jvxImage::IBitmap* bitmap, const sql::Value& maskColor, jvxImage::IBitmap* mask)
{
    // The colour wins: when both are given, the mask bitmap is not set. With neither, the bitmap
    // is left as it was read.
    if (!maskColor.IsNull())
    {
        // A failure is raised together with the bitmap and its interface id, so that the exception
        // can carry the error description supplied by the object itself.
        const HRESULT hr = bitmap->SetMaskColor(maskColor.ToInt());
        if (FAILED(hr))
            _com_issue_errorex(hr, bitmap, jvxImage::IBitmap::iid);
    }
    else if (mask)
        ComCheck(bitmap->SetMask(mask));
}

} // namespace

// ---- Keys and ids of the job

const QStringList& CTheDocumentSQL::GetGraphicKeyList() const
{
    // The list is kept current by two flags: keysStale asks for a reload from the database,
    // keysUnsorted only for a new sort. AddGraphic sets just the second, so adding a graphic does
    // not cost another query for the whole job.
    GraphicCaches& caches = m_graphicCaches;
    if (caches.keysStale)
    {
        caches.keys.clear();
        auto select = m_statements->Prepare("SELECT GraphicKey FROM Graphics WHERE JobID=?", 1);
        select->SetParam(0, sql::Value(m_jobId));
        auto rows = select->Execute();
        sql::Value key;
        while (rows->Next())
        {
            rows->Get(0, &key);
            caches.keys.append(key.ToString());
        }
        // The query has no ORDER BY, so the rows arrive in no promised order. The stale flag falls
        // only after the last row: if reading throws, the next call clears the partial list and
        // starts again.
        caches.keysUnsorted = true;
        caches.keysStale = false;
    }
    if (caches.keysUnsorted)
    {
        // IsGraphicKey searches this list with the same ObjectIDLess comparison. The two must
        // change together, or the binary search misses keys that are present.
        std::sort(caches.keys.begin(), caches.keys.end(),
                  [](const QString& a, const QString& b)
                  { return ObjectIDLess()(ObjectID(a), ObjectID(b)); });
        // std::unique drops equal neighbours only, so it has to follow the sort. AddGraphic
        // appends a key even if it is already listed: A, B with B added again sorts to A, B, B and
        // ends as A, B.
        caches.keys.erase(std::unique(caches.keys.begin(), caches.keys.end()), caches.keys.end());
        caches.keysUnsorted = false;
    }
    return caches.keys;
}

// Maps each key of the job to its GraphicID, loaded on first need and then extended by AddGraphic.
// The result refers to the cache itself, so a caller who needs an unchanging map must copy it.
const std::map<QString, QString>& CTheDocumentSQL::GetGraphicIdMap() const
{
    GraphicCaches& caches = m_graphicCaches;
    if (caches.idsStale)
    {
        caches.ids.clear();
        auto select = m_statements->Prepare("SELECT GraphicKey,GraphicID FROM Graphics WHERE JobID=?", 1);
        select->SetParam(0, sql::Value(m_jobId));
        auto rows = select->Execute();
        sql::Value key, id;
        while (rows->Next())
        {
            rows->Get(0, &key);
            rows->Get(1, &id);
            caches.ids.emplace(key.ToString(), id.ToString()); // the first id of a repeated key
        }
        caches.idsStale = false;
    }
    return caches.ids;
}

// Relies on GetGraphicKeyList returning a sorted list, which it does even straight after
// AddGraphic has appended a key at the end.
bool CTheDocumentSQL::IsGraphicKey(const QString& key) const
{
    const QStringList& keys = GetGraphicKeyList();
    return std::binary_search(keys.begin(), keys.end(), key,
                              [](const QString& a, const QString& b)
                              { return ObjectIDLess()(ObjectID(a), ObjectID(b)); });
}

// ---- Operations

QString CTheDocumentSQL::AddGraphic(int kind, const BitmapPtr& bitmap, IUnknown* vectorPicture, int maskColor,
                                    const BitmapPtr& maskBitmap, const QString& sourceName)
{
    // Stays null unless the kind is 2 and a vector picture was passed. The key calculation and the
    // vector stream below work from this interface.
    ComPtr<jvxImage::IGraphic> picture;
    if (kind == 2 && vectorPicture)
        ComCheck(vectorPicture->QueryInterface(jvxImage::IGraphic::iid, picture.ReleaseAndGetVoidAddress()));
    const bool hasSource = !sourceName.isEmpty();
    // The source name is not part of the key. The same picture added under two file names
    // therefore gets one key and shares one row.
    const QString key = CalcGraphicKey(kind, bitmap.Get(), picture.Get(), maskColor, maskBitmap.Get());

    QByteArray bitmapBytes, vectorBytes, maskBytes;
    // At three bytes a pixel the budget of 524288 bytes holds about 174,762 pixels, roughly a
    // square of 418 by 418. The full bitmap is not lost by this: it goes to the auxiliary store
    // below when there is no source file.
    if (kind == 1)
        bitmapBytes =
            EncodeStoredPicture(ConvertBitmapToRgb24(bitmap.Get(), kCopyBudget, true).Get(), kExact);
    else if (kind == 2)
        vectorBytes = SaveVectorToStream(picture.Get());
    if (maskBitmap)
        maskBytes = EncodeStoredPicture(ConvertBitmapTo8Bit(maskBitmap.Get(), 0, true).Get(), kExact);

    // When the key already exists, the stored picture and mask columns stay and only Name and
    // Source are replaced. LAST_INSERT_ID(GraphicID) makes the server report the existing row's
    // id: if the graphic already has id 7, InsertedId yields 7, just as it yields the new id after
    // a real insert.
    auto insert = m_statements->Prepare(
        "INSERT INTO Graphics (GraphicKey,JobID,Bitmap,Vector,MaskColor,MaskBitmap,Name,Source) VALUES (?:8) "
        "ON DUPLICATE KEY UPDATE GraphicID=LAST_INSERT_ID(GraphicID),Name=VALUES(Name),Source=VALUES(Source)",
        8);
    insert->SetParam(0, KeyValue(key));
    insert->SetParam(1, sql::Value(m_jobId));
    insert->SetParam(2, BlobValue(bitmapBytes));
    insert->SetParam(3, BlobValue(vectorBytes));
    // -1 means that there is no mask colour. The column is then left without a value, which
    // ApplyMask later takes as the sign to use the mask bitmap.
    if (maskColor == -1)
        insert->SetParam(4);
    else
        insert->SetParam(4, sql::Value(static_cast<int32_t>(maskColor)));
    insert->SetParam(5, BlobValue(maskBytes));
    insert->SetParam(6, sql::Value(hasSource ? FileTitleOf(sourceName) : QString()));
    insert->SetParam(7, sql::Value(sourceName));
    const QString id = InsertedId(*insert->Execute()).Text();

    // Both caches are brought up to date before they are extended, so the new entry joins a
    // complete set. A load at this point already finds the row just inserted; the key appended
    // twice is removed by the next sort, and emplace ignores an id that is already there.
    GetGraphicKeyList();
    m_graphicCaches.keys.append(key);
    m_graphicCaches.keysUnsorted = true;
    GetGraphicIdMap();
    m_graphicCaches.ids.emplace(key, id);

    // Only a graphic without a source file needs its full picture stored, under the row id;
    // otherwise GetGraphic can read it from the file. The bitmap passed is the original one, not
    // the reduced copy.
    if (!hasSource && m_hasAuxiliary)
        StoreGraphicInAuxiliary(id, kind == 1 ? bitmap.Get() : nullptr, vectorBytes, maskBitmap.Get());
    return key;
}

// Reads the job database's copy of a graphic with its source name, and keeps the record so that
// the row is fetched and decoded once. A key without a row gives an empty record.
NamedGraphicValue CTheDocumentSQL::GetGraphicRecord(const QString& key) const
{
    const auto cached = m_graphicCaches.records.find(ObjectID(key));
    if (cached != m_graphicCaches.records.end())
        return cached->second;

    NamedGraphicValue record;
    auto select = Server().Prepare(
        "SELECT  Bitmap,Vector,MaskColor,MaskBitmap,Source FROM Graphics WHERE JobID=? AND GraphicKey=?", 2);
    select->SetParam(0, sql::Value(m_jobId));
    select->SetParam(1, KeyValue(key));
    auto rows = select->Execute();
    if (rows->Next())
    {
        sql::Value bitmapColumn, vectorColumn, maskColor, maskColumn, source;
        rows->Get(0, &bitmapColumn);
        rows->Get(1, &vectorColumn);
        rows->Get(2, &maskColor);
        rows->Get(3, &maskColumn);
        rows->Get(4, &source);
        const GraphicContentKey identity = NamedContentKey("graphic/", key);
        // The bitmap column is looked at first. If it holds data that cannot be decoded, the value
        // stays empty and the vector column is not tried.
        if (!bitmapColumn.IsNull())
        {
            const BitmapPtr bitmap = DecodeStoredBitmap(BlobBytes(bitmapColumn));
            const BitmapPtr mask = DecodeStoredBitmap(BlobBytes(maskColumn));
            if (bitmap)
            {
                // The mask is also handed on inside the value, because LoadGraphicFromFile takes
                // it from there for the picture it reads from disk.
                ApplyMask(bitmap.Get(), maskColor, mask.Get());
                record.value = mask ? GraphicValue(bitmap.Get(), mask.Get(), identity)
                                    : GraphicValue(bitmap.Get(), identity);
            }
        }
        else if (!vectorColumn.IsNull())
        {
            if (const ComPtr<jvxImage::IGraphic> picture = LoadVectorFromStream(BlobBytes(vectorColumn)))
                record.value = GraphicValue(picture.Get(), identity);
        }
        record.reference = source.ToString();
    }
    m_graphicCaches.records[ObjectID(key)] = record;
    return record;
}

// Quality 0 returns the reduced copy from the job database; other values look for the full
// picture. Each of the two has its own cache, so a screen copy is not returned for output by way
// of the cache.
GraphicValue CTheDocumentSQL::GetGraphic(const QString& key, int quality)
{
    // A name that is not a key of this job is left to the base class.
    if (!IsGraphicKey(key))
        return CTheDocumentImpl::GetGraphic(key, quality);
    GraphicsCache& cache = quality ? m_graphicsFull : m_graphicsScreen;
    if (cache.Contains(key))
        return cache.Find(key).value;
    const NamedGraphicValue record = GetGraphicRecord(key);
    if (!quality)
    {
        cache.Put(key, record);
        return record.value;
    }
    // The auxiliary store comes first, then the source file, and the reduced copy last. A graphic
    // that has a source name but no readable file stays empty here.
    GraphicValue value = LoadGraphicFromAuxiliary(key);
    if (value.IsEmpty())
        value = LoadGraphicFromFile(key);
    // A graphic held only in the job database has no other form: its copy there is printed
    // rather than nothing.
    if (value.IsEmpty() && record.reference.isEmpty())
        value = record.value;
    cache.Put(key, NamedGraphicValue(value, record.reference, record.path));
    return value;
}

void CTheDocumentSQL::ApplyGraphicMask(const QString& key, jvxImage::IBitmap* bitmap,
                                       jvxImage::IBitmap* mask) const
{
    // The record from GetGraphicRecord has no field for the mask colour, so it is queried here for
    // a picture that comes from the file.
    auto select = m_statements->Prepare("SELECT MaskColor FROM Graphics WHERE JobID=? AND GraphicKey=?", 2);
    select->SetParam(0, sql::Value(m_jobId));
    select->SetParam(1, KeyValue(key));
    ApplyMask(bitmap, select->Execute()->GetScalar(), mask);
}

// Loads the full picture from the graphic's source file, as a bitmap first and then as a vector
// picture. No source name, no file found or a file that neither object loads all give an empty
// value, so GetGraphic can go on to its next choice.
GraphicValue CTheDocumentSQL::LoadGraphicFromFile(const QString& key) const
{
    auto select = Server().Prepare("SELECT  Source FROM Graphics WHERE JOBID=? AND GraphicKey=?", 2);
    select->SetParam(0, sql::Value(m_jobId));
    select->SetParam(1, KeyValue(key));
    const sql::Value source = select->Execute()->GetScalar();
    if (source.ToString().isEmpty())
        return GraphicValue();
    const QString path = ResolveGraphicPath(source.ToString());
    if (path.isEmpty())
        return GraphicValue();
    const QString native = ToSystemPath(path);
    // The pointer leads into the native string, which must therefore stay alive and unchanged
    // until both load attempts are done.
    const auto* olePath = reinterpret_cast<const OLECHAR*>(native.utf16());
    const GraphicContentKey identity = NamedContentKey("graphic/file/", path);

    BitmapPtr bitmap;
    ComCheck(CoCreateInstance(jvxImage::CLSID_Bitmap, nullptr, CLSCTX_INPROC_SERVER, jvxImage::IBitmap::iid,
                              bitmap.ReleaseAndGetVoidAddress()));
    if (!bitmap)
        _com_issue_error(E_POINTER);
    // Only S_OK counts as loaded. Any other result, S_FALSE included, moves on to the vector
    // attempt.
    if (bitmap->LoadFile(olePath, 24) == S_OK)
    {
        ApplyGraphicMask(key, bitmap.Get(), GetGraphicRecord(key).value.Mask().Get());
        return GraphicValue(bitmap.Get(), identity);
    }
    ComPtr<jvxImage::IGraphic> picture;
    ComCheck(CoCreateInstance(jvxImage::CLSID_Graphic, nullptr, CLSCTX_INPROC_SERVER, jvxImage::IGraphic::iid,
                              picture.ReleaseAndGetVoidAddress()));
    if (!picture)
        _com_issue_error(E_POINTER);
    if (picture->LoadFile(olePath) != S_OK)
        return GraphicValue();
    return GraphicValue(picture.Get(), identity);
}

void CTheDocumentSQL::DeleteGraphic(const QString&)
{
    // Designs of this and other sessions may still name the graphic: its row stays.
}

// Goes through the full record, so the first call for a key also reads and decodes its picture.
QString CTheDocumentSQL::GetGraphicSource(const QString& key) const
{
    return GetGraphicRecord(key).reference;
}

QString CTheDocumentSQL::GetGraphicFilePath(const QString& key) const
{
    return ResolveGraphicPath(GetGraphicSource(key));
}

QStringList CTheDocumentSQL::GetGraphics() const
{
    return GetGraphicKeyList();
}

// ---- Graphic files

QString CTheDocumentSQL::ResolveGraphicPath(const QString& source) const
{
    // A source may be a name found with a picture extension (a picture default of a new job):
    // it is resolved the way it was found.
    const QString found = FindGraphicFileWithExtensions(source);
    return found.isEmpty() ? FindImageFile(source) : found;
}

// Looks for a file by absolute path, then folder by folder, the bare file name before the name as
// given. For art/logo.png and folders A and B the order is A/logo.png, A/art/logo.png, B/logo.png,
// B/art/logo.png, so the order of m_graphicPaths decides between files of the same name.
QString CTheDocumentSQL::FindGraphicFile(const QString& name) const
{
    if (name.isEmpty())
        return {};
    // A path that only has meaning on Windows skips the direct lookup and is searched for in the
    // folders.
    if (IsAbsolutePath(name) && !IsWindowsOnlyPath(name))
    {
        const QString found = FindExistingFileIgnoringCase(name);
        if (!found.isEmpty())
            return found;
    }
    QStringList candidates{FileNameOf(name)};
    if (candidates.front() != name)
        candidates << name;
    for (const QString& folder : m_graphicPaths)
    {
        for (const QString& candidate : candidates)
        {
            // An empty candidate would combine to the folder itself, so it is passed over.
            if (candidate.isEmpty())
                continue;
            const QString found = FindExistingFileIgnoringCase(CombinePath(folder, candidate));
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}
