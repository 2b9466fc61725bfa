#include "plenwick/database/DatabaseJobPath.h"

#include "plenwick/database/SqlServer.h"

const QString DatabaseJobPathPrefix = QStringLiteral("SQL:");

namespace
{

// The id after the last ":" of `text`: its position, or -1 when the tail is no decimal number
// of 32 bits.
int IdSeparator(const QString& text, int32_t& id)
{
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return -1;
    const QString tail = text.mid(colon + 1);
    if (tail.isEmpty() || tail.size() > 10)
        return -1;
    for (QChar c : tail)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    bool ok = false;
    const int value = tail.toInt(&ok);
    if (!ok)
        return -1;
    id = value;
    return colon;
}

} // namespace

QString MakeDatabaseJobPath(const QString& name, int32_t jobId)
{
    QString path = DatabaseJobPathPrefix + name;
    int32_t ignored = 0;
    if (jobId != 0)
        path += QLatin1Char(':') + QString::number(jobId);
    else if (IdSeparator(name, ignored) >= 0)
        path += QStringLiteral(":0");
    return path;
}

void ParseDatabaseJobPath(const QString& path, QString& name, int32_t& jobId)
{
    // The name runs to the last ":" before the id, not to the first: a job name may hold ":".
    const QString rest = path.startsWith(DatabaseJobPathPrefix, Qt::CaseSensitive)
                             ? path.mid(DatabaseJobPathPrefix.size())
                             : path;
    jobId = 0;
    const int colon = IdSeparator(rest, jobId);
    name = colon < 0 ? rest : rest.left(colon);
}

QString MakeJobPath(sql::Server& connection, int32_t jobId)
{
    auto statement = connection.Prepare("SELECT Name FROM Jobs WHERE JobID=?", 1);
    statement->SetParam(0, sql::Value(static_cast<uint32_t>(jobId)));
    auto result = statement->Execute();
    if (!result->Next())
        return QString();
    sql::Value name;
    result->Get(0, &name);
    return MakeDatabaseJobPath(name.ToString(), jobId);
}
