// The job's backgrounds: stored once per picture under its content key, with a reduced copy
// for display in the job database and the full picture in the auxiliary store, or read again
// from the picture's file.
#include "plenwick/database/backend/DocumentSQL.h"

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "plenwick/database/SqlServer.h"
#include "plenwick/database/backend/ContentKeys.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"
#include "plenwick/database/backend/PictureBlobs.h"
#include "plenwick/database/backend/StoredPictures.h"
#include "plenwick/document/DocumentPaths.h"
#include "plenwick/document/DocumentRuntime.h"
#include "plenwick/document/LinkedFileSearch.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/PathFunctions.h"

namespace
{
// Stores each background picture of a job once under its content key and reads it back in two
// sizes. Adding looks the key up first and, for a new one, writes a reduced display copy to the
// job database and the full picture to the auxiliary store within one transaction. For display,
// the reduced copy is decoded and kept in a screen cache; the full picture comes from the
// auxiliary store or, failing that, from the picture's file, and has a cache of its own. Keys and
// entries are also cached for the session, and AddBackground updates those caches after its
// commit.
constexpr const char* kSource = "DocumentBackgroundsSQL";
// The display copy: at most 512 KiB of 24-bit pixels.
constexpr uint64_t kDisplayBudget = 524288;
// The display copy is a JPEG file.
constexpr int kDisplayQuality = 10;

// A content key as text; an empty key stays an empty text (the column holds no NULL).
sql::Value KeyValue(const QString& key)
{
    return sql::Value::KeepEmpty(key);
}

// A NULL column becomes an empty ObjectID, which is how FindBackgroundByKey reports that it has no
// id to give.
ObjectID TextId(const sql::Value& value)
{
    return value.IsNull() ? ObjectID() : ObjectID(value.ToString());
}

// Loads a picture file into `bitmap`; false when it is not a readable picture.
bool LoadPictureFile(jvxImage::IBitmap* bitmap, const QString& path)
{
    // `native` has to stay a named variable: utf16() points into its buffer, which must live until
    // LoadFile returns.
    const QString native = ToSystemPath(path);
    return bitmap->LoadFile(reinterpret_cast<const OLECHAR*>(native.utf16()), 0) == S_OK;
}
} // namespace

// Reads the table once and then answers from memory until the keys are marked stale. The result is
// a copy, so callers can hold or change it without affecting the cache.
BackgroundKeyMap CTheDocumentSQL::GetBackgroundKeyMap() const
{
    if (m_backgroundCaches.keysStale)
    {
        m_backgroundCaches.keys.clear();
        auto select =
            m_statements->Prepare("SELECT BackgroundKey,BackgroundID FROM Backgrounds WHERE JobID=?", 1);
        select->SetParam(0, sql::Value(m_jobId));
        auto rows = select->Execute();
        sql::Value key, id;
        while (rows->Next())
        {
            rows->Get(0, &key);
            rows->Get(1, &id);
            m_backgroundCaches.keys.emplace(key.ToString(), TextId(id)); // a repeated key keeps its first id
        }
        // Cleared after the last row has been read. If the query throws halfway, the flag stays
        // set and the next call empties the partial map and starts again.
        m_backgroundCaches.keysStale = false;
    }
    return m_backgroundCaches.keys;
}

// A cached entry answers both kinds of request, so a caller that passes `withoutPicture` may still
// receive a bitmap. An id without a row gives an empty entry rather than an error.
BackgroundEntry CTheDocumentSQL::GetBackgroundEntry(const ObjectID& id, bool withoutPicture) const
{
    const auto cached = m_backgroundCaches.entries.find(id);
    if (cached != m_backgroundCaches.entries.end())
        return cached->second;
    BackgroundEntry entry;
    // Selecting NULL in place of Image keeps Code and BackgroundKey at columns 1 and 2 for both
    // statements, while the blob is not transferred.
    auto select = Server().Prepare(
        withoutPicture ? "SELECT NULL,Code,BackgroundKey FROM Backgrounds WHERE BackgroundID=?"
                       : "SELECT Image,Code,BackgroundKey FROM Backgrounds WHERE BackgroundID=?",
        1);
    select->SetParam(0, sql::Value(id.Text()));
    auto rows = select->Execute();
    if (rows->Next())
    {
        sql::Value image, code, key;
        rows->Get(0, &image);
        rows->Get(1, &code);
        rows->Get(2, &key);
        entry.code = code.ToString();
        entry.key = key.ToString();
        if (!withoutPicture)
            entry.bitmap = DecodeStoredBitmap(BlobBytes(image));
    }
    // An entry read without its picture is not cached. Otherwise a later request for the picture
    // would find it and get an entry with no bitmap.
    if (withoutPicture)
        return entry;
    m_backgroundCaches.entries[id] = entry;
    return entry;
}

