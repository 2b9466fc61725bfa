// The auxiliary store in a database job's properties on the real server: switching between the
// server's store and a file asks first (the pictures stay behind) and announces only what was
// done; renaming moves the file; a new sub-sample set rewrites the size steps.
#include "BackEndTestSupport.h"

#include "plenwick/database/backend/Auxiliary.h"
#include "plenwick/database/backend/SqlJobUi.h"
#include "plenwick/document/TheDocument.h"
#include "shared/foundation/MyException.h"

#include <QFile>
#include <QTemporaryDir>

namespace
{

// Stands in for the properties dialog while it lives: the constructor installs it and keeps the
// previous one, which the destructor puts back. An edit records what was asked, answers with the
// prepared choice and returns true, as if the user had accepted.
class PropertiesUi : public SqlJobUi
{
public:
    PropertiesUi() { m_previous = SetSqlJobUi(this); }
    ~PropertiesUi() override { SetSqlJobUi(m_previous); }
    bool EditJobProperties(sql::Server&, const SqlJobPropertiesRequest& asked, SqlJobChoice& answer) override
    {
        request = asked;
        answer = choice;
        return true;
    }
    void SetMainFrameTitle(const QString&) override {}
    SqlJobPropertiesRequest request;
    SqlJobChoice choice;

private:
    SqlJobUi* m_previous = nullptr;
};

// Each test opens a job on the server's store or on a file in a temporary folder, sets the
// dialog's answer with Choose, edits the properties, and then checks messages, events, the job row
// and the files.
class PropertiesAuxiliaryTest : public BackEndDatabaseTest
{
protected:
    void SetUp() override
    {
        BackEndDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        connection = Connect();
        // With the old rows gone, the temporary folder is the only path, so a job's store name
        // leads to a file in it.
        for (const char* table : {"Paths", "SubSampleSizes", "SubSamples"})
            connection->Execute(QByteArray("DELETE FROM ") + table);
        auto insert = connection->Prepare("INSERT INTO Paths (Type,Sequence,Path) VALUES (0,1,?)", 1);
        insert->SetParam(0, sql::Value(folder.path()));
        insert->Execute();
        owner.Connect(&events);
        document = std::make_unique<TestDocumentSQL>(connection, &owner);
    }
    void TearDown() override
    {
        // After a skipped set-up there is no document, hence the null check before the question
        // whether it is open.
        if (document && document->IsOpen())
            document->Close();
        document.reset();
    }
    // A job with the store file `name` (none: the server's store), opened.
    int32_t Open(const QString& name)
    {
        if (!name.isEmpty())
        {
            // The file exists before the job is opened. The job row holds the bare name, such as
            // "local", while the file is called local.auxiliary.
            EXPECT_TRUE(OpenSqliteAuxiliary(folder.filePath(name + AuxiliaryFileExtension()), true, true));
        }
        jobId = InsertTestJob(*connection, QStringLiteral("Props"), 0, 0, 0, name);
        EXPECT_TRUE(
            document->OpenFile(QStringLiteral("SQL:Props:%1").arg(jobId), CTheDocumentSQL::OpenNoColorSpace));
        // Drops the events of opening, so that the tests see only those of the edit.
        events.names.clear();
        return jobId;
    }
    // The choice stays set until the next call, so a test can run the same edit twice with
    // different answers to the question.
    void Choose(const QString& name, const QString& path, int32_t subSample = -1)
    {
        ui.choice = SqlJobChoice{-1, QStringLiteral("Props"), -1, -1, -1, subSample, -1, name, path};
    }
    // NULL means the server's store. It is returned as '<null>' to tell it from an empty name.
    QString Auxiliary()
    {
        return connection
            ->Execute("SELECT IFNULL(Auxiliary,'<null>') FROM Jobs WHERE JobID=" + QByteArray::number(jobId))
            ->GetScalar()
            .ToString();
    }
    // Stores a set of type -2, the type later asked for with GetImageSizes(-2), with one row per
    // pair of size and quality, and returns the set's id.
    int32_t SubSample(std::initializer_list<std::pair<int, int>> sizes)
    {
        connection->Execute("INSERT INTO SubSamples (Type,Description,IsDefault) VALUES (-2,'set',0)");
        const auto id = static_cast<int32_t>(connection->LastInsertId());
        for (const auto& [size, quality] : sizes)
            connection->Execute("INSERT INTO SubSampleSizes VALUES (" + QByteArray::number(id) + "," +
                                QByteArray::number(size) + "," + QByteArray::number(quality) + ")");
        return id;
    }

