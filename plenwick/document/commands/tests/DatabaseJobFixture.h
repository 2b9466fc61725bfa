// Database jobs on the test server for the tests of the modes and commands: the chooser of the
// back end answered with a prepared choice, both back ends registered over the program's
// connection, and a scratch job database with them on which File > New SQL job makes a job as
// the user makes one.
#pragma once

#include "plenwick/database/MySql.h"
#include "plenwick/database/backend/SqlJobUi.h"
#include "plenwick/database/tests/DatabaseTestSupport.h"
#include "plenwick/document/commands/JobCommands.h"

#include <QString>

#include <memory>
#include <optional>

class CTheDocument;

/// The back end's job chooser: answers with the prepared choice, or cancels when there is none.
class PreparedJobUi : public SqlJobUi
{
public:
    bool EnsureConnection() override { return true; }
    bool ChooseJob(sql::Server&, const SqlJobChoiceRequest&, SqlJobChoice& answer) override;

    std::optional<SqlJobChoice> choice;
};

/// The job-file and database back ends registered, the database one over the program's
/// connection (`connection` when one is given) with its connection check, and `jobUi` as the back
/// end's windows. Its end undoes all of it and gives the connection before it back.
class DatabaseBackEnds
{
public:
    explicit DatabaseBackEnds(SqlJobUi& jobUi, std::shared_ptr<sql::MySql> connection = nullptr);
    ~DatabaseBackEnds();
    DatabaseBackEnds(const DatabaseBackEnds&) = delete;
    DatabaseBackEnds& operator=(const DatabaseBackEnds&) = delete;

private:
    std::shared_ptr<sql::MySql> m_previous;
    SqlJobUi* m_previousUi = nullptr;
};

/// A scratch job database on `server` with the engine's classes registered and the back ends
/// over a connection of its own, answering the chooser from `jobUi`; the back ends go before the
/// database does.
class DatabaseJobFixture
{
public:
    explicit DatabaseJobFixture(const TestServer& server);
    ~DatabaseJobFixture();
    DatabaseJobFixture(const DatabaseJobFixture&) = delete;
    DatabaseJobFixture& operator=(const DatabaseJobFixture&) = delete;

    /// What File > New SQL job needs on the server: the default preview sizes of individual
    /// images (16 KiB and 64 KiB) and `folder` as the folder of auxiliary files, where an open
    /// finds the job's file again.
    void PrepareNewJobs(const QString& folder);
    /// A new job `name` made through File > New SQL job, its auxiliary store `auxiliaryName` in
    /// `folder`.
    void NewJob(CTheDocument& doc, const QString& name, const QString& auxiliaryName, const QString& folder,
                JobCommandServices services = JobCommandServices());

    ScratchDatabase database;
    PreparedJobUi jobUi;

private:
    std::optional<DatabaseBackEnds> m_backEnds;
};
