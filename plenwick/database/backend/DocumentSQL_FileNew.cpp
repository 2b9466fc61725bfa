// A new database job: its Jobs row with the defaults of its season and workspace, its
// auxiliary store, folder lists, colour spaces and default detail values, all or nothing.
#include "plenwick/database/backend/DocumentSQL.h"

#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/engine/Engine.h"
#include "plenwick/database/DatabaseJobPath.h"
#include "plenwick/database/SqlServer.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"
#include "plenwick/details/values/DetailValues.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/settings/Options.h"
#include "shared/design/Designs.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/PathFunctions.h"
#include "shared/foundation/UiServices.h"

#include <QFile>
#include <QFileInfo>

namespace
{
// Two different outcomes in NewFile share this code: a file already at the path that may not be
// replaced, and a store that could not be created. A caller that must tell them apart cannot do it
// by the code.
constexpr HRESULT kCannotCreateAuxiliary = static_cast<HRESULT>(0x8004020E);

// The property `name` (compared without regard to case); invalid when absent.
QVariant Property(const PropertyMap& properties, const char* name)
{
    // The walk goes over the entries because the map's own lookup compares keys exactly. When two
    // keys differ only in case, the first one the iteration meets wins.
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
    {
        if (it.key().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return {};
}

// A missing property gives 0, which IdValue later writes as NULL, while one that is present but
// not numeric throws. NewFile reads its numbers before the transaction begins, so such a throw
// leaves no row behind.
int32_t IntProperty(const PropertyMap& properties, const char* name)
{
    const QVariant value = Property(properties, name);
    if (!value.isValid())
        return 0;
    bool ok = false;
    const int32_t number = value.toInt(&ok);
    if (!ok)
        throw CMyException(DISP_E_TYPEMISMATCH,
                           QStringLiteral("The job property %1 is not a number").arg(name));
    return number;
}

// An id as the Jobs row keeps it: NULL for 0.
sql::Value IdValue(int32_t id)
{
    // Zero means "none" in the document's members, but the Jobs columns hold NULL for it. Writing
    // 0 would name a season, workspace, account or offer with that id.
    return id == 0 ? sql::Value() : sql::Value(static_cast<uint32_t>(id));
}
} // namespace

// False means nothing was started: the document was busy or the open job would not close. Anything
// that fails later, up to the commit, is thrown. After the commit the result is true even when the
// folder lists or default values could not be applied.
bool CTheDocumentSQL::NewFile(const QString& path, int, const PropertyMap& properties, bool withTemplates)
{
    // A null path answers true with nothing done, and a job that is open stays open. An empty path
    // that is not null passes this test and goes on to the parser.
    if (path.isNull())
        return true;
    if (IsBusy())
        return false;
    if (m_isOpen && !Close())
        return false; // the open job keeps work it could not write

    QString name;
    int32_t unusedId = 0;
    ParseDatabaseJobPath(path, name, unusedId);
    // A key or global id passed by the caller is kept; otherwise a fresh one is made. This lets a
    // caller that already has identifiers for the job carry them over.
    const QVariant fileKey = Property(properties, "FileKey");
    const QString key = fileKey.isValid() ? fileKey.toString() : RandomUserKey();
    const QVariant globalId = Property(properties, "GlobalID");
    const QByteArray gid = globalId.isValid() ? globalId.toString().toLatin1() : NewGID();
    const int32_t seasonId = IntProperty(properties, "Season");
    const int32_t workspaceId = IntProperty(properties, "Workspace");
    const int32_t accountId = IntProperty(properties, "Account");
    const int32_t subSampleId = IntProperty(properties, "SubSample");
    const int32_t offerId = IntProperty(properties, "Offer");
    const QString auxiliaryName = Property(properties, "AuxiliaryName").toString();
    const QString auxiliaryFolder = Property(properties, "AuxiliaryPath").toString();
    const QVariant active = Property(properties, "Active");
    // A job without the property starts active; only a value that converts to false makes it
    // inactive.
    const bool isActive = !active.isValid() || active.toBool();
    // Read once here, so that the row inserted below and m_primaryImageFirst after the commit hold
    // the same value even if the option changes in between.
    const bool primaryFirst = GetOptions().primaryIsFirst;

    ResetJobCaches();
    // RemoveFile deletes only while this is true. Clearing it now means that a creation that fails
    // cannot leave the document ready to delete a job by whatever id m_jobId holds.
    m_jobWasOpened = false;
    // The name has to be set before the auxiliary path is worked out below, because
    // ExpandPathTemplate takes the values of the job name tokens from m_jobName.
    m_jobName = name;
    m_seasonId = seasonId;
    m_workspaceId = workspaceId;
    m_accountId = accountId;
    m_offerId = offerId;

    // The auxiliary file of a new job: a bare name in the chosen folder. A file already there
    // that another job names is never replaced; any other is replaced only when the user says so.
    QString auxiliaryPath;
    if (!auxiliaryName.isEmpty())
    {
        // A separator or a dot name would move the file out of the chosen folder. The bare name is
        // also what the row stores and what FindFileInPaths later accepts, so the rules here and
        // there have to match.
        if (auxiliaryName.contains(u'/') || auxiliaryName.contains(u'\\') ||
            auxiliaryName == QLatin1String(".") || auxiliaryName == QLatin1String(".."))
            throw CMyException(E_INVALIDARG,
                               QStringLiteral("Cannot create auxiliary file: ") + auxiliaryName);
        // Only the text of the expansion is used, not its completeness flag, so a token without a
        // usable value just drops out. With the folder "D:/aux/@+", the job "Fall" and the name
        // "Team", the file is Team.auxiliary in D:/aux/Fall.
        auxiliaryPath = AddTrailingSeparator(ExpandPathTemplate(auxiliaryFolder).second) + auxiliaryName +
                        QStringLiteral(".auxiliary");
        if (QFileInfo::exists(auxiliaryPath))
        {
            // Rows hold the bare name without a folder, so a job counts as naming the file even if
            // its own copy lies in another folder.
            auto others = Server().Prepare("SELECT COUNT(*) FROM Jobs WHERE Auxiliary=?", 1);
            others->SetParam(0, sql::Value(auxiliaryName));
            const bool named = others->Execute()->GetScalar().ToInt() != 0;
            // The order matters: when another job names the file, the question is skipped and the
            // call throws at once. The user is asked only about a file that no row names.
            if (named ||
                GetUiServices().MessageBox(QStringLiteral("The auxiliary file %1 exists already.\n\nDo you "
                                                          "want to replace it?")
                                               .arg(auxiliaryPath),
                                           ApplicationName(), MB_YESNO | MB_ICONQUESTION) != IDYES)
                throw CMyException(kCannotCreateAuxiliary,
                                   QStringLiteral("Cannot create auxiliary file: ") + auxiliaryPath);
        }
    }

    // The row, its defaults and its store stand or fall together. The new job's id is bound
    // in every copy, so nothing depends on the connection's variables.
    sql::Server& server = Server();
    // Set only after CreateAuxiliaryStore has succeeded for a named file, so the cleanup below
    // removes a file this call made and leaves one that was there before a failure.
    bool madeFile = false;
    server.BeginTransaction();
    try
    {
        // The parameters below are numbered from 0 to 10 in the order of the column list. A new
        // column needs its place in the list, the count in the text, the count given to Prepare
        // and its own SetParam changed together.
        auto insert =
            m_statements->Prepare("INSERT INTO Jobs (JobKey,JobGID,Name,SeasonID,WorkspaceID,AccountID,"
                                  "OfferID,Auxiliary,IsPrePaid,IsPrimaryImageFirst,IsActive) VALUES(?:11)",
                                  11);
        insert->SetParam(0, sql::Value(key));
        insert->SetParam(1, sql::Value::FromText(gid));
        insert->SetParam(2, sql::Value(name));
        insert->SetParam(3, IdValue(seasonId));
        insert->SetParam(4, IdValue(workspaceId));
        insert->SetParam(5, IdValue(accountId));
        insert->SetParam(6, IdValue(offerId));
        insert->SetParam(7, sql::Value(auxiliaryName));
        // IsPrePaid is always 1 for a new job, and m_isPrePaid is set to true after the commit to
        // agree with it.
        insert->SetParam(8, sql::Value(static_cast<int16_t>(1)));
        insert->SetParam(9, sql::Value(static_cast<int16_t>(primaryFirst ? 1 : 0)));
        insert->SetParam(10, sql::Value(static_cast<int16_t>(isActive ? 1 : 0)));
        const int64_t newId = insert->Execute()->InsertId();
        // Without a real id the rows copied below would belong to no job. Throwing here, inside
        // the try, rolls the insert back.
        if (newId <= 0)
            throw CMyException(E_UNEXPECTED, QStringLiteral("The new job got no id"));
        // The copies below bind this member, so it is set before the commit. If the transaction
        // then fails, m_jobWasOpened is still false and RemoveFile does not act on the id.
        m_jobId = static_cast<int32_t>(newId);

        // Defaults are picked by season and workspace alone: the account is passed as 0, unlike in
        // LoadJobPaths, which filters by it too.
        const ScopeFilter filter = MakeScopeFilter(seasonId, workspaceId, 0, 0);
        for (const int type : {IndividualImageType, GroupImageType})
        {
            // The descending order puts rows with a season ahead of rows without one, and LIMIT 1
            // keeps the first. Given a row for season 5 and a general one, a job of season 5
            // copies the former. When no row matches, the SELECT is empty and the job gets no row
            // of this type.
            auto trims = m_statements->Prepare(
                "INSERT INTO ImageTrims (JobID,ImageType,IsOn,X,Y) SELECT ?,ImageType,IsOn,X,Y FROM "
                "ImageTrims WHERE (" +
                filter.text + ") AND ImageType=? ORDER BY SeasonID DESC,WorkspaceID DESC LIMIT 1");
            trims->SetParam(0, sql::Value(m_jobId));
            // Parameters follow the order of the question marks: the job id is 0, the filter's own
            // start at 1, and Bind returns the next free index for the image type. With a filter
            // of two parameters the type lands at 3. A fixed index would break as soon as the
            // filter's count changed.
            trims->SetParam(filter.Bind(*trims, 1), sql::Value(static_cast<int32_t>(type)));
            trims->Execute();
            auto guides = m_statements->Prepare(
                "INSERT INTO HeadGuides (JobID,ImageType,IsOn,X,Y,Top,Bottom,Center) SELECT "
                "?,ImageType,IsOn,X,Y,Top,"
                "Bottom,Center FROM HeadGuides WHERE (" +
                filter.text + ") AND ImageType=? ORDER BY SeasonID DESC,WorkspaceID DESC LIMIT 1");
            guides->SetParam(0, sql::Value(m_jobId));
            guides->SetParam(filter.Bind(*guides, 1), sql::Value(static_cast<int32_t>(type)));
            guides->Execute();
        }
        // All matching tags are copied, not just one. Where two of them clash on a unique key,
        // IGNORE keeps the one inserted first, and the order makes that the one with a season.
        auto tags = m_statements->Prepare(
            "INSERT IGNORE INTO AsTags (JobID,Type,Code,CodeMatching,CodeSorting,CodeFriendly) SELECT "
            "?,Type,Code,"
            "CodeMatching,CodeSorting,CodeFriendly FROM AsTags WHERE (" +
            filter.text + ") ORDER BY SeasonID DESC,WorkspaceID DESC");
        tags->SetParam(0, sql::Value(m_jobId));
        filter.Bind(*tags, 1);
        tags->Execute();

        // The store comes last before the commit, so a database error in the copies above cannot
        // leave a new file on disk. A job without an auxiliary name passes no path, and madeFile
        // stays false.
        if (auxiliaryName.isEmpty())
            CreateAuxiliaryStore(QString(), QString(), subSampleId);
        else
        {
            if (!CreateAuxiliaryStore(auxiliaryName, auxiliaryPath, subSampleId))
                throw CMyException(kCannotCreateAuxiliary,
                                   QStringLiteral("Cannot create auxiliary file: ") + auxiliaryPath);
            madeFile = true;
        }
        server.Commit();
    }
    catch (...)
    {
        // The earlier job was already closed at the start, so after this path no job is open. The
        // caches are reset again because the steps above may have filled them for a job that no
        // longer exists.
        server.Rollback();
        if (madeFile)
            QFile::remove(auxiliaryPath);
        ResetJobCaches();
        throw;
    }

    // The job exists from the commit on: it is open whatever of the rest fails, and a failure
    // there is logged rather than turning the made job into a reported failure.
    m_isPrePaid = true;
    m_primaryImageFirst = primaryFirst;
    m_creationStamp.Clear();
    m_lastSaveStamp.Clear();
    m_isOpen = true;
    m_isReadOnly = false;
    m_jobWasOpened = true;
    // Kept to compare at the end, so the template folder event goes out only when the steps below
    // really changed the folder.
    const QString templateFolder = m_templateFolder;
    try
    {
        // The folder lists are loaded before the designs are told to use the job's folders,
        // because LoadJobPaths is what fills them. If it throws, the designs, the colour space and
        // the default values are skipped as well.
        LoadJobPaths(withTemplates);
        if (withTemplates)
        {
            if (CDesigns* designs = GetDesigns())
                designs->UseJobFolders();
        }
        ApplyDefaultColorSpace(true);
        ApplyDefaultDetailValues();
    }
    catch (...)
    {
        LogSwallowedException(DatabaseBackEndLog(), "the new job's folder lists or default values");
    }

    // The events come after the open flag and the folder lists are set, so a listener that asks
    // the document at once sees the new job.
    FireEvent(FileNewEvent());
    FireEvent(QueuesSelectedEvent(m_selectedQueue));
    if (m_templateFolder != templateFolder)
        FireEvent(TemplateFolderEvent(m_templateFolder));
    return true;
}

// Runs once for a new job, after the commit, when m_jobId names a row that exists. Each value is
// stored on its own: if one throws, NewFile logs it, those already stored remain and the later
// fields get no default.
void CTheDocumentSQL::ApplyDefaultDetailValues()
{
    const DetailsFields& fields = GetDetailsSetup().fileFields;
    for (int i = 0; i < fields.GetCount(); ++i)
    {
        const DetailsField& field = fields.GetAt(i);
        if (field.valueText.isEmpty())
            continue;
        // For a graphic field the default text names a file. A file that is not found or does not
        // load leaves the field without a value, while a bitmap object that cannot be created
        // throws and ends the loop.
        if (field.type == DetailFieldGraphic)
        {
            const QString file = FindGraphicFileWithExtensions(field.valueText);
            if (file.isEmpty())
                continue;
            BitmapPtr bitmap;
            ComCheck(CoCreateInstance(jvxImage::CLSID_Bitmap, nullptr, CLSCTX_INPROC_SERVER,
                                      jvxImage::IBitmap::iid, bitmap.ReleaseAndGetVoidAddress()));
            if (!bitmap)
                _com_issue_error(E_POINTER);
            bitmap->Init(0);
            bitmap->SetStreamOptions(1, 0);
            // The converted path needs a variable of its own, because utf16() points into its
            // buffer and LoadFile reads from there.
            const QString systemPath = ToSystemPath(file);
            // Comparing with S_OK rather than using SUCCEEDED also skips the field on S_FALSE, a
            // success code that is not S_OK.
            if (bitmap->LoadFile(reinterpret_cast<const OLECHAR*>(systemPath.utf16()), 0) != S_OK)
                continue;
            // The picture is added to the document first, and the detail then holds the key that
            // AddGraphic returns, not the file name.
            const QString graphicKey =
                AddGraphic(GraphicValue::kBitmap, bitmap, nullptr, -1, BitmapPtr(), field.valueText);
            Variant value(graphicKey.toStdU16String());
            SetFileDetail(field.key, value);
            continue;
        }
        Variant text(field.valueText.toStdU16String());
        VARIANT converted;
        VariantInit(&converted);
        ConvertToFieldType(text, field.type, converted);
        Variant value;
        // Attach hands the converted VARIANT over to `value`, so `converted` is not cleared here;
        // clearing both would free the same content twice.
        value.Attach(converted);
        SetFileDetail(field.key, value);
    }
}