    // Declared first and so destroyed last: the folder is removed only after the document has let
    // go of its files.
    QTemporaryDir folder;
    PropertiesUi ui;
    ScriptedMessages messages;
    std::shared_ptr<sql::MySql> connection;
    CTheDocument owner{0};
    testsupport::EventRecorder events;
    std::unique_ptr<TestDocumentSQL> document;
    int32_t jobId = 0;
};

// Lists are compared whole, so exactly one event is expected, with nothing before or after it.
const QStringList kChanged{QStringLiteral("PropertiesChangeEvent")};

TEST_F(PropertiesAuxiliaryTest, SwitchingToTheServersStoreAsksFirstAndKeepsTheOldFile)
{
    Open(QStringLiteral("local"));
    const QString file = folder.filePath(QStringLiteral("local.auxiliary"));
    // An empty name and path choose the server's store.
    Choose(QString(), QString());

    messages.answers = {IDNO};
    // Answering no still lets the edit return true. The refusal shows in the missing event and in
    // the job keeping its name and local store.
    ASSERT_TRUE(document->EditProperties(nullptr));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].contains(file)) << messages.messages[0].toStdString();
    EXPECT_TRUE(events.names.isEmpty());
    EXPECT_EQ(Auxiliary(), QStringLiteral("local"));
    EXPECT_TRUE(document->GetAuxiliaryStore(false, false)->IsLocal());

    messages.answers = {IDYES};
    ASSERT_TRUE(document->EditProperties(nullptr));
    EXPECT_EQ(events.names, kChanged);
    EXPECT_EQ(Auxiliary(), QStringLiteral("<null>"));
    EXPECT_FALSE(document->GetAuxiliaryStore(false, false)->IsLocal());
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(PropertiesAuxiliaryTest, SwitchingToAFileThatCannotBeMadeAnnouncesNothing)
{
    Open(QString());
    {
        // A plain file where a folder would be needed: "blocker/sub" can't be created below it.
        // The inner scope closes the file before the edit.
        QFile blocker(folder.filePath(QStringLiteral("blocker")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    Choose(QStringLiteral("new"), folder.filePath(QStringLiteral("blocker/sub")));
    messages.answers = {IDYES};
    ASSERT_TRUE(document->EditProperties(nullptr));
    // One message in all, although the switch was agreed to and then failed.
    EXPECT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(events.names.isEmpty());
    EXPECT_EQ(Auxiliary(), QStringLiteral("<null>"));
    EXPECT_FALSE(document->GetAuxiliaryStore(false, false)->IsLocal());

    // Into a folder that can be made: the job has its own file from now on.
    Choose(QStringLiteral("new"), folder.filePath(QStringLiteral("stores")));
    messages.answers = {IDYES};
    ASSERT_TRUE(document->EditProperties(nullptr));
    EXPECT_EQ(events.names, kChanged);
    EXPECT_EQ(Auxiliary(), QStringLiteral("new"));
    // The folder "stores" did not exist before, so the switch has to create it along with the
    // file.
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("stores/new.auxiliary"))));
    EXPECT_TRUE(document->GetAuxiliaryStore(false, false)->IsLocal());
}

TEST_F(PropertiesAuxiliaryTest, RenamingMovesTheFileWithItsPicturesWithoutAQuestion)
{
    Open(QStringLiteral("before"));
    // This row marks the store: finding it after the rename proves that the file was moved and not
    // made anew.
    document->GetAuxiliaryStore(true, false)
        ->Prepare("INSERT INTO Masks (ExtMaskID,Filename,Image) VALUES (7,'m','x')")
        ->Execute();
    // A new name with an empty path keeps the file in its folder.
    Choose(QStringLiteral("after"), QString());
    ASSERT_TRUE(document->EditProperties(nullptr));
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(events.names, kChanged);
    EXPECT_EQ(Auxiliary(), QStringLiteral("after"));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("before.auxiliary"))));
    EXPECT_EQ(document->AuxiliaryPath(), folder.filePath(QStringLiteral("after.auxiliary")));
    EXPECT_EQ(document->GetAuxiliaryStore(false, false)
                  ->Prepare("SELECT COUNT(*) FROM Masks")
                  ->Execute()
                  ->GetScalar()
                  .ToInt(),
              1);

    // A name with a folder part moves nothing.
    Choose(QStringLiteral("../outside"), QString());
    // Clears the event of the successful rename, so the check below covers the refused one alone.
    events.names.clear();
    EXPECT_THROW(document->EditProperties(nullptr), CMyException);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("after.auxiliary"))));
    EXPECT_TRUE(events.names.isEmpty());
}

TEST_F(PropertiesAuxiliaryTest, ANewSubSampleSetRewritesTheIndividualSizeSteps)
{
    Open(QStringLiteral("sizes"));
    // The sizes go in as 400, 100 and are expected back in ascending order, each still with its
    // own quality.
    const int32_t set = SubSample({{400, 90}, {100, 50}});
    // The store's name is the one already open, so only the sub-sample set changes.
    Choose(QStringLiteral("sizes"), QString(), set);
    ASSERT_TRUE(document->EditProperties(nullptr));
    EXPECT_EQ(events.names, kChanged);
    EXPECT_EQ(document->GetImageSizes(-2), (std::vector<AuxiliaryImageSize>{{100, 50}, {400, 90}}));
    // Opening the job again shows that the new steps were stored and not merely held in memory.
    ASSERT_TRUE(document->ReopenFile(CTheDocumentSQL::OpenNoColorSpace));
    EXPECT_EQ(document->GetImageSizes(-2), (std::vector<AuxiliaryImageSize>{{100, 50}, {400, 90}}));
}

} // namespace
