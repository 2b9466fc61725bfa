// The job database the README's commands make, used as the account they create: File > New SQL
// job on the server's auxiliary store makes the job and its size lists, and the job opens again.
// Without rights on the auxiliary schema the message names the schema and what to run, and no
// job is left behind. Run by readme_database_test.sh, which runs the commands first and names
// the database and the accounts in PW_README_MYSQL_*.
#include "plenwick/document/commands/JobCommands.h"

#include "plenwick/database/MySql.h"
#include "plenwick/database/backend/SqlJobUi.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/document/commands/tests/DatabaseJobFixture.h"
#include "plenwick/jobfile/tests/JobFileTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
namespace Id = JobCommandId;

class ReadmeDatabaseSetUp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("PW_README_MYSQL_USER"))
            GTEST_SKIP() << "run by readme_database_test.sh after the README's commands";
        InitMySqlLibrary();
        MySqlDatabaseName() = qEnvironmentVariable("PW_README_MYSQL_DATABASE"); // as a connect names it
        backEnds.emplace(jobUi);
    }
    void TearDown() override { backEnds.reset(); }

    /// Signs in as the account of the variables `prefix`_USER and `prefix`_PASSWORD.
    static bool SignIn(const char* prefix)
    {
        auto connection = std::make_shared<sql::MySql>();
        const QString p = QString::fromLatin1(prefix);
        if (!connection->Connect(qEnvironmentVariable("PW_README_MYSQL_HOST"),
                                 qEnvironmentVariable("PW_README_MYSQL_PORT").toUInt(),
                                 qEnvironmentVariable(qPrintable(p + QStringLiteral("_USER"))),
                                 qEnvironmentVariable(qPrintable(p + QStringLiteral("_PASSWORD"))),
                                 MySqlDatabaseName()))
            return false;
        GlobalMySqlConnection() = connection;
        return true;
    }
    static JobCommandServices Services() { return JobCommandServices{}; }
    static int32_t Count(const QByteArray& select)
    {
        return GlobalMySqlConnection()->Execute(select)->GetScalar().ToInt();
    }
    /// File > New SQL job with `name`, its pictures in the server's auxiliary schema.
    void NewJob(CTheDocument& doc, const char* name)
    {
        CJobCommands commands(doc, Services());
        SqlJobChoice choice;
        choice.jobName = QString::fromUtf8(name);
        jobUi.choice = choice;
        commands.Execute(Id::FileNewSqlJob);
        jobUi.choice.reset();
    }

    ScriptedUi ui;
    PreparedJobUi jobUi;
    std::optional<DatabaseBackEnds> backEnds;
};

TEST_F(ReadmeDatabaseSetUp, TheAccountMakesAJobInTheAuxiliarySchemaAndOpensItAgain)
{
    ASSERT_TRUE(SignIn("PW_README_MYSQL"));
    // The preview sizes of individual images, which a new job copies into the auxiliary schema.
    GlobalMySqlConnection()->Execute(
        "INSERT INTO SubSamples (Type,Description,IsDefault) VALUES (-2,'set',1)");
    const QByteArray set =
        QByteArray::number(static_cast<qlonglong>(GlobalMySqlConnection()->LastInsertId()));
    GlobalMySqlConnection()->Execute("INSERT INTO SubSampleSizes (SubSampleID,Size,Quality) VALUES (" + set +
                                     ",16,80),(" + set + ",64,80)");
    CTheDocument doc(BackEndJobFile, 0);
    NewJob(doc, "Readme Primary");
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(doc.IsOpen());
    EXPECT_EQ(doc.GetBackEndType(), BackEndDatabase);
    const int32_t jobId = Count("SELECT JobID FROM Jobs WHERE Name='Readme Primary'");
    ASSERT_GT(jobId, 0);
    const QByteArray aux =
        GlobalMySqlConnection()->QuoteIdentifier(MySqlDatabaseName() + QStringLiteral("_aux"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + aux + ".ImageSizes WHERE JobID=" + QByteArray::number(jobId)),
              2);
    ASSERT_TRUE(doc.Close());

    CJobCommands commands(doc, Services());
    SqlJobChoice open;
    open.jobId = static_cast<uint32_t>(jobId);
    open.jobName = QStringLiteral("Readme Primary");
    jobUi.choice = open;
    commands.Execute(Id::FileOpenSqlJob);
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(doc.IsOpen());
}

TEST_F(ReadmeDatabaseSetUp, WithoutRightsOnTheAuxiliarySchemaTheMessageSaysWhatToRun)
{
    ASSERT_TRUE(SignIn("PW_README_MYSQL_JOBS_ONLY"));
    CTheDocument doc(BackEndJobFile, 0);
    ui.answers = {IDOK};
    NewJob(doc, "Denied Primary");
    ASSERT_EQ(ui.messages.size(), 1);
    const QString& message = ui.messages[0];
    const QString schema = QStringLiteral("\"%1_aux\"").arg(MySqlDatabaseName());
    EXPECT_TRUE(message.contains(schema)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("AuxiliaryDatabase.sql"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("command denied"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("DELETE FROM"))) << message.toStdString();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Jobs WHERE Name='Denied Primary'"), 0);
}
} // namespace
