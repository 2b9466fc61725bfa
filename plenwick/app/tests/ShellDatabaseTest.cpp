// Start-up with the database job types against the real server: the connect step asks through
// the connect dialog (scripted here) until a connection is made or the user cancels, and the
// program then goes on or ends as the job types say.
#include "ShellTestSupport.h"

#include "plenwick/database/MySql.h"
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/tests/DatabaseTestSupport.h"

#include <deque>

namespace
{
/// One answer of the connect dialog: Cancel, or OK with what the user typed.
struct ConnectAnswer
{
    bool ok = false;
    QString host;     // "" for the test server's "host:port"
    QString password; // "" for the test server's password
};

class ShellDatabaseTest : public ShellTest
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER(server);
        m_server = server;
        if (!s_database)
        {
            s_database = std::make_unique<ScratchDatabase>(server, true);
            s_database->Connect()->Execute("INSERT INTO Jobs (JobID,Name) VALUES (4,'Smith Elementary')");
        }
        SetConnectDialogRunner(
            [this](QObject*)
            {
                ++asked;
                if (answers.empty())
                {
                    ADD_FAILURE() << "the connect dialog was asked once more than scripted";
                    return false;
                }
                const ConnectAnswer answer = answers.front();
                answers.pop_front();
                if (!answer.ok)
                    return false;
                Options& options = GetOptions();
                options.sqlHost = answer.host.isEmpty()
                                      ? QStringLiteral("%1:%2").arg(m_server.host).arg(m_server.port)
                                      : answer.host;
                options.sqlUsername = m_server.user;
                options.sqlPassword = answer.password.isEmpty() ? m_server.password : answer.password;
                options.sqlDbName = s_database->Name();
                return true;
            });
        m_ready = true;
    }
    void TearDown() override
    {
        if (!m_ready)
            return;
        if (app && app->GetDocument())
            app->ExitInstance();
        app.reset();
        SetConnectDialogRunner({});
        if (GlobalMySqlConnection())
            GlobalMySqlConnection()->Close();
        EXPECT_TRUE(answers.empty()) << "the connect dialog was asked fewer times than scripted";
    }
    static void TearDownTestSuite()
    {
        InitMySqlLibrary(); // the program's exit ended the client library
        s_database.reset();
    }

    std::deque<ConnectAnswer> answers;
    int asked = 0;

private:
    TestServer m_server;
    bool m_ready = false;
    static std::unique_ptr<ScratchDatabase> s_database;
};

std::unique_ptr<ScratchDatabase> ShellDatabaseTest::s_database;

TEST_F(ShellDatabaseTest, TheConnectStepAsksUntilItConnectsOrTheUserCancels)
{
    struct Case
    {
        const char* name;
        int jobTypes;
        std::vector<ConnectAnswer> answers;
        std::vector<const char*> messages; // what the failed tries say, in order
        bool starts;
        bool connected;
    };
    const Case cases[] = {
        {"database only, cancelled", 2, {{false}}, {}, false, false},
        {"mainly database, cancelled", 0, {{false}}, {}, true, false},
        {"a wrong password, then the right one",
         2,
         {{true, "", "not the password"}, {true}},
         {"Failed to connect to database"},
         true,
         true},
        {"a host with a bad port, then the server",
         0,
         {{true, "127.0.0.1:port"}, {true}},
         {"127.0.0.1:port"},
         true,
         true},
        {"connected at once", 0, {{true}}, {}, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (GlobalMySqlConnection())
            GlobalMySqlConnection()->Close();
        SetJobTypes(c.jobTypes);
        answers.assign(c.answers.begin(), c.answers.end());
        asked = 0;
        for (const char* message : c.messages)
            ui.ExpectMessageBox(IDOK, QString::fromLatin1(message));
        EXPECT_EQ(Start({}), c.starts);
        ui.Verify();
        EXPECT_EQ(asked, int(c.answers.size()));
        EXPECT_TRUE(Traced("connect"));
        EXPECT_EQ(Traced("first job"), c.starts);
        ASSERT_NE(app->GetDocument(), nullptr);
        EXPECT_EQ(app->GetDocument()->GetBackEndType(), BackEndDatabase);
        EXPECT_EQ(GlobalMySqlConnection() && GlobalMySqlConnection()->IsConnected(), c.connected);
        if (c.starts)
        {
            // No job chooser at start-up: the database back end starts without a job.
            EXPECT_FALSE(app->GetDocument()->IsOpen());
            EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Plenwick"));
        }
        // The exit closes the connection and ends the client library.
        app->ExitInstance();
        EXPECT_FALSE(GlobalMySqlConnection() && GlobalMySqlConnection()->IsConnected());
    }
}

TEST_F(ShellDatabaseTest, ADatabaseJobNamedOnTheCommandLineOpensAfterTheConnect)
{
    SetJobTypes(2);
    answers = {{true}};
    ASSERT_TRUE(Start({QStringLiteral("SQL:Smith Elementary:4")}));
    ASSERT_TRUE(app->GetDocument()->IsOpen());
    EXPECT_EQ(app->GetDocument()->GetBackEndType(), BackEndDatabase);
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Plenwick - Smith Elementary"));
    EXPECT_EQ(app->RecentFiles().Entries(), QStringList{QStringLiteral("SQL:Smith Elementary:4")});
    ui.Verify();
}
} // namespace
