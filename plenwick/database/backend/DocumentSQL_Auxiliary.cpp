// The job's auxiliary blob store: handing out a store for an operation, opening the store of a
// job, making the store of a new job, and the image-size lists copied into it.
#include "plenwick/database/MySql.h"
#include "plenwick/database/Sqlite.h"
#include "plenwick/database/backend/Auxiliary.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/PathFunctions.h"

#include <QFile>
#include <QFileInfo>

namespace
{
// An auxiliary name is one file name: no folder part, no "." or "..", no control character.
bool IsPlainAuxiliaryName(const QString& name)
{
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20)
            return false;
    return true;
}

// The server's answers when the auxiliary schema is missing or the account may not use it: no
// such database, table or column access, database access, no such table.
bool IsAuxiliarySchemaMissingOrDenied(int32_t error)
{
    return error == 1049 || error == 1142 || error == 1143 || error == 1044 || error == 1146;
}

// Says which schema is missing or closed to the account and what makes it usable; the server's
// own words follow, the statement stays in the details.
[[noreturn]] void ThrowAuxiliarySchemaError(const sql::DatabaseError& e)
{
    const QString schema = AuxiliaryMysqlSchemaName();
    throw CMyException(
        E_FAIL,
        QStringLiteral("The job database's auxiliary schema \"%1\" is missing on the server, or this account "
                       "may not read and write it.\n\nCreate it from plenwick/database/schema/"
                       "AuxiliaryDatabase.sql and grant the account SELECT, INSERT, UPDATE and DELETE on "
                       "%1.*, as the README's database set-up shows.\n\n%2")
            .arg(schema, e.Headline()));
}

// The size list of one type as the store holds it.
std::vector<AuxiliaryImageSize> ReadImageSizes(CTheDocumentSQL::Auxiliary& store, int imageType,
                                               int32_t jobId)
{
    auto select = store.Prepare(
        store.IsLocal()
            ? QByteArray("SELECT Size,Quality FROM ImageSizes WHERE Type=?             ORDER By Size")
            : QByteArray("SELECT Size,Quality FROM ImageSizes WHERE Type=? AND JobID=? ORDER By Size"));
    select->SetParam(0, sql::Value(static_cast<int16_t>(imageType)));
    if (!store.IsLocal())
        select->SetParam(1, sql::Value(jobId));
    std::vector<AuxiliaryImageSize> sizes;
    auto rows = select->Execute();
    while (rows->Next())
    {
        sql::Value size;
        sql::Value quality;
        rows->Get(0, &size);
        rows->Get(1, &quality);
        sizes.push_back({size.ToInt(), quality.ToInt()});
    }
    return sizes;
}
} // namespace

std::unique_ptr<CTheDocumentSQL::Auxiliary> CTheDocumentSQL::GetAuxiliaryStore(bool writable,
                                                                               bool create) const
{
    if (!m_hasAuxiliary)
        return nullptr;
    if (m_auxiliaryName.isEmpty())
        return std::make_unique<MysqlAuxiliary>(Server(), AuxiliaryMysqlSchemaName(), m_statements.get());
    // The kept connection serves readers in any case and writers once it was opened for writing.
    if (m_auxiliary.keepConnection && m_auxiliary.connection && (m_auxiliary.writable || !writable))
        return std::make_unique<SqliteAuxiliary>(m_auxiliary.connection);
    std::unique_ptr<SqliteAuxiliary> store = OpenSqliteAuxiliary(m_auxiliaryPath, writable, create);
    if (store && m_auxiliary.keepConnection)
    {
        m_auxiliary.connection = store->SqliteConnection();
        m_auxiliary.writable = writable;
    }
    return store;
}

bool CTheDocumentSQL::OpenAuxiliaryStore(const QString& name, const QString& path)
{
    std::unique_ptr<Auxiliary> store;
    if (name.isEmpty())
        store = std::make_unique<MysqlAuxiliary>(Server(), AuxiliaryMysqlSchemaName());
    else
    {
        // Whoever held the job's file before lets it go first.
        m_auxiliary.Reset();
        store = OpenSqliteAuxiliary(path, false, false);
    }
    if (!store)
        return false;

    AuxiliaryImageSizes sizes;
    try
    {
        for (const int type : {-2, -1})
            sizes[type] = ReadImageSizes(*store, type, m_jobId);
    }
    catch (const sql::Sqlite::Error&)
    {
        LogSwallowedException(DatabaseBackEndLog(), "the auxiliary store's image sizes were not read");
        // A file without the store's tables is a damaged store, which the loader asks about.
        return false;
    }
    catch (const sql::MySql::Error& e)
    {
        if (!IsAuxiliarySchemaMissingOrDenied(e.ErrorNumber()))
            throw;
        ThrowAuxiliarySchemaError(e);
    }

    m_auxiliaryName = name;
    m_auxiliaryPath = name.isEmpty() ? QString() : path;
    m_hasAuxiliary = true;
    m_auxiliary.imageSizes = std::move(sizes);
    AdoptStoredPreviewSizes();
    if (store->IsLocal() && m_auxiliary.keepConnection)
    {
        m_auxiliary.connection = static_cast<SqliteAuxiliary&>(*store).SqliteConnection();
        m_auxiliary.writable = false;
    }
    return true;
}