// Takes picture bytes that are already encoded. When the key is already there,
// LAST_INSERT_ID(BackgroundID) makes the server report the existing row's id; that row keeps its
// picture, code and source, and the caller gets its id as if it had been inserted.
ObjectID CTheDocumentSQL::AddBackgroundData(const QString& key, const QString& code, const QString& source,
                                            const QByteArray& data)
{
    auto insert =
        m_statements->Prepare("INSERT INTO Backgrounds (BackgroundKey,JobID,Image,Code,Source) VALUES "
                              "(?:5) ON DUPLICATE KEY UPDATE BackgroundID=LAST_INSERT_ID(BackgroundID)",
                              5);
    insert->SetParam(0, KeyValue(key));
    insert->SetParam(1, sql::Value(m_jobId));
    insert->SetParam(2, BlobValue(data));
    insert->SetParam(3, sql::Value(code));
    insert->SetParam(4, sql::Value(source));
    return InsertedId(*insert->Execute());
}

// Returns the id of the background with this content, adding it if needed. A key the session
// already knows returns at once: nothing is written and `code` is ignored. Without a given key,
// one is calculated from the picture.
ObjectID CTheDocumentSQL::AddBackground(const BitmapPtr& bitmap, const QString& code, const QString& givenKey)
{
    const BitmapPtr keep = bitmap; // held for the whole call
    const QString key = givenKey.isEmpty() ? CalcBitmapKey(keep.Get()) : givenKey;
    {
        const BackgroundKeyMap keys = GetBackgroundKeyMap();
        const auto known = keys.find(key);
        if (known != keys.end())
            return known->second;
    }
    // A 640 by 480 picture takes 640 * 480 * 3 = 921600 bytes as 24-bit pixels, over the budget of
    // 524288, so its display copy has to shrink; one of 400 by 400 takes 480000 and fits.
    // Converting and encoding come before BeginTransaction, so the transaction is not held open
    // for them.
    const BitmapPtr copy = ConvertBitmapToRgb24(keep.Get(), kDisplayBudget, true);
    const QByteArray stored = EncodeStoredPicture(copy.Get(), kDisplayQuality);
    // The row is committed only once the full picture is in the auxiliary store, so no failure
    // and no killed program leaves a background whose full picture is nowhere.
    sql::Server& server = Server();
    bool newRow = false;
    ObjectID id;
    server.BeginTransaction();
    try
    {
        // Another session may have added the same key since the key map was read. The duplicate
        // clause then gives that row's id instead of failing.
        auto insert =
            m_statements->Prepare("INSERT INTO Backgrounds (BackgroundKey,JobID,Image,Code) VALUES (?:4) "
                                  "ON DUPLICATE KEY UPDATE BackgroundID=LAST_INSERT_ID(BackgroundID)",
                                  4);
        insert->SetParam(0, KeyValue(key));
        insert->SetParam(1, sql::Value(m_jobId));
        insert->SetParam(2, BlobValue(stored));
        insert->SetParam(3, sql::Value(code));
        const auto result = insert->Execute();
        // With its default flags, MySQL counts 1 affected row for an insert and 0 or 2 when the
        // duplicate clause applied, so 1 identifies a row made by this call.
        newRow = result->AffectedRows() == 1;
        id = InsertedId(*result);
        if (m_hasAuxiliary)
            StoreBackgroundInAuxiliary(id, code, keep.Get());
        server.Commit();
    }
    catch (...)
    {
        // The caches have not been touched yet, so after a rollback no later call can be given the
        // id of a row that does not exist.
        RollBackAfterFailure(server);
        throw;
    }

    // GetBackgroundKeyMap has filled the map earlier in this call, so the new key joins a complete
    // map.
    m_backgroundCaches.keys.emplace(key, id);
    // A row that was there keeps its code and picture: the session reads them rather than
    // answering with what it was given.
    if (newRow)
        m_backgroundCaches.entries[id] = BackgroundEntry{copy, code, key};
    else
    {
        m_backgroundCaches.entries.erase(id);
        // The screen cache is filled from the entry cache, so both must forget the id for the
        // stored picture to be read.
        m_backgroundScreen.Remove(id.Text());
    }
    return id;
}

