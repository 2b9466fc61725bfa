// The auxiliary store in the server's "_aux" schema: the statements written for the SQLite file
// rewritten to that schema's tables and columns.
#include "plenwick/database/MySql.h"
#include "plenwick/database/backend/Auxiliary.h"

#include <cstring>

MysqlAuxiliary::MysqlAuxiliary(sql::Server& server, const QString& schema)
    : m_server(server), m_quotedSchema(server.QuoteIdentifier(schema))
{
}

bool MysqlAuxiliary::IsLocal() const
{
    return false;
}

std::unique_ptr<sql::PreparedStmt> MysqlAuxiliary::Prepare(const QByteArray& sql)
{
    return m_server.Prepare(RewriteStatement(sql, m_quotedSchema), -1);
}

sql::Server& MysqlAuxiliary::Connection()
{
    return m_server;
}

QByteArray MysqlAuxiliary::RewriteStatement(const QByteArray& sql, const QByteArray& quotedSchema)
{
    QByteArray text = sql;
    text.replace("Ext", "");
    // One pass over the text, so the schema name put in front of a table is never rewritten
    // itself; ImageSizes is tried before Images.
    static const QByteArray kTables[] = {"ImageSizes", "Images", "Backgrounds", "Masks", "Graphics"};
    QByteArray result;
    result.reserve(text.size() + 64);
    for (int at = 0; at < text.size();)
    {
        bool replaced = false;
        for (const QByteArray& table : kTables)
        {
            if (text.size() - at >= table.size() &&
                std::memcmp(text.constData() + at, table.constData(), static_cast<size_t>(table.size())) == 0)
            {
                result += quotedSchema + '.' + table;
                at += table.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            result += text[at++];
    }
    return result;
}

QString AuxiliaryMysqlSchemaName()
{
    return MySqlDatabaseName() + QStringLiteral("_aux");
}