bool CTheDocumentSQL::CreateAuxiliaryStore(const QString& name, const QString& path, int32_t subSampleId)
{
    std::unique_ptr<Auxiliary> store;
    bool madeFile = false;
    if (name.isEmpty())
        store = std::make_unique<MysqlAuxiliary>(Server(), AuxiliaryMysqlSchemaName());
    else
    {
        if (!IsPlainAuxiliaryName(name) || path.isEmpty() || !CreateDirectoryPath(FolderOf(path)))
            return false;
        // A store file is always made new; a file that cannot be removed is not taken over.
        if (m_auxiliaryPath == path)
            m_auxiliary.Reset();
        QFile::remove(path);
        if (QFileInfo::exists(path))
            return false;
        store = OpenSqliteAuxiliary(path, true, true);
        madeFile = store != nullptr;
    }
    if (!store)
        return false;

    const AuxiliaryImageSizes previous = m_auxiliary.imageSizes;
    try
    {
        // Individual images take the chosen set, group images the default set of their type.
        CopyImageSizes(*store, -2, subSampleId);
        CopyImageSizes(*store, -1, 0);
    }
    catch (...)
    {
        m_auxiliary.imageSizes = previous;
        if (madeFile)
        {
            store.reset();
            QFile::remove(path);
        }
        try
        {
            throw;
        }
        catch (const sql::MySql::Error& e)
        {
            if (!store || store->IsLocal() || !IsAuxiliarySchemaMissingOrDenied(e.ErrorNumber()))
                throw;
            ThrowAuxiliarySchemaError(e);
        }
    }

    m_auxiliaryName = name;
    m_auxiliaryPath = name.isEmpty() ? QString() : path;
    m_hasAuxiliary = true;
    AdoptStoredPreviewSizes();
    m_auxiliary.connection.reset();
    m_auxiliary.writable = false;
    if (store->IsLocal() && m_auxiliary.keepConnection)
    {
        m_auxiliary.connection = static_cast<SqliteAuxiliary&>(*store).SqliteConnection();
        m_auxiliary.writable = true;
    }
    return true;
}

void CTheDocumentSQL::CopyImageSizes(Auxiliary& store, int imageType, int32_t subSampleId)
{
    std::vector<AuxiliaryImageSize>& list = m_auxiliary.imageSizes[imageType];
    list.clear();
    const bool local = store.IsLocal();
    const sql::Value type(static_cast<int16_t>(imageType));

    auto remove = store.Prepare(local ? QByteArray("DELETE FROM ImageSizes WHERE Type=?")
                                      : QByteArray("DELETE FROM ImageSizes WHERE Type=? AND JobID=?"));
    remove->SetParam(0, type);
    if (!local)
        remove->SetParam(1, sql::Value(m_jobId));
    remove->Execute();

    // The sizes are read in full before the store is written, as both may share a connection.
    std::unique_ptr<sql::PreparedStmt> select;
    if (subSampleId != 0)
    {
        select =
            Server().Prepare("SELECT Size,Quality FROM SubSampleSizes WHERE SubSampleID=? ORDER BY Size", 1);
        select->SetParam(0, sql::Value(static_cast<uint32_t>(subSampleId)));
    }
    else
    {
        select =
            Server().Prepare("SELECT Size,Quality FROM SubSampleSizes WHERE SubSampleID=(SELECT SubSampleID "
                             "FROM SubSamples WHERE Type=? ORDER BY IsDefault DESC,SubSampleID LIMIT 1) "
                             "ORDER BY Size",
                             1);
        select->SetParam(0, type);
    }
    std::vector<AuxiliaryImageSize> sizes;
    {
        auto rows = select->Execute();
        while (rows->Next())
        {
            sql::Value size;
            sql::Value quality;
            rows->Get(0, &size);
            rows->Get(1, &quality);
            sizes.push_back({size.ToInt(), quality.ToInt()});
        }
    }
    // Without a set of the database's own the store still keeps sharp previews.
    if (sizes.empty())
        sizes = DefaultPreviewSizes(imageType);

    auto insert = store.Prepare(
        local ? QByteArray("INSERT INTO ImageSizes (      Type,Size,Quality) VALUES (  ?,?,?)")
              : QByteArray("INSERT INTO ImageSizes (JobID,Type,Size,Quality) VALUES (?,?,?,?)"));
    for (const AuxiliaryImageSize& step : sizes)
    {
        int parameter = 0;
        if (!local)
            insert->SetParam(parameter++, sql::Value(m_jobId));
        insert->SetParam(parameter++, type);
        insert->SetParam(parameter++, sql::Value(step.size));
        insert->SetParam(parameter, sql::Value(step.quality));
        insert->Execute();
        list.push_back(step);
    }
}

const std::vector<AuxiliaryImageSize>& CTheDocumentSQL::GetImageSizes(int imageType) const
{
    static const std::vector<AuxiliaryImageSize> kNone;
    const auto found = m_auxiliary.imageSizes.find(imageType);
    return found == m_auxiliary.imageSizes.end() ? kNone : found->second;
}

void CTheDocumentSQL::AdoptStoredPreviewSizes()
{
    Options& options = GetOptions();
    for (const int type : {-2, -1})
    {
        const std::vector<AuxiliaryImageSize>& sizes = GetImageSizes(type);
        if (sizes.empty() || options.HasImageSizeBudget(type))
            continue;
        options.SetImageSizeBudget(type, sizes.back().size);
        m_imageCache.Clear();
    }
}

void CTheDocumentSQL::SetKeepAuxiliaryConnection(bool keep)
{
    m_auxiliary.keepConnection = keep;
    if (!keep)
    {
        m_auxiliary.connection.reset();
        m_auxiliary.writable = false;
    }
}
