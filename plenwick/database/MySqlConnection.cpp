// The program's one MySQL connection: the client library's start and end, the main-thread
// connection, the connect loop with the schema check, and the host text parser.
#include "plenwick/database/MySql.h"

#include "plenwick/database/DatabaseLogInternal.h"

#include "plenwick/settings/Options.h"
#include "shared/foundation/TextFunctions.h"
#include "shared/foundation/UiServices.h"

#include <mysql.h>

#include <QCoreApplication>
#include <QThread>

#include <cstdlib>
#include <string>

const char* const ProgramSchemaNumber = "2458933";

namespace
{

bool g_libraryReady = false;
QThread* g_mainThread = nullptr;
ConnectDialogRunner g_connectDialog;

QThread* MainThread()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        return application->thread();
    if (!g_mainThread)
        g_mainThread = QThread::currentThread();
    return g_mainThread;
}

void ShowMessage(const QString& text, unsigned style = MB_OK)
{
    GetUiServices().MessageBox(text, ApplicationName(), style);
}

} // namespace

bool MySqlLibraryReady()
{
    return g_libraryReady;
}

invalid_host_exception::invalid_host_exception(const QString& host)
    : m_message("'" + ToAnsi(host) + "' is not a valid host:port name")
{
}

void InitMySqlLibrary()
{
    if (g_libraryReady)
        return;
    MainThread();
    // The arguments only matter to an embedded server; the client takes no notice of them.
    static char empty[] = "";
    static char packet[] = "--max_allowed_packet=32M";
    static char* arguments[] = {empty, packet, nullptr};
    static char server[] = "server";
    static char* groups[] = {server, nullptr};
    g_libraryReady = mysql_library_init(2, arguments, groups) == 0;
}

void CloseMySqlConnection()
{
    std::shared_ptr<sql::MySql>& connection = GlobalMySqlConnection();
    if (connection && connection->IsConnected())
        connection->Close();
    if (g_libraryReady)
    {
        mysql_library_end();
        g_libraryReady = false;
    }
}

std::shared_ptr<sql::MySql>& GlobalMySqlConnection()
{
    static std::shared_ptr<sql::MySql> connection;
    thread_local std::shared_ptr<sql::MySql> none;
    if (QThread::currentThread() != MainThread())
    {
        none.reset();
        return none;
    }
    if (!connection)
        connection = std::make_shared<sql::MySql>();
    return connection;
}

QString& MySqlDatabaseName()
{
    static QString name;
    return name;
}

void SetConnectDialogRunner(ConnectDialogRunner runner)
{
    g_connectDialog = std::move(runner);
}

bool EnsureMySqlConnection(QObject* parent)
{
    std::shared_ptr<sql::MySql>& connection = GlobalMySqlConnection();
    if (!connection)
        return false;
    if (connection->IsConnected())
        return true;
    for (;;)
    {
        if (!g_connectDialog || !g_connectDialog(parent))
            return false;
        const Options& options = GetOptions();
        QString host = options.sqlHost;
        unsigned port = 0;
        try
        {
            port = ParseHostPort(host);
        }
        catch (const invalid_host_exception& e)
        {
            ShowMessage(FromAnsi(e.what()), MB_OK | MB_ICONWARNING);
            continue;
        }
        if (connection->Connect(host, port, options.sqlUsername, options.sqlPassword, options.sqlDbName))
            break;
    }
    const int version = CheckDatabaseVersion(*connection);
    if (version != 0)
    {
        connection->Close();
        switch (version)
        {
        case 1:
            ShowMessage(
                QStringLiteral("This application is newer than the database and is not compatible. You need "
                               "to run a more recent version of Quillary to update the database."));
            break;
        case 2:
            ShowMessage(
                QStringLiteral("This application is older than the database and is not compatible. You need "
                               "to run a more recent version."));
            break;
        default:
            ShowMessage(QStringLiteral("Can't get information from the database."));
            break;
        }
        return false;
    }
    MySqlDatabaseName() = GetOptions().sqlDbName;
    return true;
}

unsigned ParseHostPort(QString& host)
{
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return 0;
    // The rest as the C library reads an unsigned number: blanks and a sign first, then digits,
    // which must run to the end of the text.
    const QString rest = host.mid(colon + 1);
    bool valid = colon > 0 && !rest.isEmpty();
    unsigned long port = 0;
    if (valid)
    {
        for (QChar c : rest)
            if (c.unicode() > 0x7F)
                valid = false;
    }
    if (valid)
    {
        const std::string text = rest.toStdString();
        char* end = nullptr;
        port = std::strtoul(text.c_str(), &end, 10);
        valid = end == text.c_str() + text.size() && end != text.c_str() && port >= 1 && port <= 65535;
    }
    if (!valid)
        throw invalid_host_exception(host);
    host.truncate(colon);
    return static_cast<unsigned>(port);
}

int CheckDatabaseVersion(sql::Server& connection)
{
    const auto program = static_cast<uint32_t>(std::atoi(ProgramSchemaNumber));
    uint32_t schemaVersion = 0, lowestAccepted = 0;
    try
    {
        auto result = connection.Execute(
            "SELECT 1,IntegerValue FROM Settings WHERE KeyName='SchemaVersion'"
            "UNION SELECT 2,IntegerValue FROM Settings WHERE KeyName='SchemaCompatibility'");
        while (result->Next())
        {
            sql::Value which, value;
            result->Get(0, &which);
            result->Get(1, &value);
            if (which.ToInt() == 1)
                schemaVersion = static_cast<uint32_t>(value.ToInt());
            else if (which.ToInt() == 2)
                lowestAccepted = static_cast<uint32_t>(value.ToInt());
        }
    }
    catch (...)
    {
        LogSwallowedException(DatabaseLog(), "the schema version was not read");
        return -1;
    }
    if (program > schemaVersion)
        return 1;
    if (program < lowestAccepted)
        return 2;
    return 0;
}
