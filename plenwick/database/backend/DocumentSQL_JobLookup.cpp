// The job's key and global id, the job chooser, switching to another job and the lookups of
// images and subjects across all jobs of the database.
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/database/DatabaseJobPath.h"
#include "plenwick/database/MySql.h"
#include "plenwick/database/SqlServer.h"
#include "plenwick/database/backend/SqlJobUi.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/settings/Options.h"

namespace
{
// Open flags of a job switch: with the template folders, without the default colour space.
constexpr int kSwitchFlags = 9;

// Runs a statement that selects a JobID by one object id. An empty id gives 0 without a query, and
// SwitchToJob refuses job 0, so a lookup with no id ends there.
int32_t JobOf(StatementCache& statements, const char* sql, const ObjectID& id)
{
    if (id.IsEmpty())
        return 0;
    auto statement = statements.Prepare(sql, 1);
    statement->SetParam(0, sql::Value(id.Text()));
    return statement->Execute()->GetScalar().ToInt();
}
} // namespace

QByteArray CTheDocumentSQL::GetFileGID() const
{
    auto statement = m_statements->Prepare("SELECT JobGID FROM Jobs WHERE JobID=?", 1);
    statement->SetParam(0, sql::Value(m_jobId));
    // The stored text goes through ObjectID first, so the result has the form GidToText produces
    // rather than the column's own spelling.
    return GidToText(ObjectID(statement->Execute()->GetScalar().ToString()));
}

QString CTheDocumentSQL::GetFileKey() const
{
    auto statement = m_statements->Prepare("SELECT JobKey FROM Jobs WHERE JobID=?", 1);
    statement->SetParam(0, sql::Value(m_jobId));
    return statement->Execute()->GetScalar().ToString();
}

// Reads the stored key just as GetFileKey does; nothing is created or written here.
QString CTheDocumentSQL::GetOrMakeFileKey()
{
    return GetFileKey();
}

QString CTheDocumentSQL::RenewFileKey()
{
    // The new key is made by the database function inside the UPDATE, so this side doesn't know it
    // until GetFileKey reads it back.
    auto statement = m_statements->Prepare("UPDATE Jobs SET JobKey=RandomUserKey() WHERE JobID=?", 1);
    statement->SetParam(0, sql::Value(m_jobId));
    statement->Execute();
    return GetFileKey();
}

void CTheDocumentSQL::ClearStoredPaths()
{
    auto statement = m_statements->Prepare("UPDATE Images SET Path=NULL WHERE JobID=?", 1);
    statement->SetParam(0, sql::Value(m_jobId));
    statement->Execute();
}

// On entry path holds the name to propose, on success the path of the chosen job; when false is
// returned it is unchanged. The properties serve both ways too: "NoOffer" is read from them, and
// for a new job the choices are written back.
bool ChooseSqlJob(QWidget* parent, const QString& title, bool newJob, QString& path, PropertyMap* properties)
{
    SqlJobUi& ui = GetSqlJobUi();
    if (!ui.EnsureConnection())
        return false;
    SqlJobChoiceRequest request;
    request.parent = parent;
    request.title = title;
    request.newJob = newJob;
    request.initialName = path;
    if (properties)
    {
        // The keys are compared without regard to case, which a direct lookup in the map would not
        // do, so all entries are walked.
        for (auto it = properties->cbegin(); it != properties->cend(); ++it)
        {
            if (it.key().compare(QLatin1String("NoOffer"), Qt::CaseInsensitive) == 0)
                request.noOffer = it.value().toBool();
        }
    }
    const std::shared_ptr<sql::MySql> connection = GlobalMySqlConnection();
    SqlJobChoice answer;
    if (!connection || !ui.ChooseJob(*connection, request, answer))
        return false;
    // A new job has no id yet: a name that ends in ":" and digits still gets its ":0", so that
    // the digits stay part of the name.
    path = MakeDatabaseJobPath(answer.jobName, newJob ? 0 : answer.jobId);
    if (!newJob)
        return true;
    if (!properties)
        return true;
    const std::pair<const char*, int32_t> ids[] = {{"Season", answer.seasonId},
                                                   {"Workspace", answer.workspaceId},
                                                   {"Account", answer.accountId},
                                                   {"SubSample", answer.subSampleId},
                                                   {"Offer", answer.offerId}};
    // An id of 0 means nothing was chosen and is left out, so an entry the caller already had
    // under that key stays. With seasonId 12 and offerId 0, "Season" becomes 12 and "Offer" is not
    // touched.
    for (const auto& [key, value] : ids)
    {
        if (value != 0)
            properties->insert(QString::fromLatin1(key), value);
    }
    properties->insert(QStringLiteral("AuxiliaryName"), answer.auxiliaryName);
    properties->insert(QStringLiteral("AuxiliaryPath"), answer.auxiliaryPath);
    return true;
}

