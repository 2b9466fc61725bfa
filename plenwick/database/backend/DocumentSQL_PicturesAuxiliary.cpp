// The full pictures of backgrounds and graphics in the job's auxiliary store. The SQLite store's
// tables have no unique index on the owner's id, so a copy is replaced by deleting the owner's
// rows and inserting the new one in one transaction: readers always find the latest copy.
#include "plenwick/database/backend/Auxiliary.h"

#include "platform/com/ComError.h"
#include "platform/engine/IGraphic.h"
#include "plenwick/database/SqlServer.h"
#include "plenwick/database/backend/PictureBlobs.h"
#include "plenwick/database/backend/StoredPictures.h"
#include "plenwick/database/backend/VectorStreamsInternal.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/PathFunctions.h"

#include <vector>

namespace
{
// Full pictures are kept as PNG files: nothing of them is lost.
constexpr int kFullQuality = 0;
constexpr HRESULT kNoStore = E_FAIL;

// Replaces the owner's rows of `table` by one row of `values` (the owner's id first), in one
// transaction on the store's connection; with `inCallersTransaction` the store shares the
// caller's connection and the transaction the caller holds there.
void ReplaceRows(CTheDocumentSQL::Auxiliary& store, const QByteArray& table, const QByteArray& idColumn,
                 const QByteArray& columns, const std::vector<sql::Value>& values,
                 bool inCallersTransaction = false)
{
    sql::Server& connection = store.Connection();
    if (inCallersTransaction)
    {
        auto remove = store.Prepare("DELETE FROM " + table + " WHERE " + idColumn + "=?");
        remove->SetParam(0, values.front());
        remove->Execute();
        QByteArray marks = "?";
        for (size_t i = 1; i < values.size(); ++i)
            marks += ",?";
        auto insert = store.Prepare("INSERT INTO " + table + " (" + idColumn + "," + columns + ") VALUES(" +
                                    marks + ")");
        for (size_t i = 0; i < values.size(); ++i)
            insert->SetParam(static_cast<int>(i), values[i]);
        insert->Execute();
        return;
    }
    connection.BeginTransaction();
    try
    {
        auto remove = store.Prepare("DELETE FROM " + table + " WHERE " + idColumn + "=?");
        remove->SetParam(0, values.front());
        remove->Execute();
        QByteArray marks = "?";
        for (size_t i = 1; i < values.size(); ++i)
            marks += ",?";
        auto insert = store.Prepare("INSERT INTO " + table + " (" + idColumn + "," + columns + ") VALUES(" +
                                    marks + ")");
        for (size_t i = 0; i < values.size(); ++i)
            insert->SetParam(static_cast<int>(i), values[i]);
        insert->Execute();
        connection.Commit();
    }
    catch (...)
    {
        connection.Rollback();
        throw;
    }
}

// The first row's blob of a one-column query for the owner's id; empty without a row.
std::vector<QByteArray> FirstRow(CTheDocumentSQL::Auxiliary& store, const QByteArray& sql,
                                 const sql::Value& id, int columns)
{
    auto select = store.Prepare(sql);
    select->SetParam(0, id);
    auto rows = select->Execute();
    std::vector<QByteArray> blobs;
    if (!rows->Next())
        return blobs;
    for (int i = 0; i < columns; ++i)
    {
        sql::Value column;
        rows->Get(i, &column);
        blobs.push_back(BlobBytes(column));
    }
    return blobs;
}

std::unique_ptr<CTheDocumentSQL::Auxiliary> WritableStore(const CTheDocumentSQL& document)
{
    auto store = document.GetAuxiliaryStore(true, false);
    if (!store)
        throw CMyException(kNoStore,
                           QStringLiteral("The job's auxiliary store cannot be opened for writing."));
    return store;
}
} // namespace

void CTheDocumentSQL::StoreBackgroundInAuxiliary(const ObjectID& id, const QString& code,
                                                 jvxImage::IBitmap* picture)
{
    const QByteArray bytes = EncodeStoredPicture(picture, kFullQuality);
    if (bytes.isEmpty())
        return; // no picture to keep: the source file stays the full picture
    auto store = WritableStore(*this);
    // The file name column holds no NULL: an empty name stays an empty text.
    const QString name = FileNameOf(code);
    // The server's store runs on the job's connection, inside the caller's transaction there.
    ReplaceRows(*store, "Backgrounds", "ExtBackgroundID", "Filename,Image",
                {sql::Value(id.Text()), sql::Value::KeepEmpty(name), BlobValue(bytes)},
                &store->Connection() == &Server());
}

BitmapPtr CTheDocumentSQL::LoadBackgroundFromAuxiliary(const ObjectID& id) const
{
    if (!m_hasAuxiliary)
        return nullptr;
    auto store = GetAuxiliaryStore(false, false);
    if (!store)
        return nullptr;
    const auto row =
        FirstRow(*store, "SELECT Image FROM Backgrounds WHERE ExtBackgroundID=?", sql::Value(id.Text()), 1);
    return row.empty() ? nullptr : DecodeStoredBitmap(row[0]);
}

void CTheDocumentSQL::StoreGraphicInAuxiliary(const QString& id, jvxImage::IBitmap* bitmap,
                                              const QByteArray& vector, jvxImage::IBitmap* mask)
{
    auto store = WritableStore(*this);
    ReplaceRows(*store, "Graphics", "ExtGraphicID", "Filename,Bitmap,Vector,Mask",
                {sql::Value(id), sql::Value(u""), BlobValue(EncodeStoredPicture(bitmap, kFullQuality)),
                 BlobValue(vector), BlobValue(EncodeStoredPicture(mask, kFullQuality))});
}

GraphicValue CTheDocumentSQL::LoadGraphicFromAuxiliary(const QString& key) const
{
    if (!m_hasAuxiliary)
        return GraphicValue();
    auto store = GetAuxiliaryStore(false, false);
    if (!store)
        return GraphicValue();
    const auto& ids = GetGraphicIdMap();
    const auto found = ids.find(key);
    const QString id = found == ids.end() ? QString() : found->second;
    const auto row =
        FirstRow(*store, "SELECT Bitmap,Vector,Mask FROM Graphics WHERE ExtGraphicID=?", sql::Value(id), 3);
    if (row.empty())
        return GraphicValue();
    const GraphicContentKey identity = NamedContentKey("sql/graphic/aux/", key);
    if (!row[0].isEmpty())
    {
        const BitmapPtr picture = DecodeStoredBitmap(row[0]);
        if (!picture)
            return GraphicValue();
        ApplyGraphicMask(key, picture.Get(), DecodeStoredBitmap(row[2]).Get());
        return GraphicValue(picture.Get(), identity);
    }
    if (!row[1].isEmpty())
    {
        if (const ComPtr<jvxImage::IGraphic> picture = LoadVectorFromStream(row[1]))
            return GraphicValue(picture.Get(), identity);
    }
    return GraphicValue();
}
