// The masks of a database job: each stored once per content in the job database's Masks (an
// 8-bit copy, the code and the content key) and, when the job has an auxiliary store, in full
// there; the bitmaps handed out are cached per mask and quarter turns.
#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "plenwick/database/SqlServer.h"
#include "plenwick/database/backend/Auxiliary.h"
#include "plenwick/database/backend/ContentKeys.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"
#include "plenwick/database/backend/PictureBlobs.h"
#include "plenwick/document/DocumentRuntime.h"
#include "shared/foundation/Bytes_IStream.h"
#include "shared/foundation/PathFunctions.h"

namespace
{
// The bitmap as the stored form of a mask blob (JPEG bytes), or NULL for none.
sql::Value MaskBlob(jvxImage::IBitmap* bitmap)
{
    sql::Value value;
    if (!bitmap)
        return value;
    const ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>();
    if (SaveBitmapToBlobViaFile(bitmap, stream.Get()))
        value.SetBytes(stream->Bytes());
    return value;
}
} // namespace

std::map<QString, QString> CTheDocumentSQL::GetMaskKeys() const
{
    if (m_masks.keysStale)
    {
        m_masks.keys.clear();
        auto select = m_statements->Prepare("SELECT MaskKey,MaskID FROM Masks WHERE JobID=?", 1);
        select->SetParam(0, sql::Value(m_jobId));
        auto rows = select->Execute();
        while (rows->Next())
        {
            sql::Value key;
            sql::Value id;
            rows->Get(0, &key);
            rows->Get(1, &id);
            m_masks.keys.emplace(key.ToString(), id.ToString()); // a repeated key keeps its first id
        }
        m_masks.keysStale = false;
    }
    return m_masks.keys;
}

ObjectID CTheDocumentSQL::AddMask(const BitmapPtr& bitmap, const QString& code)
{
    const QString key = CalcBitmapKey(bitmap.Get());
    if (GetMaskKeys().count(key) != 0)
        return ObjectID(m_masks.keys.at(key)); // known content: nothing is written

    const BitmapPtr small = ConvertBitmapTo8Bit(bitmap.Get(), 0x20000, true);
    auto insert = m_statements->Prepare("INSERT INTO Masks (MaskKey,JobID,Image,Code) VALUES (?:4) ON "
                                        "DUPLICATE KEY UPDATE MaskID=LAST_INSERT_ID(MaskID)",
                                        4);
    insert->SetParam(0, sql::Value(key));
    insert->SetParam(1, sql::Value(m_jobId));
    insert->SetParam(2, MaskBlob(small.Get()));
    insert->SetParam(3, sql::Value(code));
    // On a key stored since the keys were read this is the existing row's id.
    const QString id = InsertedId(*insert->Execute()).Text();

    m_masks.keys[key] = id;
    m_masks.records[ObjectID(id)] = MaskRecord{small, code, key};

    if (m_hasAuxiliary)
    {
        if (std::unique_ptr<Auxiliary> store = GetAuxiliaryStore(true, false))
        {
            auto write = store->Prepare("REPLACE INTO Masks (ExtMaskID,Filename,Image) VALUES(?,?,?)");
            write->SetParam(0, sql::Value(id));
            write->SetParam(1, sql::Value(FileNameOf(code)));
            write->SetParam(2, MaskBlob(bitmap.Get()));
            write->Execute();
        }
    }
    return ObjectID(id);
}

MaskRecord CTheDocumentSQL::LoadMaskRecord(const ObjectID& mask, bool withoutImage) const
{
    const auto cached = m_masks.records.find(mask);
    if (cached != m_masks.records.end())
        return cached->second;

    auto select = Server().Prepare(withoutImage ? "SELECT NULL,Code,MaskKey FROM Masks WHERE MaskID=?"
                                                : "SELECT Image,Code,MaskKey FROM Masks WHERE MaskID=?",
                                   1);
    select->SetParam(0, sql::Value(mask.Text()));
    MaskRecord record;
    {
        auto row = select->Execute();
        if (row->Next())
        {
            sql::Value image;
            sql::Value code;
            sql::Value key;
            row->Get(0, &image);
            row->Get(1, &code);
            row->Get(2, &key);
            if (!withoutImage)
                record.bitmap = BitmapFromBlob(BlobBytes(image));
            record.code = code.ToString();
            record.key = key.ToString();
        }
    }
    if (!withoutImage)
        m_masks.records[mask] = record; // an unknown id is remembered as an empty record
    return record;
}

BitmapPtr CTheDocumentSQL::GetMaskBitmap(const ObjectID& mask, int turns, bool full)
{
    MaskImageCache& cache = full ? m_fullMaskImageCache : m_maskImageCache;
    if (cache.Contains(mask.Text(), turns))
        return cache.Get(mask.Text(), turns);

    const bool turn = turns >= 1 && turns <= 3;
    BitmapPtr bitmap;
    if (!full)
    {
        bitmap = LoadMaskRecord(mask, false).bitmap;
        if (bitmap && turn)
        {
            // The record's bitmap is never turned itself.
            BitmapPtr copy = jvxImage::CreateBitmap();
            if (!copy || FAILED(copy->CopyFrom(bitmap.Get())))
                _com_issue_error(E_OUTOFMEMORY);
            bitmap = copy;
        }
    }
    else if (m_hasAuxiliary)
    {
        if (std::unique_ptr<Auxiliary> store = GetAuxiliaryStore(false, false))
        {
            auto select = store->Prepare("SELECT Image FROM Masks WHERE ExtMaskID=?");
            select->SetParam(0, sql::Value(mask.Text()));
            auto row = select->Execute();
            if (row->Next())
            {
                sql::Value image;
                row->Get(0, &image);
                bitmap = BitmapFromBlob(BlobBytes(image));
            }
        }
    }
    if (bitmap && turn)
        ComCheck(bitmap->Rotate(static_cast<float>(turns) * 0.25f));
    cache.Put(mask.Text(), turns, bitmap); // a missing mask is answered from the cache too
    return bitmap;
}

void CTheDocumentSQL::DeleteMask(const ObjectID&)
{
    // Masks are shared by content: the rows stay.
}

QString CTheDocumentSQL::GetMaskCode(const ObjectID& mask) const
{
    return LoadMaskRecord(mask, true).code;
}

ObjectIDList CTheDocumentSQL::GetMasks() const
{
    auto select = m_statements->Prepare("SELECT MaskID FROM Masks WHERE JobID=? ORDER BY Code", 1);
    select->SetParam(0, sql::Value(m_jobId));
    ObjectIDList masks;
    auto rows = select->Execute();
    while (rows->Next())
    {
        sql::Value id;
        rows->Get(0, &id);
        masks.append(ObjectID(id.ToString()));
    }
    return masks;
}
