// A new database job on the real server: its row, the defaults copied from its season and
// workspace, its auxiliary file, its default detail values and its events.
#include "BackEndTestSupport.h"

#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "shared/foundation/MyException.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{

// A job whose file fields the test sets, recording the values stored for them.
class NewJobDocument : public TestDocumentSQL
{
public:
    using TestDocumentSQL::TestDocumentSQL;
    const DetailsSetup& GetDetailsSetup() const override { return setup; }
    // Keeps the defaults that NewFile stores instead of passing them to the base, so a test can
    // check their number, keys and converted types.
    void SetFileDetail(const QString& fieldKey, const VARIANT& value) override
    {
        stored.emplace_back(fieldKey, Variant(value));
    }
    // No graphic folders: a picture default finds no file.
    QString FindGraphicFile(const QString&) const override { return {}; }
    DetailsSetup setup;
    std::vector<std::pair<QString, Variant>> stored;
};

class DocumentSQLNewFileTest : public BackEndDatabaseTest
{
protected:
    void SetUp() override
    {
        BackEndDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        connection = Connect();
        // The new job copies its defaults from rows in these tables, so the exact counts in the
        // tests hold only if they start empty.
        for (const char* table : {"Paths", "ImageTrims", "HeadGuides", "AsTags"})
            connection->Execute(QByteArray("DELETE FROM ") + table);
        owner.Connect(&events);
        document = std::make_unique<NewJobDocument>(connection, &owner);
    }
    void TearDown() override
    {
        // SetUp may have skipped before making the document, and some tests never open a job, so
        // both are checked before closing.
        if (document && document->IsOpen())
            document->Close();
        document.reset();
    }
    int64_t Scalar(const QByteArray& sql) { return connection->Execute(sql)->GetScalar().ToInt(); }
    QString Text(const QByteArray& sql) { return connection->Execute(sql)->GetScalar().ToString(); }
    int32_t Insert(const QByteArray& sql)
    {
        connection->Execute(sql);
        return static_cast<int32_t>(connection->LastInsertId());
    }
    // The id is known only after NewFile has inserted the row, so this is called after it.
    QByteArray Id() const { return QByteArray::number(document->GetJobId()); }

    std::shared_ptr<sql::MySql> connection;
    CTheDocument owner{0};
    testsupport::EventRecorder events;
    std::unique_ptr<NewJobDocument> document;
    ScriptedMessages messages;
};

// With no properties given, the job gets a key of 8 characters and a global id of 22. The path
// that came in as "SQL:Fresh" gains the new job's number at its end.
TEST_F(DocumentSQLNewFileTest, EmptyPropertiesGiveAFreshKeyAndIdAndTheServerStore)
{
    ASSERT_TRUE(document->NewFile(QStringLiteral("SQL:Fresh"), 0, PropertyMap(), false));
    EXPECT_EQ(events.names,
              QStringList({QStringLiteral("FileNewEvent"), QStringLiteral("QueuesSelectedEvent")}));
    EXPECT_TRUE(document->IsOpen());
    EXPECT_FALSE(document->IsReadOnly());
    EXPECT_EQ(document->GetPathName(), QStringLiteral("SQL:Fresh:%1").arg(document->GetJobId()));
    const QByteArray row = " FROM Jobs WHERE JobID=" + Id();
    EXPECT_EQ(Text("SELECT Name" + row), QStringLiteral("Fresh"));
    EXPECT_EQ(Text("SELECT JobKey" + row).size(), 8);
    EXPECT_EQ(Text("SELECT JobGID" + row).size(), 22);
    // The single count checks all columns at once: it is 1 only if every link is NULL and both
    // flags are set.
    EXPECT_EQ(Scalar("SELECT COUNT(*)" + row +
                     " AND SeasonID IS NULL AND WorkspaceID IS NULL AND AccountID IS NULL "
                     "AND OfferID IS NULL AND Auxiliary IS NULL AND IsPrePaid=1 AND IsActive=1"),
              1);
    // The Auxiliary column is NULL, as checked above, yet the job has its store: without a file
    // name the store is kept on the server.
    EXPECT_TRUE(document->HasAuxiliary());
    EXPECT_TRUE(messages.messages.isEmpty()); // the default colour space goes in silently
    EXPECT_TRUE(document->RemoveFile());      // a new job counts as opened
}

