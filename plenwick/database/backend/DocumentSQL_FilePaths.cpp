// Path templates with job tokens, and the search of a file in the job's folders.
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/database/SqlServer.h"

#include <QFileInfo>

namespace
{
constexpr int kTextMode = 0;
} // namespace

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

std::pair<bool, QString> CTheDocumentSQL::ExpandPathTemplate(const QString& pathTemplate) const
{
    bool complete = true;
    QString text = pathTemplate;
    const QString safeName = GetSafeJobName();
    if (text.contains(QLatin1String("@+")))
    {
        text.replace(QLatin1String("@+"), safeName);
        complete = !safeName.isEmpty();
    }
    int at = text.indexOf(QLatin1String("@<"));
    while (at >= 0)
    {
        const int close = text.indexOf(u'>', at + 2);
        if (close < 0)
        {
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
            if (const_cast<CTheDocumentSQL*>(this)->GetInfoValue(nullptr, name, 0, answer, kTextMode))
                value = sql::Value(answer).ToString();
            VariantClear(&answer);
        }
        if (value.isEmpty())
            complete = false;
        text.replace(at, close - at + 1, value);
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
    const ScopeFilter filter = MakeScopeFilter(m_seasonId, m_workspaceId, m_accountId, 0);
    auto statement = Server().Prepare("SELECT Path FROM Paths WHERE Type=0 AND (" + filter.text +
                                      ") ORDER BY AccountID DESC,SeasonID DESC,Sequence");
    filter.Bind(*statement);
    auto rows = statement->Execute();
    while (rows->Next())
    {
        sql::Value value;
        rows->Get(0, &value);
        QString folder = ExpandPathTemplate(value.ToString()).second;
        if (!folder.isEmpty() && !folder.endsWith(u'\\') && !folder.endsWith(u'/'))
            folder += u'/';
        const QString candidate = folder + fileName;
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}
