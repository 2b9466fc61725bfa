// The auxiliary store in the server's "_aux" schema: the statements written for the SQLite file
// rewritten to that schema's tables and columns.
#include "plenwick/database/MySql.h"
#include "plenwick/database/backend/Auxiliary.h"
#include "plenwick/database/backend/StatementCache.h"

#include <cstring>

namespace
{
// A statement of the cache handed out as the store's own.
class CachedStatement : public sql::PreparedStmt
{
public:
    explicit CachedStatement(std::shared_ptr<sql::PreparedStmt> statement) : m_statement(std::move(statement))
    {
    }
    void SetParamTyped(int index, std::optional<sql::ParamRef> reference) override
    {
        m_statement->SetParamTyped(index, reference);
    }
    void SetParam(int index, std::optional<sql::Value> value) override
    {
        m_statement->SetParam(index, std::move(value));
    }
    void ClearParams() override { m_statement->ClearParams(); }
    void SetParamType(int index, int type) override { m_statement->SetParamType(index, type); }
    std::unique_ptr<sql::Result> Execute() override { return m_statement->Execute(); }

private:
    std::shared_ptr<sql::PreparedStmt> m_statement;
};
} // namespace

MysqlAuxiliary::MysqlAuxiliary(sql::Server& server, const QString& schema, StatementCache* statements)
    : m_server(server), m_quotedSchema(server.QuoteIdentifier(schema)), m_statements(statements)
{
}

bool MysqlAuxiliary::IsLocal() const
{
    return false;
}

std::unique_ptr<sql::PreparedStmt> MysqlAuxiliary::Prepare(const QByteArray& sql)
{
    const QByteArray text = RewriteStatement(sql, m_quotedSchema);
    if (m_statements)
    {
        // Every earlier parameter is forgotten, as on a new statement.
        auto statement = std::make_unique<CachedStatement>(m_statements->Prepare(text));
        statement->ClearParams();
        return statement;
    }
    return m_server.Prepare(text, -1);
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