// For each type the season's own row wins over the one without a season, and rows of another
// season are never taken. Trims of type -2 offer 1, 2 and 3 and give 2; type -1 has just the
// general row and gives 4.
TEST_F(DocumentSQLNewFileTest, TheMostSpecificDefaultsOfTheSeasonAreCopied)
{
    const int32_t season = Insert("INSERT INTO Seasons (Code,Description) VALUES ('S','')");
    const int32_t other = Insert("INSERT INTO Seasons (Code,Description) VALUES ('O','')");
    const QByteArray s = QByteArray::number(season);
    const QByteArray o = QByteArray::number(other);
    connection->Execute("INSERT INTO ImageTrims (SeasonID,ImageType,IsOn,X,Y) VALUES (NULL,-2,1,1,1),(" + s +
                        ",-2,1,2,2),(" + o + ",-2,1,3,3),(NULL,-1,1,4,4)");
    connection->Execute("INSERT INTO HeadGuides (SeasonID,ImageType,X,Top) VALUES (" + o + ",-2,9,9),(" + s +
                        ",-2,5,6)");
    // Type 1 has a general and a season row, type 2 only a general one and type 3 only one of the
    // other season. So two tags are copied, "season" and "second".
    connection->Execute("INSERT INTO AsTags (SeasonID,Type,Code) VALUES (NULL,1,'plain'),(" + s +
                        ",1,'season'),(NULL,2,'second'),(" + o + ",3,'other')");
    // The key "season" is in lower case and must still be found. A given key and global id are
    // stored as they are instead of fresh ones being made.
    PropertyMap properties{{QStringLiteral("season"), season},
                           {QStringLiteral("FileKey"), QStringLiteral("ABCD2345")},
                           {QStringLiteral("GlobalID"), QStringLiteral("0123456789abcdefghijkl")},
                           {QStringLiteral("Active"), false}};
    ASSERT_TRUE(document->NewFile(QStringLiteral("SQL:Seasonal"), 0, properties, false));
    const QByteArray job = " WHERE JobID=" + Id();
    EXPECT_EQ(Scalar("SELECT X FROM ImageTrims" + job + " AND ImageType=-2"), 2);
    EXPECT_EQ(Scalar("SELECT X FROM ImageTrims" + job + " AND ImageType=-1"), 4);
    EXPECT_EQ(Scalar("SELECT Top FROM HeadGuides" + job + " AND ImageType=-2"), 6);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM HeadGuides" + job), 1);
    EXPECT_EQ(Text("SELECT Code FROM AsTags" + job + " AND Type=1"), QStringLiteral("season"));
    EXPECT_EQ(Text("SELECT Code FROM AsTags" + job + " AND Type=2"), QStringLiteral("second"));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM AsTags" + job), 2);
    EXPECT_EQ(Text("SELECT JobKey FROM Jobs" + job), QStringLiteral("ABCD2345"));
    EXPECT_EQ(Text("SELECT JobGID FROM Jobs" + job), QStringLiteral("0123456789abcdefghijkl"));
    EXPECT_EQ(Scalar("SELECT IsActive FROM Jobs" + job), 0);
    EXPECT_EQ(Scalar("SELECT SeasonID FROM Jobs" + job), season);
    EXPECT_EQ(document->GetSeasonCode(false), QStringLiteral("S"));
    // No copy leaves a row without a job behind.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ImageTrims WHERE JobID IS NULL"), 4);
}

// "@+" becomes the job name, so "stores/@+" leads to "stores/Tiny Tots". Neither folder exists
// beforehand; both have to be made before the file "tiny.auxiliary".
TEST_F(DocumentSQLNewFileTest, TheAuxiliaryFileIsMadeInANewFolder)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("stores/@+"));
    PropertyMap properties{{QStringLiteral("AuxiliaryName"), QStringLiteral("tiny")},
                           {QStringLiteral("AuxiliaryPath"), folder}};
    ASSERT_TRUE(document->NewFile(QStringLiteral("SQL:Tiny Tots"), 0, properties, false));
    const QString file = root.filePath(QStringLiteral("stores/Tiny Tots/tiny.auxiliary"));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(document->AuxiliaryPath(), file);
    // The row holds the bare name, without the folder or the extension.
    EXPECT_EQ(Text("SELECT Auxiliary FROM Jobs WHERE JobID=" + Id()), QStringLiteral("tiny"));
}

