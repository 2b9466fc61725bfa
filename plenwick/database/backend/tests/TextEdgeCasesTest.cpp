// Texts at the edges on the real server: a zero character is refused with a clear message and
// nothing is stored or cached; an empty text is stored as empty where a text is meant; a text
// longer than its column is reported as too long; a file name holding "\" keeps it.
#include "BackEndTestSupport.h"
#include "PictureTestSupport.h"

#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/ImageImportPosition.h"
#include "plenwick/document/TheDocument.h"
#include "shared/foundation/MyException.h"

#include <functional>

namespace
{

class TextEdgeCasesTest : public BackEndDatabaseTest
{
protected:
    void SetUp() override
    {
        BackEndDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        GetImageImportPosition().followImages = false;
        connection = Connect();
        jobId = InsertTestJob(*connection, QStringLiteral("Texts"));
        document = std::make_unique<TestDocumentSQL>(connection, &owner);
        document->SetJob(jobId, QStringLiteral("Texts"));
    }
    /// What a fresh connection reads.
    QString Stored(const QByteArray& sql) { return Connect()->Execute(sql)->GetScalar().ToString(); }
    static QByteArray Id(const ObjectID& id) { return id.Text().toUtf8(); }

    // Members are destroyed in reverse order, so document, which holds a pointer to owner, goes
    // before it. Keep owner declared above document.
    CTheDocument owner{BackEndNone};
    std::shared_ptr<sql::MySql> connection;
    std::unique_ptr<TestDocumentSQL> document;
    int32_t jobId = 0;
};

TEST_F(TextEdgeCasesTest, ATextWithAZeroCharacterIsRefusedAndNothingOfItKept)
{
    // The zero sits in the middle, so a text cut there would read "Class". That is already the
    // folder's name, so for the folder only the missing exception would show that the text was cut
    // instead of refused.
    const QString withZero = QStringLiteral("Class") + QChar(0) + QStringLiteral("4B");
    const ObjectID folder = document->AddFolder(ObjectID(), QStringLiteral("Class"), DetailsValues());
    const ObjectID subject = document->AddSubject(ObjectID(), QStringLiteral("Ann"), DetailsValues());
    const ObjectID set = document->AddFamilySet(QStringLiteral("Set"));
    const struct
    {
        // Each row tries one change, then asks twice for the old value: stored is SQL for the
        // server, cached asks the back end that made the attempt. The last row compares counts
        // instead of texts: one subject was added above, so both must still say 1.
        const char* what;
        std::function<void()> change;
        QByteArray stored;
        std::function<QString()> cached;
        QString before;
    } cases[] = {
        {"folder name", [&] { document->RenameFolder(folder, withZero); },
         "SELECT Name FROM Folders WHERE FolderID=" + Id(folder),
         [&] { return document->GetFolderName(folder); }, QStringLiteral("Class")},
        {"subject label", [&] { document->SetSubjectLabel(subject, withZero); },
         "SELECT Label FROM SubjectLabels WHERE SubjectID=" + Id(subject),
         [&] { return document->GetSubjectLabel(subject); }, QStringLiteral("Ann")},
        {"family set name", [&] { document->RenameFamilySet(set, withZero); },
         "SELECT Name FROM FamilySets WHERE FamilySetID=" + Id(set),
         [&] { return document->GetFamilySetName(set); }, QStringLiteral("Set")},
        {"new subject's label", [&] { document->AddSubject(ObjectID(), withZero, DetailsValues()); },
         "SELECT COUNT(*) FROM Subjects WHERE JobID=" + QByteArray::number(jobId),
         [&] { return QString::number(document->GetSubjects().size()); }, QStringLiteral("1")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        try
        {
            c.change();
            // This records a failure without leaving the loop, so the value checks below and the
            // remaining cases still run.
            ADD_FAILURE() << "accepted";
        }
        catch (const CMyException& e)
        {
            EXPECT_TRUE(QString::fromLocal8Bit(e.what()).contains(QStringLiteral("zero character")))
                << e.what();
        }
        // Stored opens a connection of its own, so it sees what reached the server and not what
        // the back end remembers. The cached check covers the other half.
        EXPECT_EQ(Stored(c.stored), c.before);
        EXPECT_EQ(c.cached(), c.before);
    }
}

TEST_F(TextEdgeCasesTest, AnEmptyTextIsStoredAsAnEmptyText)
{
    const ObjectID folder = document->AddFolder(ObjectID(), QStringLiteral("Class"), DetailsValues());
    const ObjectID set = document->AddFamilySet(QStringLiteral("Set"));
    const ObjectID family = document->AddFamily(ObjectID(), ObjectID(), QStringLiteral("F"), DetailsValues());
    // Added before the table is run, since here the adding itself is under test; its row below
    // therefore has a change that does nothing.
    const ObjectID empty = document->AddFolder(ObjectID(), QString(), DetailsValues());
    const struct
    {
        // The brackets tell an empty text from a missing one. An empty name gives "[" + "" + "]" =
        // "[]", while CONCAT with a NULL argument is NULL and a missing row gives no text, and
        // neither equals "[]". Where IFNULL is used, a NULL name shows up as "[NULL]" in the
        // failure message.
        const char* what;
        std::function<void()> change;
        QByteArray stored;
    } cases[] = {
        {"folder name", [&] { document->RenameFolder(folder, QString()); },
         "SELECT CONCAT('[',Name,']') FROM Folders WHERE FolderID=" + Id(folder)},
        {"new folder's name", [] {}, "SELECT CONCAT('[',Name,']') FROM Folders WHERE FolderID=" + Id(empty)},
        {"family set name", [&] { document->RenameFamilySet(set, QString()); },
         "SELECT CONCAT('[',IFNULL(Name,'NULL'),']') FROM FamilySets WHERE FamilySetID=" + Id(set)},
        {"family name", [&] { document->SetFamilyName(family, QString()); },
         "SELECT CONCAT('[',IFNULL(Name,'NULL'),']') FROM Families WHERE FamilyID=" + Id(family)},
        {"job tag",
         [&] {
             // The query leaves out 'b', so only the empty tag can produce "[]". GROUP_CONCAT over
             // no rows is NULL, so a dropped empty tag fails the check.
             document->SetFileTags({QString(), QStringLiteral("b")});
         },
         "SELECT CONCAT('[',GROUP_CONCAT(Tag ORDER BY Tag SEPARATOR ''),']') FROM JobTags WHERE Tag<>'b' AND "
         "JobID=" +
             QByteArray::number(jobId)},
        {"folder tag", [&] { document->SetFolderTags(folder, {QString()}); },
         "SELECT CONCAT('[',GROUP_CONCAT(Tag SEPARATOR ''),']') FROM FolderTags WHERE FolderID=" +
             Id(folder)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_NO_THROW(c.change());
        EXPECT_EQ(Stored(c.stored), QStringLiteral("[]"));
    }
}

TEST_F(TextEdgeCasesTest, ATextLongerThanItsColumnIsReportedAsTooLong)
{
    // A job setting's TEXT column keeps 65535 bytes; each text here is longer by a little.
    const struct
    {
        // The three units take 1, 2 and 4 bytes in UTF-8, and the counts bring each text to the
        // same size: 65600 x 1, 32800 x 2 and 16400 x 4 are all 65600 bytes, 65 over the limit. A
        // check that counted characters would pass the last two.
        QString unit;
        int count;
    } cases[] = {{QStringLiteral("x"), 65600}, {QStringLiteral("é"), 32800}, {QStringLiteral("😀"), 16400}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.unit.toStdString());
        HeightSettings settings;
        settings.height1 = c.unit.repeated(c.count);
        try
        {
            document->SetHeightSettings(settings);
            ADD_FAILURE() << "accepted";
        }
        catch (const sql::DatabaseError& e)
        {
            // The server raises this error only in strict SQL mode; otherwise it would cut the
            // text and give a warning, and the "accepted" failure above would be reached.
            EXPECT_EQ(e.ErrorNumber(), 1406) << e.what();
            EXPECT_TRUE(QByteArray(e.what()).contains("Data too long for column")) << e.what();
        }
    }
    // The longest text of four-byte characters that fits: 16383 x 4 = 65532 bytes, and one more
    // character would make 65536.
    HeightSettings fits;
    fits.height1 = QStringLiteral("😀").repeated(16383);
    document->SetHeightSettings(fits);
    EXPECT_EQ(Stored("SELECT TextValue FROM JobSettings WHERE KeyName='IndicatorHeight1' AND JobID=" +
                     QByteArray::number(jobId)),
              fits.height1);
}

TEST_F(TextEdgeCasesTest, AFileNameWithABackslashKeepsIt)
{
    ImageImportItem item;
    item.bitmap = MakeBitmap(8, 6);
    // In a MySQL string literal \r and \0 are escapes, so this name would come back with a
    // carriage return and a zero byte if it were put into a statement unescaped. Only "/"
    // separates folders here: the text is split at the last one, and the backslashes on both sides
    // stay.
    item.name = QStringLiteral("/photos/day 1\\retakes/IMG\\0001.jpg");
    const ObjectID id = document->AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
    EXPECT_EQ(Stored("SELECT Path FROM Images WHERE ImageID=" + Id(id)),
              QStringLiteral("/photos/day 1\\retakes"));
    EXPECT_EQ(Stored("SELECT Filename FROM Images WHERE ImageID=" + Id(id)), QStringLiteral("IMG\\0001.jpg"));
    EXPECT_EQ(Stored("SELECT Name FROM Images WHERE ImageID=" + Id(id)), QStringLiteral("IMG\\0001"));
    // A second back end on its own connection has nothing cached from AddImage, so it has to put
    // the full name together again from the stored parts.
    TestDocumentSQL reader(Connect(), nullptr);
    reader.SetJob(jobId, QStringLiteral("Texts"));
    EXPECT_EQ(reader.GetImageFilename(id), item.name);
}

} // namespace
