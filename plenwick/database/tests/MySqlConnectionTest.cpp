// The program's one connection: the connect loop over the connect dialog, the schema check
// against the Settings rows, and the main-thread rule.
#include "DatabaseTestSupport.h"

#include "plenwick/settings/Options.h"

#include <thread>

namespace
{

// The connection, the options and the dialog runner are global to the program, so the fixture
// saves or resets them around each test. `shown` counts the dialogs answered with OK; a Cancel
// doesn't raise it.
class ConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER(server);
        m_server = server;
        InitMySqlLibrary();
        m_saved = GetOptions();
    }
    void TearDown() override
    {
        // The global connection outlives the test. Left open, it would let the next test's
        // EnsureMySqlConnection succeed without showing a dialog.
        if (GlobalMySqlConnection())
            GlobalMySqlConnection()->Close();
        // The runner holds a pointer to this fixture and must be removed before the fixture is
        // destroyed.
        SetConnectDialogRunner(nullptr);
        GetOptions() = m_saved;
    }

    // A dialog that "types" the given host and database and presses OK, `times` times, then
    // Cancel.
    void ScriptDialog(std::vector<QString> hosts, const QString& database)
    {
        // The hosts and the database name are captured by copy because the runner is called after
        // ScriptDialog has returned.
        SetConnectDialogRunner(
            [this, hosts, database](QObject*)
            {
                // Running out of hosts counts as Cancel, which gives the connect loop a way to end
                // when no scripted host works.
                if (shown >= static_cast<int>(hosts.size()))
                    return false;
                Options& options = GetOptions();
                options.sqlHost = hosts[static_cast<size_t>(shown++)];
                options.sqlUsername = m_server.user;
                options.sqlPassword = m_server.password;
                options.sqlDbName = database;
                return true;
            });
    }
    QString HostWithPort() const { return m_server.host + QLatin1Char(':') + QString::number(m_server.port); }

    RecordedMessages messages;
    TestServer m_server;
    Options m_saved;
    int shown = 0;
};