// Covers the ways making the auxiliary file can fail. Each must end in an exception, and a failed
// new job must not stay open or leave its row behind.
TEST_F(DocumentSQLNewFileTest, AFailureLeavesNoJobAndNoFile)
{
    QTemporaryDir root;
    // A plain file placed where the path needs a folder makes the failure certain, as no folder
    // can be made below it.
    QFile blocker(root.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const int64_t jobs = Scalar("SELECT COUNT(*) FROM Jobs");
    // The folder cannot be made below a file: the store fails, the row goes again.
    PropertyMap properties{{QStringLiteral("AuxiliaryName"), QStringLiteral("x")},
                           {QStringLiteral("AuxiliaryPath"), root.filePath(QStringLiteral("blocker/sub"))}};
    try
    {
        document->NewFile(QStringLiteral("SQL:Broken"), 0, properties, false);
        // Reached only if NewFile returns normally; FAIL records the failure and leaves the test.
        FAIL() << "no exception";
    }
    catch (const CMyException& e)
    {
        EXPECT_EQ(e.Error(), static_cast<HRESULT>(0x8004020E));
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("Cannot create auxiliary file: ")), -1);
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Jobs"), jobs);
    EXPECT_FALSE(document->IsOpen());
    // FileNewEvent belongs to a job that was made completely, so a listener must not hear of one
    // that was taken back.
    EXPECT_TRUE(events.names.isEmpty());

    // A file another job names is never replaced; another file only when the user says so.
    const QString taken = root.filePath(QStringLiteral("taken.auxiliary"));
    QFile takenFile(taken);
    ASSERT_TRUE(takenFile.open(QIODevice::WriteOnly));
    takenFile.write("precious");
    takenFile.close();
    // A second job now names the store "taken", which makes the existing file that job's property.
    InsertTestJob(*connection, QStringLiteral("Owner"), 0, 0, 0, QStringLiteral("taken"));
    PropertyMap same{{QStringLiteral("AuxiliaryName"), QStringLiteral("taken")},
                     {QStringLiteral("AuxiliaryPath"), root.path()}};
    // This refusal comes without a question: the message list is still empty afterwards, so the
    // user is not offered to replace the other job's file.
    EXPECT_THROW(document->NewFile(QStringLiteral("SQL:Thief"), 0, same, false), CMyException);
    EXPECT_TRUE(messages.messages.isEmpty());
    // With the name released, the file belongs to no job. The same call now has to ask, and the
    // scripted No ends it with an exception again.
    connection->Execute("UPDATE Jobs SET Auxiliary=NULL WHERE Auxiliary='taken'");
    messages.answers = {IDNO};
    EXPECT_THROW(document->NewFile(QStringLiteral("SQL:Thief"), 0, same, false), CMyException);
    ASSERT_EQ(messages.messages.size(), 1);
    // The file is read again from disk to show that its content survived both refused attempts.
    QFile check(taken);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("precious"));
}

// Three fields, one stored value: the integer default "42" is stored as a number, the field
// without a default text is passed over, and the picture default is dropped because
// FindGraphicFile finds nothing for it.
TEST_F(DocumentSQLNewFileTest, FileFieldsWithADefaultGetTheirValueConverted)
{
    DetailsField number;
    number.key = QStringLiteral("k-number");
    number.name = QStringLiteral("Number");
    number.type = DetailFieldInteger;
    number.valueText = QStringLiteral("42");
    DetailsField none;
    none.key = QStringLiteral("k-none");
    none.name = QStringLiteral("None");
    DetailsField picture;
    picture.key = QStringLiteral("k-picture");
    picture.name = QStringLiteral("Logo");
    picture.type = DetailFieldGraphic;
    picture.valueText = QStringLiteral("no-such-logo-file");
    document->setup.fileFields.Add(number);
    document->setup.fileFields.Add(none);
    document->setup.fileFields.Add(picture);
    ASSERT_TRUE(document->NewFile(QStringLiteral("SQL:Details"), 0, PropertyMap(), false));
    ASSERT_EQ(document->stored.size(), 1u);
    EXPECT_EQ(document->stored[0].first, QStringLiteral("k-number"));
    // The type is checked as well as the value, since a default kept as text would also read as 42
    // to a person.
    EXPECT_EQ(document->stored[0].second.vt, VT_I4);
    EXPECT_EQ(document->stored[0].second.lVal, 42);
}

// A null path counts as success with nothing to do: the result is true, but no job is opened and
// no event fired. Callers cannot take true to mean that a job is open.
TEST_F(DocumentSQLNewFileTest, ANullPathDoesNothing)
{
    EXPECT_TRUE(document->NewFile(QString(), 0, PropertyMap(), false));
    EXPECT_FALSE(document->IsOpen());
    EXPECT_TRUE(events.names.isEmpty());
}

} // namespace