// Gives the display copy, or null when there is none to show; read errors are logged and not
// passed on. `kind` is checked after the picture has been found, so an unsupported value throws
// for a readable background and gives null for an unreadable one.
BitmapPtr CTheDocumentSQL::GetBackgroundBitmap(const ObjectID& id, int kind)
{
    const QString cacheKey = id.Text();
    if (!m_backgroundScreen.Contains(cacheKey))
    {
        // A background that cannot be read is simply not shown.
        try
        {
            const BackgroundEntry entry = GetBackgroundEntry(id, false);
            m_backgroundScreen.Put(cacheKey, entry.bitmap.Get(), ColorCorrect(), ChromaKey(), 0);
        }
        catch (...)
        {
            LogSwallowedException(DatabaseBackEndLog(), "a background picture was not read");
        }
    }
    // Asked a second time because the read above may have thrown, leaving nothing in the cache.
    if (!m_backgroundScreen.Contains(cacheKey))
        return nullptr;
    switch (kind)
    {
    case 0:
        return m_backgroundScreen.GetOriginal(cacheKey);
    case 2:
    case 4:
        return m_backgroundScreen.GetImage(cacheKey, false);
    default:
        throw CMyException(E_UNEXPECTED, "E_UNEXPECTED", kSource, __LINE__);
    }
}

// Gives the full picture. Unlike GetBackgroundBitmap, it lets read errors reach the caller.
BitmapPtr CTheDocumentSQL::LoadBackgroundBitmap(const ObjectID& id)
{
    const QString cacheKey = id.Text();
    if (!m_backgroundFull.Contains(cacheKey))
    {
        // The auxiliary store gives null when it has no picture to offer. The file lookup returns
        // a picture or throws, so `picture` is set by the time its stream options are.
        BitmapPtr picture = LoadBackgroundFromAuxiliary(id);
        if (!picture)
            picture = LoadBackgroundFromFile(id);
        picture->SetStreamOptions(0, 0);
        m_backgroundFull.Put(cacheKey, picture.Get(), ColorCorrect(), ChromaKey(), 0);
    }
    if (!m_backgroundFull.Contains(cacheKey))
        return nullptr;
    return m_backgroundFull.GetImage(cacheKey, false);
}