TEST_F(ConnectionTest, ConnectsThroughTheDialogAndChecksTheSchema)
{
    ScratchDatabase database(m_server, true);
    ScriptDialog({HostWithPort()}, database.Name());
    ASSERT_TRUE(EnsureMySqlConnection(nullptr));
    EXPECT_TRUE(GlobalMySqlConnection()->IsConnected());
    EXPECT_EQ(MySqlDatabaseName(), database.Name());
    EXPECT_EQ(CheckDatabaseVersion(*GlobalMySqlConnection()), 0);
    // Connected: no dialog again.
    EXPECT_TRUE(EnsureMySqlConnection(nullptr));
    // One OK was enough for both calls: the second found the connection open and returned true.
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(ConnectionTest, BadHostTextAndFailedConnectShowTheDialogAgain)
{
    ScratchDatabase database(m_server, true);
    // Three attempts: a port that isn't a number fails before connecting, port 1 fails while
    // connecting, and the third succeeds. The first two leave one message each.
    ScriptDialog(
        {m_server.host + QStringLiteral(":33a"), m_server.host + QStringLiteral(":1"), HostWithPort()},
        database.Name());
    ASSERT_TRUE(EnsureMySqlConnection(nullptr));
    EXPECT_EQ(shown, 3);
    // This has to be an ASSERT, since the checks below index into the list.
    ASSERT_EQ(messages.messages.size(), 2);
    EXPECT_EQ(messages.messages[0],
              QStringLiteral("'%1:33a' is not a valid host:port name").arg(m_server.host));
    EXPECT_EQ(messages.styles[0], MB_OK | MB_ICONWARNING);
    // Just the beginning is compared, because the rest is the error text of the failed connect.
    EXPECT_TRUE(messages.messages[1].startsWith(QStringLiteral("Failed to connect to database: Error: ")))
        << messages.messages[1].toStdString();
}

TEST_F(ConnectionTest, CancelLeavesTheConnectionClosed)
{
    ScriptDialog({}, QString());
    EXPECT_FALSE(EnsureMySqlConnection(nullptr));
    // The global connection object still exists after a Cancel; it is merely not connected, so
    // callers have to ask IsConnected and not just test the pointer.
    EXPECT_FALSE(GlobalMySqlConnection()->IsConnected());
}

struct SchemaCase
{
    const char* name;
    const char* change; // applied to a fresh job database
    const char* message;
};

TEST_F(ConnectionTest, UnexpectedSchemaNumberGivesItsMessageAndOpensNothing)
{
    // Two Settings rows are judged separately: SchemaVersion 2458932 is too old for the program,
    // SchemaCompatibility 2458934 too new. A missing version row is treated like an old database,
    // while a missing table gets a message of its own.
    const SchemaCase cases[] = {
        {"older database", "UPDATE Settings SET IntegerValue=2458932 WHERE KeyName='SchemaVersion'",
         "This application is newer than the database and is not compatible. You need to run a more recent "
         "version "
         "of Quillary to update the database."},
        {"no version row", "DELETE FROM Settings WHERE KeyName='SchemaVersion'",
         "This application is newer than the database and is not compatible. You need to run a more recent "
         "version "
         "of Quillary to update the database."},
        {"newer database", "UPDATE Settings SET IntegerValue=2458934 WHERE KeyName='SchemaCompatibility'",
         "This application is older than the database and is not compatible. You need to run a more recent "
         "version."},
        {"no Settings table", "DROP TABLE Settings", "Can't get information from the database."},
    };
    for (const SchemaCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case damages its database, so each gets a new one, dropped at the end of the pass.
        ScratchDatabase database(m_server, true);
        database.Connect()->Execute(c.change);
        // Without this reset the second case would start with `shown` at 1 and one scripted host,
        // so the dialog would cancel at once and the schema would never be looked at.
        shown = 0;
        messages.messages.clear();
        ScriptDialog({HostWithPort()}, database.Name());
        // The name is a global handed out by reference. Emptying it first means that the check
        // below sees what this attempt left, not a name from an earlier one.
        MySqlDatabaseName().clear();
        EXPECT_FALSE(EnsureMySqlConnection(nullptr));
        EXPECT_FALSE(GlobalMySqlConnection()->IsConnected());
        EXPECT_TRUE(MySqlDatabaseName().isEmpty());
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_EQ(messages.messages[0].toStdString(), c.message);
    }
}

// A database made without some of the schema script is refused at connect, naming what it
// lacks, before a job is made in it.
TEST_F(ConnectionTest, DatabaseWithoutTablesOrColumnsIsRefusedNamingThem)
{
    // Each kind of lack has its own wording: a missing table by name, a column as Table.Column, a
    // wrong collation or lost unique key with a word in front, a function with brackets. Several
    // are joined by commas, as with Images.Rotate and Images.Preference. The texts are compared
    // whole, so a change of wording must be made here too.
    const SchemaCase cases[] = {
        {"no table", "DROP TABLE ImageMarks",
         "The database lacks what this application needs: ImageMarks. Create it with the application's "
         "schema script, or bring it up to date with its upgrade script."},
        {"no columns", "ALTER TABLE Images DROP COLUMN Rotate, DROP COLUMN Preference",
         "The database lacks what this application needs: Images.Rotate, Images.Preference. Create it with "
         "the application's schema script, or bring it up to date with its upgrade script."},
        {"an earlier script's tags",
         "ALTER TABLE FolderTags MODIFY Tag VARCHAR(254) COLLATE utf8mb4_unicode_ci NOT NULL",
         "The database lacks what this application needs: case-sensitive FolderTags.Tag. Create it with the "
         "application's schema script, or bring it up to date with its upgrade script."},
        {"an earlier script's labels",
         "ALTER TABLE SubjectLabels DROP KEY SubjectID, ADD KEY SubjectID (SubjectID)",
         "The database lacks what this application needs: unique SubjectLabels.SubjectID. Create it with the "
         "application's schema script, or bring it up to date with its upgrade script."},
        {"no function", "DROP FUNCTION RandomUserKey",
         "The database lacks what this application needs: RandomUserKey(). Create it with the "
         "application's schema script, or bring it up to date with its upgrade script."},
    };
    for (const SchemaCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScratchDatabase database(m_server, true);
        database.Connect()->Execute(c.change);
        shown = 0;
        messages.messages.clear();
        ScriptDialog({HostWithPort()}, database.Name());
        MySqlDatabaseName().clear();
        EXPECT_FALSE(EnsureMySqlConnection(nullptr));
        EXPECT_FALSE(GlobalMySqlConnection()->IsConnected());
        EXPECT_TRUE(MySqlDatabaseName().isEmpty());
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_EQ(messages.messages[0].toStdString(), c.message);
        // Looks through a separate connection, since the program's own one is closed after the
        // refusal.
        EXPECT_EQ(database.Connect()->Execute("SELECT COUNT(*) FROM Jobs")->GetScalar().ToInt(), 0);
    }
    // A database the script made lacks nothing.
    ScratchDatabase whole(m_server, true);
    // The counterpart to the cases above: a check that reported something on an intact database
    // would refuse every connect.
    EXPECT_TRUE(MissingSchemaParts(*whole.Connect()).isEmpty());
}

TEST_F(ConnectionTest, OtherThreadsGetNoConnection)
{
    // On the main thread the object is there even before any connect, so the null result in the
    // worker comes from the thread and not from a missing connection.
    ASSERT_TRUE(GlobalMySqlConnection());
    bool empty = false;
    std::thread worker([&] { empty = !GlobalMySqlConnection() && !EnsureMySqlConnection(nullptr); });
    // The join makes the worker's write to `empty` visible here and keeps the captured local alive
    // long enough.
    worker.join();
    EXPECT_TRUE(empty);
    EXPECT_EQ(GlobalMySqlConnection().get(), GlobalMySqlConnection().get());
}

} // namespace