int32_t CTheDocumentSQL::JobOfImage(const ObjectID& imageId) const
{
    return JobOf(*m_statements, "SELECT JobID FROM Images WHERE ImageID=?", imageId);
}

int32_t CTheDocumentSQL::JobOfSubject(const ObjectID& subjectId) const
{
    return JobOf(*m_statements, "SELECT JobID FROM Subjects WHERE SubjectID=?", subjectId);
}

// Makes jobId the open job and returns true at once when it already is. The order matters: the old
// job is closed first, then the per-job caches are reset, then the new job is opened, so nothing
// cached for the old job is seen under the new one. If opening fails, the old job stays closed.
bool CTheDocumentSQL::SwitchToJob(int32_t jobId)
{
    if (jobId == 0)
        return false;
    if (m_isOpen && m_jobId == jobId)
        return true;
    if (m_isOpen && !Close())
        return false; // the open job keeps work it could not write
    ResetJobCaches();
    const QString path = MakeJobPath(Server(), jobId);
    if (path.isEmpty() || !OpenFile(path, kSwitchFlags))
        return false;
    GetSqlJobUi().SetMainFrameTitle(GetFileName());
    return true;
}

// Finds the image's job across the database, switches to it and then fires the selection events,
// so listeners already see the right job. If the image belongs to the open job, no reopening takes
// place.
bool CTheDocumentSQL::GoToImage(const ObjectID& imageId)
{
    if (!SwitchToJob(JobOfImage(imageId)))
        return false;
    FireEvent(ImageSelectEvent(0, imageId, {}, 1));
    if (IsImageInMatchTable(imageId))
    {
        const ObjectID row = GetImageMatchRow(imageId);
        // GetMatchedSubject throws for a row matched to something else or to nothing, so the kind
        // is tested first.
        if (IsMatchedToSubject(row))
            FireEvent(ItemSelectEvent(0, GetMatchedSubject(row), {}, 3));
    }
    return true;
}

// The counterpart of GoToImage: the subject is selected first, then its primary image if it has
// one. A subject without a primary image still counts as success.
bool CTheDocumentSQL::GoToSubject(const ObjectID& subjectId)
{
    if (!SwitchToJob(JobOfSubject(subjectId)))
        return false;
    FireEvent(ItemSelectEvent(0, subjectId, {}, 2));
    const ObjectID image = GetSubjectPrimaryImage(subjectId);
    if (!image.IsEmpty())
        FireEvent(ImageSelectEvent(0, image, {}, 1));
    return true;
}

// The connection is ensured before the search asks for an id; a failed connection or search
// returns false and leaves the open job as it is.
bool CTheDocumentSQL::LookupImage(QWidget*)
{
    SqlJobUi& ui = GetSqlJobUi();
    if (!ui.EnsureConnection())
        return false;
    QString id;
    if (!ui.FindImage(Server(), id))
        return false;
    return GoToImage(ObjectID(id));
}

bool CTheDocumentSQL::LookupSubject(QWidget*)
{
    SqlJobUi& ui = GetSqlJobUi();
    if (!ui.EnsureConnection())
        return false;
    QString id;
    if (!ui.FindSubject(Server(), id))
        return false;
    return GoToSubject(ObjectID(id));
}

// Offers the sizes known for this image type together with the current one. A type without an
// entry in the auxiliary sizes gives an empty list, and the chooser is still shown.
bool CTheDocumentSQL::EditImagePreviews(int imageType)
{
    int size = 0;
    std::vector<int> sizes;
    const auto list = m_auxiliary.imageSizes.find(imageType);
    if (list != m_auxiliary.imageSizes.end())
        for (const AuxiliaryImageSize& step : list->second)
            sizes.push_back(step.size);
    if (!GetSqlJobUi().ChooseImagePreviewSize(imageType, GetImagePreviewSize(imageType), sizes, size))
        return false;
    ChangeImagePreviewSize(size, imageType);
    return true;
}

// The new size is stored and the image cache emptied before the event goes out, so a listener that
// fetches images again doesn't get one cached at the old size. An unchanged size keeps the cache
// and fires nothing.
void CTheDocumentSQL::ChangeImagePreviewSize(int size, int imageType)
{
    Options& options = GetOptions();
    if (options.GetImageSizeBudget(imageType) == size)
        return;
    options.SetImageSizeBudget(imageType, size);
    m_imageCache.Clear();
    FireEvent(ImageDraftSizeChanged());
}