// Tries the recorded path first and then the job's background folders by file name. The two error
// codes tell a caller whether no file was found or one was found in a folder but could not be
// loaded.
BitmapPtr CTheDocumentSQL::LoadBackgroundFromFile(const ObjectID& id) const
{
    auto select = Server().Prepare("SELECT  Code,Source FROM Backgrounds WHERE BackgroundID=?", 1);
    select->SetParam(0, sql::Value(id.Text()));
    auto rows = select->Execute();
    if (!rows->Next())
        throw CMyException(E_CANNOT_FIND_IMAGE_FILE, "E_CANNOT_FIND_IMAGE_FILE", kSource, __LINE__);
    sql::Value codeColumn, sourceColumn;
    rows->Get(0, &codeColumn);
    rows->Get(1, &sourceColumn);
    const QString code = codeColumn.ToString();
    const QString source = sourceColumn.ToString();

    BitmapPtr bitmap;
    ComCheck(CoCreateInstance(jvxImage::CLSID_Bitmap, nullptr, CLSCTX_INPROC_SERVER, jvxImage::IBitmap::iid,
                              bitmap.ReleaseAndGetVoidAddress()));
    if (!bitmap)
        _com_issue_error(E_POINTER);
    bitmap->Init(0);
    // A Windows path cannot be opened here and goes straight to the folder search. A file at the
    // recorded path that is missing or unreadable also falls through to it rather than failing.
    if (IsAbsolutePath(source) && !IsWindowsOnlyPath(source))
    {
        const QString found = FindExistingFileIgnoringCase(source);
        if (!found.isEmpty() && LoadPictureFile(bitmap.Get(), found))
            return bitmap;
    }
    // The code stands in as the file name when no source was recorded, as with rows from
    // AddBackground, whose insert sets no Source.
    const QString name = FileNameOf(source.isEmpty() ? code : source);
    if (!name.isEmpty())
    {
        for (const QString& folder : m_backgroundPaths)
        {
            const QString found = FindExistingFileIgnoringCase(CombinePath(folder, name));
            if (found.isEmpty())
                continue;
            if (LoadPictureFile(bitmap.Get(), found))
                return bitmap;
            // The first folder that has the file decides. If that file cannot be loaded, the
            // search ends with an error and later folders are not tried.
            throw CMyException(E_CANNOT_OPEN_IMAGE_FILE, "E_CANNOT_OPEN_IMAGE_FILE", kSource, __LINE__);
        }
    }
    throw CMyException(E_CANNOT_FIND_IMAGE_FILE, "E_CANNOT_FIND_IMAGE_FILE", kSource, __LINE__);
}

// Neither the row nor the caches change, so GetBackgrounds still lists the id afterwards.
void CTheDocumentSQL::DeleteBackground(const ObjectID&)
{
    // Images of this and other sessions may still name the background: its row stays.
}

QString CTheDocumentSQL::GetBackgroundCode(const ObjectID& id) const
{
    // Leaves the blob out of the query. Such a read is not cached, so each call queries the server
    // unless the full entry is already in memory.
    return GetBackgroundEntry(id, true).code;
}

QString CTheDocumentSQL::GetBackgroundKey(const ObjectID& id) const
{
    return GetBackgroundEntry(id, true).key;
}

// Reads the table on every call, so backgrounds committed by other sessions can appear. Rows with
// the same code come in no fixed order.
ObjectIDList CTheDocumentSQL::GetBackgrounds() const
{
    auto select =
        m_statements->Prepare("SELECT BackgroundID FROM Backgrounds WHERE JobID=? ORDER BY Code", 1);
    select->SetParam(0, sql::Value(m_jobId));
    auto rows = select->Execute();
    ObjectIDList ids;
    sql::Value id;
    while (rows->Next())
    {
        rows->Get(0, &id);
        ids.append(TextId(id));
    }
    return ids;
}

// Asks the server instead of the session's key map, so it can find a background that the map does
// not hold yet.
ObjectID CTheDocumentSQL::FindBackgroundByKey(const QString& key) const
{
    auto select =
        m_statements->Prepare("SELECT BackgroundID FROM Backgrounds WHERE JobID=? AND BackgroundKey=?", 2);
    select->SetParam(0, sql::Value(m_jobId));
    select->SetParam(1, KeyValue(key));
    return TextId(select->Execute()->GetScalar());
}

// Same content as GetBackgroundKeyMap but read from the table each time, neither using nor
// refreshing the cached map.
BackgroundKeyMap CTheDocumentSQL::GetBackgroundKeys() const
{
    auto select =
        m_statements->Prepare("SELECT BackgroundKey,BackgroundID FROM Backgrounds WHERE JobID=?", 1);
    select->SetParam(0, sql::Value(m_jobId));
    auto rows = select->Execute();
    BackgroundKeyMap keys;
    sql::Value key, id;
    while (rows->Next())
    {
        rows->Get(0, &key);
        rows->Get(1, &id);
        // emplace leaves an existing key alone, so a repeated key keeps the id read first, as in
        // the cached map.
        keys.emplace(key.ToString(), TextId(id));
    }
    return keys;
}
