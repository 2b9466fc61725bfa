// Path templates with job tokens, and the search of a file in the job's folders.
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/database/SqlServer.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/PathFunctions.h"

#include <QFileInfo>

namespace
{
constexpr int kTextMode = 0;

// A token's value becomes one folder name: a value that would climb out of the folder or name
// another one (a separator, a drive colon, a control character, "." or "..") counts as none.
bool IsOneFolderName(const QString& value)
{
    // An empty value is refused too, since it would make the path name the parent folder instead
    // of one folder inside it.
    if (value.isEmpty() || value == QLatin1String(".") || value == QLatin1String(".."))
        return false;
    for (const QChar c : value)
    {
        if (c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// Appends `folder` when a file or folder of that name exists.
void AppendExisting(QStringList& list, const QString& folder)
{
    if (QFileInfo::exists(folder))
        list << folder;
}
} // namespace

// Turns the job's name into one that can stand in a path by putting an underscore for each
// reserved character: "Smith/Jones: 2" becomes "Smith_Jones_ 2". An empty name, ".", ".." and
// control characters pass unchanged, so ExpandPathTemplate still checks the result with
// IsOneFolderName.
QString CTheDocumentSQL::GetSafeJobName() const
{
    QString name = m_jobName;
    for (QChar& c : name)
    {
        if (QStringView(u"\"\\/:|><?*").contains(c))
            c = u'_';
    }
    return name;
}

// The flag is false when a token had no usable value; the text then has that token removed.
// LoadJobPaths skips such a path, while NewFile and FindFileInPaths use the text regardless. For
// the job "Fall", "D:/jobs/@+/@<jobname>" gives "D:/jobs/Fall/Fall".
std::pair<bool, QString> CTheDocumentSQL::ExpandPathTemplate(const QString& pathTemplate) const
{
    bool complete = true;
    QString text = pathTemplate;
    const QString jobName = GetSafeJobName();
    const QString safeName = IsOneFolderName(jobName) ? jobName : QString();
    if (text.contains(QLatin1String("@+")))
    {
        // Replaced before the named tokens are looked for. The job name cannot bring in a new
        // "@<", because GetSafeJobName has already turned "<" into an underscore.
        text.replace(QLatin1String("@+"), safeName);
        complete = !safeName.isEmpty();
    }
    int at = text.indexOf(QLatin1String("@<"));
    while (at >= 0)
    {
        const int close = text.indexOf(u'>', at + 2);
        if (close < 0)
        {
            // A token that is never closed cuts the text off where it starts, so "D:/a/@<job"
            // becomes "D:/a/". The flag keeps the value it had.
            text.truncate(at);
            break;
        }
        const QString name = text.mid(at + 2, close - at - 2);
        QString value;
        if (name.compare(QLatin1String("jobname"), Qt::CaseInsensitive) == 0)
            value = safeName;
        else
        {
            VARIANT answer;
            VariantInit(&answer);
            // The cast is needed because GetInfoValue is not const. A token it does not answer
            // leaves the value empty, which the check below counts as missing.
            if (const_cast<CTheDocumentSQL*>(this)->GetInfoValue(nullptr, name, 0, answer, kTextMode))
                value = sql::Value(answer).ToString();
            VariantClear(&answer);
        }
        if (!IsOneFolderName(value))
        {
            value.clear();
            complete = false;
        }
        text.replace(at, close - at + 1, value);
        // The search resumes behind the inserted value, so a value that itself contains "@<" is
        // not expanded again. In "D:/@<jobname>/x" the token starts at 3 and closes at 12, so 10
        // characters are replaced; with "Fall" in their place the search goes on from 7.
        at = text.indexOf(QLatin1String("@<"), at + value.size());
    }
    return {complete, text};
}

QString CTheDocumentSQL::FindFileInPaths(const QString& fileName) const
{
    // The name comes from the job's row: it must name a file in the folder, nothing else.
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(u'\\') ||
        fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        return {};
    // The filter reads the document's members, so OpenJob has to set the season, workspace and
    // account before it calls this.
    const ScopeFilter filter = MakeScopeFilter(m_seasonId, m_workspaceId, m_accountId, 0);
    // Folders of the account come before general ones, then those of the season, then the stored
    // sequence. The first folder that holds the name wins, so the order decides between two files
    // of the same name.
    auto statement = m_statements->Prepare("SELECT Path FROM Paths WHERE Type=0 AND (" + filter.text +
                                           ") ORDER BY AccountID DESC,SeasonID DESC,Sequence");
    filter.Bind(*statement);
    auto rows = statement->Execute();
    while (rows->Next())
    {
        sql::Value value;
        rows->Get(0, &value);
        QString folder = ExpandPathTemplate(value.ToString()).second;
        // An empty folder gets no slash, since that would turn it into the root.
        if (!folder.isEmpty() && !folder.endsWith(u'\\') && !folder.endsWith(u'/'))
            folder += u'/';
        const QString candidate = folder + fileName;
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

// Builds the lists in local variables and hands them to the document and the shared options only
// at the end, so a query that throws halfway leaves the former lists whole.
void CTheDocumentSQL::LoadJobPaths(bool withTemplates)
{
    const ScopeFilter filter = MakeScopeFilter(m_seasonId, m_workspaceId, m_accountId, 0);
    auto statement = m_statements->Prepare("SELECT Type,Path FROM Paths WHERE (" + filter.text +
                                           ") AND (Used=0 OR Used=1) ORDER BY Type,Sequence");
    filter.Bind(*statement);
    auto rows = statement->Execute();
    QStringList images;
    QStringList graphics;
    QStringList templates;
    QStringList backgrounds;
    const QString jobName = GetSafeJobName();
    while (rows->Next())
    {
        sql::Value value;
        rows->Get(0, &value);
        const int type = value.ToInt();
        rows->Get(1, &value);
        QString path = value.ToString();
        if (path.isEmpty())
            continue;
        // Has to be decided on the stored text, because the expansion below removes the tokens.
        // Only type 3 uses the answer.
        const bool jobToken =
            path.contains(QLatin1String("@+")) || path.contains(QLatin1String("@<jobname>"));
        // A leading "@" switches expansion off for the whole path: "@D:/pics/@+" becomes
        // "D:/pics/@+" and its token stays as plain text. This test comes first, so a path that
        // starts with a token is taken literally too.
        if (path.startsWith(u'@'))
            path.remove(0, 1); // taken literally
        else if (path.contains(QLatin1String("@+")) || path.contains(QLatin1String("@<")))
        {
            auto [complete, expanded] = ExpandPathTemplate(path);
            // With the token dropped, "D:/jobs/@+" would become the shared parent "D:/jobs/" and
            // its files would pass as the job's own. The row is skipped instead.
            if (!complete)
                continue;
            path = expanded;
        }
        // The suffixes below are glued straight onto the folder's name, so a trailing separator
        // must go first: "D:/pics/" has to give "D:/pics#images", not "D:/pics/#images".
        path = RemoveTrailingSeparator(path);
        // The base folder must exist for its variants to be tried; a "#images" folder beside a
        // missing base is not picked up.
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        // The job's own variant lies inside the base folder: for "D:/pics" and the job "Fall", the
        // image list tries D:/pics, D:/pics#images and Fall#images within D:/pics, in that order.
        const QString named = CombinePath(path, jobName);
        switch (type)
        {
        case 1:
            AppendExisting(images, path);
            AppendExisting(images, path + QLatin1String("#images"));
            AppendExisting(images, named + QLatin1String("#images"));
            break;
        case 2:
            AppendExisting(graphics, path);
            AppendExisting(graphics, path + QLatin1String("#graphics"));
            AppendExisting(graphics, named + QLatin1String("#graphics"));
            AppendExisting(graphics, path + QLatin1String("#images"));
            AppendExisting(graphics, named + QLatin1String("#images"));
            break;
        case 3:
            if (!withTemplates)
                break;
            AppendExisting(templates, path);
            // The "#templates" neighbour is added only for a path that carried a job name token.
            if (jobToken)
                AppendExisting(templates, path + QLatin1String("#templates"));
            break;
        case 4:
            AppendExisting(backgrounds, path);
            AppendExisting(backgrounds, path + QLatin1String("#backgrounds"));
            AppendExisting(backgrounds, named + QLatin1String("#backgrounds"));
            AppendExisting(backgrounds, path + QLatin1String("#images"));
            AppendExisting(backgrounds, named + QLatin1String("#images"));
            break;
        // Other types are ignored here; type 0, for example, holds the folders that
        // FindFileInPaths searches.
        default:
            break;
        }
    }
    m_imagePaths = images;
    m_graphicPaths = graphics;
    m_backgroundPaths = backgrounds;
    m_templatePaths = templates;
    PathLists& paths = GetOptions().paths;
    paths.jobImages = images;
    paths.jobGraphics = graphics;
    paths.jobBackgrounds = backgrounds;
    // Without templates the shared design list keeps what it had, although m_templatePaths has
    // just become empty.
    if (withTemplates)
        paths.jobDesigns = templates;
}

// The lists live both in the document and in the shared options, so both are emptied. Close calls
// this so that the job's folders are not searched after the job has gone.
void CTheDocumentSQL::ClearJobPaths()
{
    m_imagePaths.clear();
    m_graphicPaths.clear();
    m_backgroundPaths.clear();
    m_templatePaths.clear();
    PathLists& paths = GetOptions().paths;
    paths.jobImages.clear();
    paths.jobGraphics.clear();
    paths.jobBackgrounds.clear();
    paths.jobDesigns.clear();
}
