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
#include "shared/testsupport/TestBitmaps.h"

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
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + aux +
                    ".ImageSizes WHERE Type=-2 AND JobID=" + QByteArray::number(jobId)),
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

// A new job of the database the README makes starts as a new job file does: with the default
// subject fields, and with its pictures shown sharp (from the largest preview kept in the
// auxiliary schema, not from the small thumbnail of the job database).
TEST_F(ReadmeDatabaseSetUp, ANewJobHasTheFieldsOfANewJobFileAndShowsItsPicturesAtTheLargestPreview)
{
    ASSERT_TRUE(SignIn("PW_README_MYSQL"));
    CTheDocument doc(BackEndJobFile, 0);
    NewJob(doc, "Readme Defaults");
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(doc.IsOpen());

    QStringList names;
    const DetailsFields fields = doc.GetSubjectFields();
    for (int i = 0; i < fields.GetCount(); ++i)
        names << fields.GetAt(i).name;
    EXPECT_EQ(names, QStringList({QStringLiteral("Lastname"), QStringLiteral("Firstname"),
                                  QStringLiteral("ID"), QStringLiteral("Birthdate"), QStringLiteral("Email"),
                                  QStringLiteral("Height"), QStringLiteral("Sort")}));

    ImageImportItem item;
    item.bitmap = testsupport::MakeBitmap(1200, 900);
    item.name = QStringLiteral("portrait.jpg");
    const ObjectID image = doc.AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
    ASSERT_FALSE(image.IsEmpty());
    const int32_t jobId = Count("SELECT JobID FROM Jobs WHERE Name='Readme Defaults'");
    const QByteArray aux =
        GlobalMySqlConnection()->QuoteIdentifier(MySqlDatabaseName() + QStringLiteral("_aux"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + aux + ".Images WHERE ImageID=" + image.Text().toLatin1()), 2);

    // The thumbnail holds 64 KiB of pixels at most; the largest preview up to 512 KiB.
    const auto [width, height] = testsupport::SizeOf(doc.GetImageBitmap(image, 1).Get());
    EXPECT_GT(int64_t{width} * height * 3, 400 * 1024) << width << " x " << height;
    EXPECT_LE(int64_t{width} * height * 3, 512 * 1024) << width << " x " << height;
    // The default sets: individual images 100 and 512 KiB, group images 512 KiB.
    EXPECT_EQ(
        Count("SELECT GROUP_CONCAT(CONCAT(Type,':',Size) ORDER BY Type,Size) = '-2:100,-2:512,-1:512' FROM " +
              aux + ".ImageSizes WHERE JobID=" + QByteArray::number(jobId)),
        1);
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
