/*
 * Supplies the database tests with a server taken from environment variables and with throwaway
 * databases on it. A ScratchDatabase creates its database in the constructor, optionally runs the
 * schema scripts in it, hands out connections through Connect and drops everything in the
 * destructor. The scripts are cut into single statements by ScriptStatements, because they are
 * sent to the server one at a time.
 */
#include "DatabaseTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <atomic>
#include <unistd.h>

// An empty host means that no test server is configured; the other fields are then left as they
// were. A port that is unset or not a number becomes 0.
bool TestServer::FromEnvironment(TestServer& server)
{
    server.host = qEnvironmentVariable("PW_MYSQL_HOST");
    if (server.host.isEmpty())
        return false;
    server.port = qEnvironmentVariable("PW_MYSQL_PORT").toUInt();
    server.user = qEnvironmentVariable("PW_MYSQL_USER");
    server.password = qEnvironmentVariable("PW_MYSQL_PASSWORD");
    server.jobDatabase = qEnvironmentVariable("PW_MYSQL_DATABASE");
    return true;
}

ScratchDatabase::ScratchDatabase(const TestServer& server, bool withJobSchema) : m_server(server)
{
    static std::atomic<int> counter{0};
    // The process id separates test programs running side by side, the counter separates databases
    // within one: process 4321 makes pwtest_4321_1, then pwtest_4321_2.
    m_name = QStringLiteral("pwtest_%1_%2").arg(getpid()).arg(++counter);
    InitMySqlLibrary();
    sql::MySql admin;
    if (!admin.Connect(server.host, server.port, server.user, server.password, QString()))
        throw std::runtime_error("cannot connect to the test server");
    // Process ids come round again, so a run that was killed may have left a database of this name
    // behind.
    admin.Execute("DROP DATABASE IF EXISTS " + admin.QuoteIdentifier(m_name));
    admin.Execute(
        "CREATE DATABASE " + admin.QuoteIdentifier(m_name) +
        (withJobSchema ? QByteArray() : QByteArray(" CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci")));
    if (withJobSchema)
    {
        auto connection = Connect();
        for (const QString& statement : ScriptStatements(JobSchemaScript()))
            connection->Execute(statement.toUtf8());
        // The server's auxiliary store beside it, as an installation has it.
        const QByteArray auxiliary = admin.QuoteIdentifier(m_name + QStringLiteral("_aux"));
        admin.Execute("DROP DATABASE IF EXISTS " + auxiliary);
        admin.Execute("CREATE DATABASE " + auxiliary);
        // The script's unqualified table names would otherwise have no database to go into.
        admin.Execute("USE " + auxiliary);
        const QStringList statements = ScriptStatements(AuxiliaryDatabaseScript());
        if (statements.isEmpty())
            throw std::runtime_error("the auxiliary store's script is missing");
        for (const QString& statement : statements)
            admin.Execute(statement.toUtf8());
    }
}

ScratchDatabase::~ScratchDatabase()
{
    // An exception leaving a destructor would end the whole test program, so a failed cleanup is
    // ignored. IF EXISTS covers databases made without the auxiliary store.
    try
    {
        sql::MySql admin;
        if (admin.Connect(m_server.host, m_server.port, m_server.user, m_server.password, QString()))
        {
            admin.Execute("DROP DATABASE IF EXISTS " + admin.QuoteIdentifier(m_name));
            admin.Execute("DROP DATABASE IF EXISTS " +
                          admin.QuoteIdentifier(m_name + QStringLiteral("_aux")));
        }
    }
    catch (const std::exception&)
    {
    }
}

std::unique_ptr<sql::MySql> ScratchDatabase::Connect() const
{
    auto connection = std::make_unique<sql::MySql>();
    if (!connection->Connect(m_server.host, m_server.port, m_server.user, m_server.password, m_name))
        throw std::runtime_error("cannot connect to the scratch database");
    return connection;
}

// A statement ends at a line whose end is the current delimiter, so there can be one per line at
// most. DELIMITER lines are an instruction to the client, not SQL: they are obeyed here and not
// sent, which keeps a function body with inner semicolons whole. Text after the last delimiter is
// dropped.
QStringList ScriptStatements(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    in.setCodec("UTF-8");
    QStringList statements;
    QString delimiter = QStringLiteral(";");
    QString current;
    while (!in.atEnd())
    {
        const QString line = in.readLine();
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("--")) || (current.isEmpty() && trimmed.isEmpty()))
            continue;
        if (trimmed.startsWith(QLatin1String("DELIMITER ")))
        {
            delimiter = trimmed.mid(10).trimmed();
            continue;
        }
        current += line + QLatin1Char('\n');
        if (trimmed.endsWith(delimiter))
        {
            // The trailing newline must go first so that chop removes the delimiter itself:
            // "SELECT 1;" plus newline becomes "SELECT 1".
            current = current.trimmed();
            current.chop(delimiter.size());
            statements << current;
            current.clear();
        }
    }
    return statements;
}

QString JobSchemaScript()
{
    return qEnvironmentVariable("PW_SOURCE_DIR") +
           QStringLiteral("/plenwick/database/schema/JobDatabase.sql");
}

QString AuxiliaryDatabaseScript()
{
    return qEnvironmentVariable("PW_SOURCE_DIR") +
           QStringLiteral("/plenwick/database/schema/AuxiliaryDatabase.sql");
}
