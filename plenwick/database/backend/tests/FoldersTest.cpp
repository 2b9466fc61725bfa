// The folders of a database job against the server: the id list and tree, insert, move, rename
// and delete with their events and caches, keys and GIDs, values and tags, and the summaries of
// matched images.
#include "DetailsTestSupport.h"

#include "plenwick/document/DocumentEvents.h"

#include <QProcess>
#include <QRegularExpression>

namespace
{
// Fixture for the folder tests with two detail fields, one stored in a column and one without, and
// a recorder for the payload of the folder moves.
class FoldersTest : public DetailsDatabaseTest
{
protected:
    void SetUp() override
    {
        DetailsDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        OpenJob();
        // The apostrophe in the column name tests that names, and not only values, are quoted
        // properly in the statements the back end builds.
        AddColumn("FolderDetails", QStringLiteral("Teacher's name"));
        teacher = InsertField("NULL,NULL,NULL,NULL", 2, 1, QStringLiteral("Teacher's name"));
        // This field has no column in FolderDetails and belongs to this job alone, so its values
        // take the other way of storing from those of the field above.
        room = InsertField("NULL,NULL,NULL," + Job(), 2, 2, QStringLiteral("Room"), DetailFieldInteger);
        // The payload of the move events.
        moves.describe = testsupport::EventsOf<ObjectMoveEvent>(
            [](const ObjectMoveEvent& move)
            {
                // Gives "id:old>new". The root has an empty text, so a move of folder 7 from 3 to
                // the root reads "7:3>".
                return move.id.Text() + QLatin1Char(':') + move.oldParent.Text() + QLatin1Char('>') +
                       move.newParent.Text();
            });
        owner->Connect(&moves);
    }
    void TearDown() override
    {
        // owner is null after a skipped SetUp.
        if (owner)
            owner->Disconnect(&moves);
        DetailsDatabaseTest::TearDown();
    }

