// Helpers of the database tests: message boxes recorded instead of shown, and databases of
// their own on the test server (scripts/services.sh exports where it is: PW_MYSQL_HOST,
// PW_MYSQL_PORT, PW_MYSQL_USER, PW_MYSQL_PASSWORD).
#pragma once

#include "plenwick/database/MySql.h"
#include "shared/foundation/UiServices.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

/// Records every message box and answers OK; no window is shown.
class RecordedMessages : public UiServices
{
public:
    RecordedMessages() { m_previous = SetUiServices(this); }
    ~RecordedMessages() override { SetUiServices(m_previous); }
    RecordedMessages(const RecordedMessages&) = delete;
    RecordedMessages& operator=(const RecordedMessages&) = delete;

    int MessageBox(const QString& text, const QString&, unsigned style) override
    {
        messages << text;
        styles.push_back(style);
        return IDOK;
    }

    QStringList messages;
    std::vector<unsigned> styles;

private:
    UiServices* m_previous = nullptr;
};

/// Where the test server is.
struct TestServer
{
    QString host;
    unsigned port = 0;
    QString user;
    QString password;
    QString jobDatabase; // the job database the test script made (PW_MYSQL_DATABASE), if any

    /// The server from the environment; false when none is configured.
    static bool FromEnvironment(TestServer& server);
};

/// Skips the test when no server is configured, except under CI (CI=true), where a missing
/// server fails it.
#define REQUIRE_TEST_SERVER(server)                                                                          \
    TestServer server;                                                                                       \
    if (!TestServer::FromEnvironment(server))                                                                \
    {                                                                                                        \
        if (qgetenv("CI") == "true")                                                                         \
            FAIL() << "no MariaDB server for the database tests (PW_MYSQL_HOST is not set)";                 \
        GTEST_SKIP() << "no MariaDB server (PW_MYSQL_HOST is not set)";                                      \
    }

/// A database of the test's own, made empty or from the job database script (then with the
/// server's auxiliary store "<name>_aux" from its script beside it), and dropped again.
class ScratchDatabase
{
public:
    ScratchDatabase(const TestServer& server, bool withJobSchema);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    const QString& Name() const { return m_name; }
    /// A new connection to the database.
    std::unique_ptr<sql::MySql> Connect() const;

private:
    TestServer m_server;
    QString m_name;
};

/// The statements of a script: split at ";" ending a line (or the current DELIMITER), with
/// comment lines dropped.
QStringList ScriptStatements(const QString& path);
/// The job database script of the source tree.
QString JobSchemaScript();
/// The script of the server's auxiliary store.
QString AuxiliaryDatabaseScript();