    // Runs a query through the mariadb command-line client on the suite's database: its rows.
    QStringList ClientRows(const QString& query)
    {
        // The client is a process with its own connection, so it shows what is really in the
        // tables, apart from the session and the caches of the back end.
        TestServer server;
        TestServer::FromEnvironment(server);
        QProcess client;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MYSQL_PWD"), server.password); // not on the command line
        client.setProcessEnvironment(environment);
        // Batch mode without column names prints one plain line per row and no header, which is
        // what lets the output be split into rows below.
        client.start(QStringLiteral("mariadb"),
                     {QStringLiteral("--host=") + server.host, QStringLiteral("--port=%1").arg(server.port),
                      QStringLiteral("--user=") + server.user, QStringLiteral("--batch"),
                      QStringLiteral("--skip-column-names"), QStringLiteral("--execute=") + query,
                      s_database->Name()});
        // This also fails when the client could not be started, for instance because it is not
        // installed.
        EXPECT_TRUE(client.waitForFinished(30000));
        EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
        // Skipping empty parts drops the piece after the last line break, but a row whose only
        // column is empty would be lost too.
        return QString::fromUtf8(client.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    testsupport::EventRecorder moves;
    QString teacher;
    QString room;
};

// FamiliesTest.cpp has a function of the same name; the unnamed namespaces keep the two apart.
Variant TextValue(const char* text)
{
    return Variant(QString::fromUtf8(text).toStdU16String());
}

TEST_F(FoldersTest, IdsAreInNumericOrderAndANewRootFolderJoinsTheListWithoutARead)
{
    // As texts "100000" comes before "99999", so these ids tell an order by number from an order
    // by text. They are inserted out of order and before the list is first read.
    for (const char* id : {"100000", "99999", "100001"})
        Run("INSERT INTO Folders (FolderID,JobID,Name) VALUES (" + QByteArray(id) + "," + Job() + ",'x')");
    EXPECT_EQ(document->GetFolders(), (ObjectIDList{"99999", "100000", "100001"}));

    // The automatic id follows the highest one in the table, so the new folder belongs at the end
    // of the list.
    const ObjectID school = document->AddFolder(ObjectID(), QStringLiteral("School"), DetailsValues());
    EXPECT_EQ(TakeEvents(), (QStringList{"AddFolderEvent", "FolderEvent"}));
    // Rows joins the columns with a bar: no parent, a key of 8 characters and a GID of 22.
    EXPECT_EQ(
        Rows("SELECT ParentID IS NULL,LENGTH(FolderKey),LENGTH(FolderGID) FROM Folders WHERE FolderID=" +
             school.Text().toUtf8()),
        QStringList{"1|8|22"});
    const int executed = StatementsExecuted();
    EXPECT_EQ(document->GetFolders().back(), school);
    EXPECT_TRUE(document->FolderExists(school));
    EXPECT_FALSE(document->FolderExists(ObjectID("424242")));
    EXPECT_EQ(document->GetFolderName(school), QStringLiteral("School"));
    EXPECT_EQ(document->GetFolderKey(school).size(), 8);
    EXPECT_EQ(document->GetFolderGID(school),
              Scalar("SELECT FolderGID FROM Folders WHERE FolderID=" + school.Text().toUtf8()).toLatin1());
    // The Scalar read in between is not counted, as the count follows the session of the back end.
    EXPECT_EQ(StatementsExecuted(), executed); // all from the caches
}

// Each change as a table of cases: its events, and what the database and a new back end show.
TEST_F(FoldersTest, ChangesStoreFirstThenAnnounce)
{
    // The class starts below the school with both values set, so the cases below have a parent, a
    // text and a number to change.
    const ObjectID school = document->AddFolder(ObjectID(), QStringLiteral("School"), DetailsValues());
    DetailsValues values;
    values.SetValue(teacher, TextValue("Mrs O'Hara"));
    values.SetValue(room, Variant(LONG(12)));
    const ObjectID klass = document->AddFolder(school, QStringLiteral("4B"), values);
    TakeEvents();
    // Loads the children of the school into the cache, so that the check after the moves tests
    // whether the cache follows.
    EXPECT_EQ(document->GetChildFolders(school), ObjectIDList{klass});

    // The rows build on each other. After the move to the root, a second move there goes onto the
    // parent the folder already has and does nothing. Likewise room goes from 12 to 14 once, and
    // setting 14 again does nothing.
    const struct
    {
        const char* what;
        std::function<void()> change;
        QStringList events;
    } cases[] = {
        {"rename",
         [&] { document->RenameFolder(klass, QStringLiteral("Class 4B")); },
         {"RenameFolderEvent", "FolderEvent"}},
        {"move to the root",
         [&] { document->MoveFolder(klass, ObjectID()); },
         {"MoveFolderEvent", "FolderEvent"}},
        {"move onto its parent", [&] { document->MoveFolder(klass, ObjectID()); }, {}},
        {"move onto itself", [&] { document->MoveFolder(klass, klass); }, {}},
        {"key",
         [&] { document->SetFolderKey(klass, QStringLiteral("KEY4B234")); },
         {"ChangeFolderEvent", "FolderEvent"}},
        {"exclude online",
         [&] { document->SetFolderExcludeOnline(klass, 0x12); },
         {"FolderChangedEvent", "FolderEvent"}},
        {"tags",
         [&] {
             document->SetFolderTags(klass, {QStringLiteral("it's"), QStringLiteral("b")});
         },
         {"FolderTagsEvent", "FolderEvent"}},
        {"tags of no folder", [&] { document->SetFolderTags(ObjectID(), {QStringLiteral("x")}); }, {}},
        {"one value",
         [&] { document->SetFolderDetail(klass, room, Variant(LONG(14))); },
         {"FolderChangedEvent"}},
        {"the same value", [&] { document->SetFolderDetail(klass, room, Variant(LONG(14))); }, {}},
        {"all values",
         [&]
         {
             // Room is left out on purpose: the new values replace the whole set, so the 14 stored
             // before must be gone afterwards.
             DetailsValues next;
             next.SetValue(teacher, TextValue("Mr Lee"));
             document->SetFolderDetails(klass, next);
         },
         {"FolderChangedEvent", "FolderChangedEvent"}},
    };
    for (const auto& c : cases)
    {
        const int executed = StatementsExecuted();
        c.change();
        EXPECT_EQ(TakeEvents(), c.events) << c.what;
        // A case without events must also be free of statements: the back end has to see that
        // nothing changes before it goes to the server.
        if (c.events.isEmpty())
        {
            EXPECT_EQ(StatementsExecuted(), executed) << c.what;
        }
    }
    // This recorder was not cleared between the cases, so a single entry proves that the moves
    // onto the parent and onto the folder itself were not announced.
    EXPECT_EQ(moves.names, QStringList{klass.Text() + ":" + school.Text() + ">"});
    EXPECT_EQ(document->GetRootFolders(), (ObjectIDList{school, klass}));
    EXPECT_TRUE(document->GetChildFolders(school).isEmpty());

    // The new back end has to read the rows, so these checks show what the cases stored.
    auto fresh = Reopened();
    const FolderRecord record = fresh->GetFolderRecord(klass);
    EXPECT_EQ(record.name, QStringLiteral("Class 4B"));
    EXPECT_EQ(record.key, QStringLiteral("KEY4B234"));
    EXPECT_EQ(record.excludeOnline, 0x12);
    EXPECT_EQ(QString::fromStdU16String(Variant(record.details.GetValue(teacher)).ToText()),
              QStringLiteral("Mr Lee"));
    // Absent, not merely empty or zero.
    EXPECT_FALSE(record.details.HasValue(room));
    EXPECT_EQ(fresh->GetFolderTags(klass), (TextSet{QStringLiteral("it's"), QStringLiteral("b")}));
    EXPECT_EQ(fresh->GetParentFolder(klass), ObjectID());
    EXPECT_EQ(fresh->FindFolderByKey(QStringLiteral("KEY4B234")), klass);
}

// The schema takes the folder's satellites with it and unlinks what points at it; the caches
// follow. The rows are counted through the mariadb client.
TEST_F(FoldersTest, DeletingAFolderLeavesNoRowThatNamesIt)
{
    DetailsValues values;
    values.SetValue(teacher, TextValue("T"));
    values.SetValue(room, Variant(LONG(3)));
    // Three levels, school, folder and child, so that the deletion has a parent above and a child
    // below.
    const ObjectID school = document->AddFolder(ObjectID(), QStringLiteral("School"), DetailsValues());
    const ObjectID folder = document->AddFolder(school, QStringLiteral("4B"), values);
    const ObjectID child = document->AddFolder(folder, QStringLiteral("Group"), DetailsValues());
    document->SetFolderTags(folder, {QStringLiteral("t")});
    const QByteArray id = folder.Text().toUtf8();
    // The subject and the family each name the folder twice, once as the home folder and once
    // through a link, because these are stored in different tables.
    const ObjectID subject = document->AddSubject(folder, QString(), DetailsValues());
    document->AddSubjectFolder(subject, folder);
    const ObjectID family =
        document->AddFamily(ObjectID(), folder, QStringLiteral("Family"), DetailsValues());
    document->AddFamilyFolder(family, folder);
    Run("INSERT INTO Orders (JobID) VALUES (" + Job() + ")");
    // LAST_INSERT_ID is the order just inserted, so this statement has to follow directly on the
    // same connection.
    Run("INSERT INTO OrderItems (OrderID,FolderID) VALUES (LAST_INSERT_ID()," + id + ")");
    // Every cache that can know the folder knows it now.
    EXPECT_EQ(document->GetParentFolder(child), folder);
    EXPECT_EQ(document->GetChildFolders(folder), ObjectIDList{child});
    EXPECT_EQ(document->GetSubjectHomeFolder(subject), folder);
    EXPECT_TRUE(document->IsSubjectInFolder(subject, folder));
    EXPECT_EQ(document->GetFolderFamilies(folder), ObjectIDList{family});
    EXPECT_TRUE(document->IsFamilyInFolder(family, folder));
    const ObjectIDList rootsBefore = document->GetRootFolders();
    TakeEvents();

    document->DeleteFolder(folder);
    EXPECT_EQ(TakeEvents(), (QStringList{"RemoveFolderEvent", "FolderEvent"}));
    // Counts cannot be negative, so a sum of 0 proves that each of the ten is 0. The last one
    // looks for children that still name the folder as their parent.
    const QString satellites = "SELECT (SELECT COUNT(*) FROM Folders WHERE FolderID=" + id +
                               ")+(SELECT COUNT(*) FROM FolderDetails WHERE FolderID=" + id +
                               ")+(SELECT COUNT(*) FROM FolderExtras WHERE FolderID=" + id +
                               ")+(SELECT COUNT(*) FROM FolderTags WHERE FolderID=" + id +
                               ")+(SELECT COUNT(*) FROM OrderItems WHERE FolderID=" + id +
                               ")+(SELECT COUNT(*) FROM SubjectFolders WHERE FolderID=" + id +
                               ")+(SELECT COUNT(*) FROM FamilyFolders WHERE FolderID=" + id +
                               ")+(SELECT COUNT(*) FROM Subjects WHERE FolderID=" + id +
                               ")+(SELECT COUNT(*) FROM Families WHERE FolderID=" + id +
                               ")+(SELECT COUNT(*) FROM Folders WHERE ParentID=" + id + ")";
    EXPECT_EQ(ClientRows(satellites), QStringList{"0"});
    // The child is not deleted along with its parent; its row stays and has no parent now.
    EXPECT_EQ(ClientRows("SELECT ParentID IS NULL FROM Folders WHERE FolderID=" + child.Text()),
              QStringList{"1"});

    // The caches answer as the database does.
    EXPECT_FALSE(document->FolderExists(folder));
    EXPECT_EQ(document->GetParentFolder(child), ObjectID());
    // The child becomes a root folder. It is not handed up to the school, whose list of children
    // is empty in the next check.
    EXPECT_EQ(document->GetRootFolders(), (ObjectIDList{school, child}));
    EXPECT_TRUE(document->GetChildFolders(school).isEmpty());
    EXPECT_EQ(document->GetSubjectHomeFolder(subject), ObjectID());
    EXPECT_FALSE(document->IsSubjectInFolder(subject, folder));
    EXPECT_EQ(document->GetFamilyFolder(family), ObjectID());
    EXPECT_TRUE(document->GetFamiliesWithoutFolder().contains(family));
    EXPECT_FALSE(document->IsFamilyInFolder(family, folder));
    // The list taken before the deletion is a value of its own and is not changed when the cache
    // is.
    EXPECT_EQ(rootsBefore, ObjectIDList{school});
}

TEST_F(FoldersTest, GlobalIdsAndKeys)
{
    // The id given serves as the source of the GID; the row itself gets a new id.
    FolderRecord given;
    given.id = ObjectID("77");
    given.name = QStringLiteral("Copied");
    const ObjectID copied = document->InsertFolder(given, ObjectID());
    EXPECT_EQ(Scalar("SELECT FolderGID FROM Folders WHERE FolderID=" + copied.Text().toUtf8()).toLatin1(),
              GidToText(ObjectID("77")));
    // A fresh GID is the one cached and the one stored.
    const ObjectID fresh = document->AddFolder(ObjectID(), QStringLiteral("New"), DetailsValues());
    const QByteArray stored =
        Scalar("SELECT FolderGID FROM Folders WHERE FolderID=" + fresh.Text().toUtf8()).toLatin1();
    EXPECT_EQ(document->GetFolderGID(fresh), stored);
    EXPECT_EQ(document->FindFolderByGID(stored), fresh);
    // A row made by another program without a GID answers one derived from its id; the row keeps
    // NULL.
    Run("INSERT INTO Folders (JobID,Name) VALUES (" + Job() + ",'other')");
    const ObjectID other(Scalar("SELECT LAST_INSERT_ID()"));
    // The derived GID is an answer only. The next check reads NULL, written as "-", so asking did
    // not store it.
    EXPECT_EQ(document->GetFolderGID(other), GidToText(other));
    EXPECT_EQ(Rows("SELECT FolderGID FROM Folders WHERE FolderID=" + other.Text().toUtf8()),
              QStringList{"-"});
    // Parents of a root folder and of no folder.
    EXPECT_EQ(document->GetParentFolder(other), ObjectID());
    // An unknown folder and a root folder give the same answer, so the parent alone does not tell
    // whether a folder exists.
    EXPECT_EQ(document->GetParentFolder(ObjectID("424242")), ObjectID());
    EXPECT_EQ(document->GetFolderName(ObjectID("424242")), QString());

    // A new key of a folder never read is stored and leaves it uncached.
    auto backEnd = Reopened(true);
    const QString key = backEnd->RenewFolderKey(other);
    EXPECT_TRUE(TakeEvents().isEmpty());
    EXPECT_EQ(Scalar("SELECT FolderKey FROM Folders WHERE FolderID=" + other.Text().toUtf8()), key);
    const int executed = StatementsExecuted();
    EXPECT_EQ(backEnd->GetFolderKey(other), key);
    // The count must rise: the renewal wrote the key without keeping a record, so the first
    // question has to read the whole row.
    EXPECT_GT(StatementsExecuted(), executed);
}

TEST_F(FoldersTest, MatchSummaryAndPrimaryImage)
{
    const ObjectID folder = document->AddFolder(ObjectID(), QStringLiteral("F"), DetailsValues());
    QStringList images;
    for (int number = 1; number <= 4; ++number)
    {
        Run("INSERT INTO Images (JobID,Type,Number,ImageKey) VALUES (" + Job() + ",-2," +
            QByteArray::number(number) + ",'K" + QByteArray::number(number) + "')");
        // The ids are collected in the order of the image numbers, so an index into the list is a
        // position from first to last.
        images << Scalar("SELECT LAST_INSERT_ID()");
    }
    // From first to last: an image, a primary, an image, a primary.
    for (int i = 0; i < 4; ++i)
        Run("INSERT INTO ImageMatches (ImageID,IsLocked,IsPrimary,FolderID) VALUES (" + images[i].toUtf8() +
            ",0," + (i % 2 ? "1" : "0") + "," + folder.Text().toUtf8() + ")");
    for (const bool first : {false, true})
    {
        // The setting is changed directly in the job's row, so each round opens a new back end to
        // read it.
        Run(QByteArray("UPDATE Jobs SET IsPrimaryImageFirst=") + (first ? "1" : "0") +
            " WHERE JobID=" + Job());
        auto backEnd = Reopened();
        EXPECT_TRUE(backEnd->FolderHasImages(folder));
        EXPECT_EQ(backEnd->GetFolderImages(folder).size(), 4);
        // Positions 1 and 3 are the primaries. With the setting on, the first of them is chosen,
        // image 1; with it off, the last, image 3.
        EXPECT_EQ(backEnd->GetFolderPrimaryImage(folder), ObjectID(images[first ? 1 : 3]));
        const MatchSummary summary = backEnd->GetFolderMatchSummary(folder);
        // Four images are matched and two of them are primaries, yet the count is 1: with a
        // primary the folder counts as one.
        EXPECT_EQ(summary.count, 1);
        EXPECT_TRUE(summary.primary);
        EXPECT_FALSE(summary.blanks);
    }
    Run("UPDATE ImageMatches SET IsPrimary=0 WHERE FolderID=" + folder.Text().toUtf8());
    // The flags were changed past the back ends, so a new one is needed to see them.
    auto backEnd = Reopened();
    EXPECT_EQ(backEnd->GetFolderMatchSummary(folder).count, 4); // without a primary every image counts
    EXPECT_FALSE(backEnd->FolderHasImages(ObjectID("424242")));
}
} // namespace
