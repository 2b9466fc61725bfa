// The database job's lifecycle on the real server: open, reopen, close, refresh and delete
// with their events, the auxiliary question, the active mark, freezing and new ids.
#include "BackEndTestSupport.h"

#include "plenwick/database/Sqlite.h"
#include "plenwick/database/backend/Auxiliary.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "shared/foundation/MyException.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>

namespace
{

// The document talks to the server through a recording wrapper and reports to `owner`, where
// `events` listens. The two Qt signals are added to the same list of names, so the tests can check
// how signals and events interleave. Test data goes straight through `connection` and stays out of
// the recorded statements.
class DocumentSQLFileTest : public BackEndDatabaseTest
{
protected:
    void SetUp() override
    {
        BackEndDatabaseTest::SetUp();
        // Without this return a skipped test would still try to connect.
        if (IsSkipped())
            return;
        connection = Connect();
        // Wraps the same connection, so the document and the test work in one server session.
        counting = std::make_shared<CountingServer>(connection);
        // Folder rows belong to no single job. One left by an earlier test would change where this
        // test's auxiliary files are looked for.
        connection->Execute("DELETE FROM Paths");
        // RemoveFileRollsEveryStatementBackWhenOneFails creates this trigger. If that test stops
        // early, the trigger remains on the server, so it is dropped before and after each test.
        connection->Execute("DROP TRIGGER IF EXISTS JobsRefuseOfferUnlink");
        owner.Connect(&events);
        document = std::make_unique<TestDocumentSQL>(counting, &owner);
        QObject::connect(document.get(), &CTheDocumentImpl::fileClosing,
                         [this] { events.names << QStringLiteral("fileClosing"); });
        QObject::connect(document.get(), &CTheDocumentImpl::fileClosed,
                         [this] { events.names << QStringLiteral("fileClosed"); });
    }
    // Closes and destroys the document while its owner and the recorder still exist, since closing
    // fires events into them. After a skip both pointers are null, hence the checks.
    void TearDown() override
    {
        if (document && document->IsOpen())
            document->Close();
        document.reset();
        if (connection)
            connection->Execute("DROP TRIGGER IF EXISTS JobsRefuseOfferUnlink");
    }

    int64_t Count(const QByteArray& sql) { return connection->Execute(sql)->GetScalar().ToInt(); }

    // A Paths row of type 0 (auxiliary files) naming `folder` for every job.
    void AddAuxiliaryFolder(const QString& folder)
    {
        // The path is bound as a parameter, so no character in a temporary folder's name can
        // disturb the statement. The second argument matches the number of placeholders, as it
        // does in SetAuxiliary.
        auto insert = connection->Prepare("INSERT INTO Paths (Type,Sequence,Path) VALUES (0,1,?)", 1);
        insert->SetParam(0, sql::Value(folder));
        insert->Execute();
    }
    // A real, empty auxiliary store file at `path`.
    static void MakeSqliteFile(const QString& path) { ASSERT_TRUE(OpenSqliteAuxiliary(path, true, true)); }
    // Takes the name without its extension: "maple" in the row leads to a search for
    // maple.auxiliary.
    void SetAuxiliary(int32_t jobId, const QString& name)
    {
        auto update = connection->Prepare("UPDATE Jobs SET Auxiliary=? WHERE JobID=?", 2);
        update->SetParam(0, sql::Value(name));
        update->SetParam(1, sql::Value(jobId));
        update->Execute();
    }

    std::shared_ptr<sql::MySql> connection;
    std::shared_ptr<CountingServer> counting;
    CTheDocument owner{0};
    testsupport::EventRecorder events;
    std::unique_ptr<TestDocumentSQL> document;
    // Stands in for the message boxes: `answers` supplies the replies and `messages` collects the
    // texts that were asked or shown.
    ScriptedMessages messages;
};

const QStringList kOpenEvents = {QStringLiteral("FileOpenEvent"), QStringLiteral("QueuesSelectedEvent")};
// The order matters. The freeze pair encloses the whole close, and each Qt signal directly follows
// the event of the same stage.
const QStringList kCloseEvents = {QStringLiteral("FileFreezeEvent"), QStringLiteral("FileClosingEvent"),
                                  QStringLiteral("fileClosing"),     QStringLiteral("FileCloseEvent"),
                                  QStringLiteral("fileClosed"),      QStringLiteral("FileUnfreezeEvent")};

TEST_F(DocumentSQLFileTest, OpenTakesTheIdFromThePathAndReadsTheJobRow)
{
    // The comma operator runs the insert first and then asks the same connection for the new id;
    // on another connection the id would not be known.
    const int32_t season = static_cast<int32_t>(
        (connection->Execute("INSERT INTO Seasons (Code,Description) VALUES ('F26','Fall')"),
         connection->LastInsertId()));
    const int32_t jobId = InsertTestJob(*connection, QStringLiteral("Oak Hill"), season);
    // The two flags get opposite values, so reading one column in place of the other fails the
    // checks below.
    connection->Execute("UPDATE Jobs SET OfferID=7,IsPrePaid=0,IsPrimaryImageFirst=1 WHERE JobID=" +
                        QByteArray::number(jobId));
    // The name part of the path does not matter, only the id after the last colon.
    ASSERT_TRUE(document->OpenFile(QStringLiteral("SQL:Another name:%1").arg(jobId),
                                   CTheDocumentSQL::OpenNoAuxiliary));
    EXPECT_EQ(events.names, kOpenEvents);
    EXPECT_TRUE(document->IsOpen());
    EXPECT_EQ(document->GetJobId(), jobId);
    EXPECT_EQ(document->GetTitle(), QStringLiteral("Oak Hill"));
    // The path is rebuilt from the name in the row, so "Another name" from the opening path is
    // gone.
    EXPECT_EQ(document->GetPathName(), QStringLiteral("SQL:Oak Hill:%1").arg(jobId));
    EXPECT_EQ(document->SeasonId(), season);
    EXPECT_EQ(document->OfferId(), 7);
    EXPECT_FALSE(document->IsPrePaid());
    EXPECT_TRUE(document->IsPrimaryImageFirst());
    EXPECT_EQ(document->GetSeasonCode(false), QStringLiteral("F26"));
    // No statement text carries the id: it is bound.
    for (const QByteArray& text : counting->prepared)
    {
        // Looks for the id in plain and in quoted form. For job 12 neither JobID=12 nor JobID='12
        // may appear in a prepared text.
        EXPECT_EQ(text.indexOf("JobID=" + QByteArray::number(jobId)), -1) << text.constData();
        EXPECT_EQ(text.indexOf("JobID='" + QByteArray::number(jobId)), -1) << text.constData();
    }
    // Statements run without preparation must not touch the Jobs table at all.
    for (const QByteArray& text : counting->executed)
        EXPECT_EQ(text.indexOf("Jobs"), -1) << text.constData();
}

TEST_F(DocumentSQLFileTest, OpeningAnotherJobClosesTheFirstWithTheWholeCloseSequence)
{
    const int32_t first = OpenNewTestJob(*document, *counting, QStringLiteral("First"));
    const int32_t second = InsertTestJob(*connection, QStringLiteral("Second"));
    events.names.clear();
    ASSERT_TRUE(
        document->OpenFile(QStringLiteral("SQL:Second:%1").arg(second), CTheDocumentSQL::OpenNoAuxiliary));
    // The joined lists require the first job to be closed completely before the first open event
    // of the second.
    EXPECT_EQ(events.names, kCloseEvents + kOpenEvents);
    EXPECT_EQ(document->GetJobId(), second);
    EXPECT_NE(first, second);

    // An id without a row: the open job is closed first, then the open fails; nothing else.
    events.names.clear();
    // The flags make no difference here, as the open fails for want of a job row.
    EXPECT_FALSE(document->OpenFile(QStringLiteral("SQL:Gone:999999"), 0));
    EXPECT_EQ(events.names, kCloseEvents);
    EXPECT_FALSE(document->IsOpen());
    // The failed open does not replace the id: it is still that of the job that was just closed.
    EXPECT_EQ(document->GetJobId(), second);
}

TEST_F(DocumentSQLFileTest, CloseKeepsTheJobIdSoReopenIsRefusedButRemoveStillTargetsIt)
{
    const int32_t jobId = OpenNewTestJob(*document, *counting, QStringLiteral("Kept"));
    events.names.clear();
    // While a job is open, reopening is a full close followed by a full open, not a refresh.
    EXPECT_TRUE(document->ReopenFile(CTheDocumentSQL::OpenNoAuxiliary));
    EXPECT_EQ(events.names, kCloseEvents + kOpenEvents);

    events.names.clear();
    EXPECT_TRUE(document->Close());
    EXPECT_EQ(events.names, kCloseEvents);
    EXPECT_FALSE(document->IsOpen());
    // The path is cleared by closing but the id is not. The refused reopen and the successful
    // removal below both run in that state.
    EXPECT_EQ(document->GetPathName(), QString());
    EXPECT_EQ(document->GetJobId(), jobId);
    events.names.clear();
    EXPECT_TRUE(document->Close()); // nothing open: nothing fired
    // The remaining id is not enough to reopen; a job has to be open.
    EXPECT_FALSE(document->ReopenFile(0));
    EXPECT_TRUE(events.names.isEmpty());

    // Removal works on the kept id, so it succeeds although the document is already closed.
    EXPECT_TRUE(document->RemoveFile());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Jobs WHERE JobID=" + QByteArray::number(jobId)), 0);
}

TEST_F(DocumentSQLFileTest, AMissingAuxiliaryFileIsAskedAboutAndNoStopsTheOpen)
{
    QTemporaryDir folder;
    AddAuxiliaryFolder(folder.path());
    const int32_t jobId = InsertTestJob(*connection, QStringLiteral("Maple"));
    SetAuxiliary(jobId, QStringLiteral("maple"));
    const QString path = QStringLiteral("SQL:Maple:%1").arg(jobId);

    // The folder exists but holds no maple.auxiliary, so the open has to ask; No is the reply.
    messages.answers = {IDNO};
    EXPECT_FALSE(document->OpenFile(path, 0));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(
        messages.messages[0],
        QStringLiteral("Cannot find auxiliary file: maple.auxiliary\n\nDo you want to continue without it?"));
    // The question comes before any open event, so listeners never hear of a job that was given
    // up.
    EXPECT_TRUE(events.names.isEmpty());
    EXPECT_FALSE(document->IsOpen());
    // Differs from removal after Close: there the id of the closed job is still a target, while
    // here the refused open leaves none.
    EXPECT_FALSE(document->RemoveFile()); // a job the user gave up on is not deleted
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Jobs WHERE JobID=" + QByteArray::number(jobId)), 1);

    // Yes opens the job without a store. The name stays known, so the later reopen can find the
    // file once it exists.
    messages.answers = {IDYES};
    EXPECT_TRUE(document->OpenFile(path, 0));
    EXPECT_FALSE(document->HasAuxiliary());
    EXPECT_EQ(document->AuxiliaryName(), QStringLiteral("maple"));
    EXPECT_EQ(events.names, kOpenEvents);

    // With the file in the folder the job opens it without a question.
    MakeSqliteFile(folder.filePath(QStringLiteral("maple.auxiliary")));
    // Clears the two earlier questions, so the empty list below speaks for the reopen alone.
    messages.messages.clear();
    EXPECT_TRUE(document->ReopenFile(0));
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_TRUE(document->HasAuxiliary());
    EXPECT_EQ(document->AuxiliaryPath(), folder.filePath(QStringLiteral("maple.auxiliary")));

    // A refresh keeps the job's store: what is stored after it still goes there.
    document->RefreshFile();
    EXPECT_TRUE(document->HasAuxiliary());
    EXPECT_EQ(document->AuxiliaryPath(), folder.filePath(QStringLiteral("maple.auxiliary")));
}

TEST_F(DocumentSQLFileTest, AnAuxiliaryNameThatLeavesTheFolderIsNeverSearched)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("inner")));
    AddAuxiliaryFolder(folder.filePath(QStringLiteral("inner")));
    // The file really exists at inner/../outside.auxiliary. Simply joining folder and name would
    // find it, so the question below shows that the name was rejected and not that the file was
    // absent.
    MakeSqliteFile(folder.filePath(QStringLiteral("outside.auxiliary")));
    const int32_t jobId = InsertTestJob(*connection, QStringLiteral("Elm"));
    SetAuxiliary(jobId, QStringLiteral("../outside"));
    messages.answers = {IDNO};
    EXPECT_FALSE(document->OpenFile(QStringLiteral("SQL:Elm:%1").arg(jobId), 0));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(
        messages.messages[0].startsWith(QStringLiteral("Cannot find auxiliary file: ../outside.auxiliary")));
}

TEST_F(DocumentSQLFileTest, AJobWithoutAuxiliaryNameUsesTheServerStoreWithoutAQuestion)
{
    const int32_t jobId = InsertTestJob(*connection, QStringLiteral("Pine"));
    // Flags of 0 leave the auxiliary search switched on, so the missing question is due to the
    // missing name and not to OpenNoAuxiliary.
    EXPECT_TRUE(document->OpenFile(QStringLiteral("SQL:Pine:%1").arg(jobId), 0));
    EXPECT_TRUE(messages.messages.isEmpty());
    // A store without a path: it is present, but there is no file behind it.
    EXPECT_TRUE(document->HasAuxiliary());
    EXPECT_EQ(document->AuxiliaryPath(), QString());
}

// Answers the refresh question with a veto and ignores other events. The answer travels back in
// the event object itself, not in the return value.
class RefuseRefresh : public EventSink
{
public:
    int OnEvent(EventSource*, const Event* event) override
    {
        if (const auto* ask = dynamic_cast<const FileOkToRefreshEvent*>(event))
            ask->veto = true;
        return 0;
    }
};

TEST_F(DocumentSQLFileTest, RefreshEmptiesTheCachesUnlessAListenerRefuses)
{
    connection->Execute("INSERT INTO Seasons (Code,Description) VALUES ('W1','Winter')");
    const auto season = static_cast<int32_t>(connection->LastInsertId());
    OpenNewTestJob(*document, *counting, QStringLiteral("Birch"), CTheDocumentSQL::OpenNoAuxiliary, season);
    // This read fills the cache. Without it, the W1 expected after the refused refresh would prove
    // nothing.
    EXPECT_EQ(document->GetSeasonCode(false), QStringLiteral("W1"));
    // Changes the row behind the document's back, so cached and stored codes differ from here on.
    connection->Execute("UPDATE Seasons SET Code='W2' WHERE SeasonID=" + QByteArray::number(season));

    RefuseRefresh refuse;
    owner.Connect(&refuse);
    events.names.clear();
    document->RefreshFile();
    // The question is the single event: after a veto neither the begin nor the end of a refresh is
    // announced.
    EXPECT_EQ(events.names, QStringList{QStringLiteral("FileOkToRefreshEvent")});
    EXPECT_EQ(document->GetSeasonCode(false), QStringLiteral("W1")); // still the cached code
    // The sink must be disconnected or the second refresh would be refused as well.
    owner.Disconnect(&refuse);

    events.names.clear();
    document->RefreshFile();
    EXPECT_EQ(events.names,
              QStringList({QStringLiteral("FileOkToRefreshEvent"), QStringLiteral("FileRefreshBeginEvent"),
                           QStringLiteral("FileRefreshEvent"), QStringLiteral("FileRefreshEndEvent")}));
    EXPECT_EQ(document->GetSeasonCode(false), QStringLiteral("W2"));
    // A refresh fires none of the close or open events and the job stays open throughout.
    EXPECT_TRUE(document->IsOpen());
}

TEST_F(DocumentSQLFileTest, RemoveFileRollsEveryStatementBackWhenOneFails)
{
    QTemporaryDir folder;
    AddAuxiliaryFolder(folder.path());
    const QString auxiliaryPath = folder.filePath(QStringLiteral("doomed.auxiliary"));
    MakeSqliteFile(auxiliaryPath);
    const int32_t jobId = InsertTestJob(*connection, QStringLiteral("Doomed"));
    const QByteArray id = QByteArray::number(jobId);
    SetAuxiliary(jobId, QStringLiteral("doomed"));
    // Gives the row an offer to lose. The trigger reacts when OfferID becomes null, and the 3 must
    // be back after the rollback.
    connection->Execute("UPDATE Jobs SET OfferID=3 WHERE JobID=" + id);
    connection->Execute("INSERT INTO Orders (JobID) VALUES (" + id + ")");
    connection->Execute("INSERT INTO Subjects (JobID) VALUES (" + id + ")");
    // A pre-order hangs on a subject, not on the job. LastInsertId must therefore be read directly
    // after the subject's insert, before another insert replaces it.
    connection->Execute("INSERT INTO PreOrders (SubjectID) VALUES (" +
                        QByteArray::number(static_cast<qlonglong>(connection->LastInsertId())) + ")");
    // The fourth statement fails: the first three must come back.
    connection->Execute("CREATE TRIGGER JobsRefuseOfferUnlink BEFORE UPDATE ON Jobs FOR EACH ROW "
                        "BEGIN IF OLD.Name='Doomed' AND NEW.OfferID IS NULL THEN "
                        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='refused by the test'; END IF; END");
    // Opened with its store, so the removal has a file to delete as well as rows.
    ASSERT_TRUE(document->OpenFile(QStringLiteral("SQL:Doomed:%1").arg(jobId), 0));
    ASSERT_TRUE(document->HasAuxiliary());

    EXPECT_THROW(document->RemoveFile(), sql::MySql::Error);
    // The job is closed before the deletes start, and the rollback does not open it again.
    EXPECT_FALSE(document->IsOpen());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Jobs WHERE JobID=" + id), 1);
    EXPECT_EQ(Count("SELECT OfferID FROM Jobs WHERE JobID=" + id), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Orders WHERE JobID=" + id), 1);
    // Counts the pre-order through its subject, so both rows must have come back.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PreOrders p JOIN Subjects s USING (SubjectID) WHERE s.JobID=" + id),
              1);
    // Deleting a file cannot be rolled back, so it must not happen before the database statements
    // have succeeded.
    EXPECT_TRUE(QFile::exists(auxiliaryPath));

    // Without the failure the job, its orders, its objects and its file go.
    connection->Execute("DROP TRIGGER JobsRefuseOfferUnlink");
    // The failed removal left the document closed; opening again finds the store so that its file
    // can go with the job.
    ASSERT_TRUE(document->OpenFile(QStringLiteral("SQL:Doomed:%1").arg(jobId), 0));
    EXPECT_TRUE(document->RemoveFile());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Jobs WHERE JobID=" + id), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Orders WHERE JobID=" + id), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Subjects WHERE JobID=" + id), 0);
    EXPECT_FALSE(QFile::exists(auxiliaryPath));
    EXPECT_FALSE(document->RemoveFile()); // the job is gone: nothing more to delete
}

TEST_F(DocumentSQLFileTest, RemoveFileKeepsAnAuxiliaryFileThatAnotherJobNames)
{
    QTemporaryDir folder;
    AddAuxiliaryFolder(folder.path());
    const QString auxiliaryPath = folder.filePath(QStringLiteral("shared.auxiliary"));
    MakeSqliteFile(auxiliaryPath);
    const int32_t jobId = InsertTestJob(*connection, QStringLiteral("One"));
    const int32_t other = InsertTestJob(*connection, QStringLiteral("Two"));
    // Both jobs name the same file, and deleting it with the first would take the store away from
    // the second.
    SetAuxiliary(jobId, QStringLiteral("shared"));
    SetAuxiliary(other, QStringLiteral("shared"));
    ASSERT_TRUE(document->OpenFile(QStringLiteral("SQL:One:%1").arg(jobId), 0));
    EXPECT_TRUE(document->RemoveFile());
    // The opened job's row goes but the file stays, because the row of the other job still names
    // it.
    EXPECT_TRUE(QFile::exists(auxiliaryPath));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Jobs WHERE JobID=" + QByteArray::number(other)), 1);
}

TEST_F(DocumentSQLFileTest, SetFileActiveWritesTheMark)
{
    const int32_t jobId = OpenNewTestJob(*document, *counting, QStringLiteral("Active"));
    const QByteArray query = "SELECT IsActive FROM Jobs WHERE JobID=" + QByteArray::number(jobId);
    // Writes both values in turn. Whatever mark the open left, at least one of the two writes has
    // to change the column.
    document->SetFileActive(false);
    EXPECT_EQ(Count(query), 0);
    document->SetFileActive(true);
    EXPECT_EQ(Count(query), 1);
}

TEST_F(DocumentSQLFileTest, FreezeNestsWithOneEventEachWay)
{
    OpenNewTestJob(*document, *counting, QStringLiteral("Frozen"));
    events.names.clear();
    // The count goes from 0 to 1 to 2, and just the first step fires FileFreezeEvent.
    document->Freeze(0);
    document->Freeze(0);
    // Unfreeze returns true when the count reaches zero: 2 to 1 gives false, 1 to 0 gives true and
    // fires the event.
    EXPECT_FALSE(document->Unfreeze(0));
    EXPECT_TRUE(document->Unfreeze(0));
    EXPECT_EQ(events.names,
              QStringList({QStringLiteral("FileFreezeEvent"), QStringLiteral("FileUnfreezeEvent")}));
    EXPECT_EQ(document->GetFreezeCount(), 0);
}

TEST_F(DocumentSQLFileTest, TheFacadeOpensADatabaseJobThroughTheRegisteredBackEnd)
{
    const int32_t jobId = InsertTestJob(*connection, QStringLiteral("Facade"));
    // The facade builds its back end through this factory. It captures the fixture to reach
    // `counting`, so the registration must not outlive the test.
    CTheDocument::RegisterBackEnd(BackEndDatabase, typeid(TestDocumentSQL),
                                  [this](CTheDocument* facade)
                                  { return std::make_shared<TestDocumentSQL>(counting, facade); });
    {
        // The inner block destroys the facade before the back ends are unregistered.
        CTheDocument facade(0);
        testsupport::EventRecorder seen;
        facade.Connect(&seen);
        EXPECT_TRUE(
            facade.OpenFile(QStringLiteral("SQL:Facade:%1").arg(jobId), CTheDocumentSQL::OpenNoAuxiliary));
        EXPECT_EQ(facade.GetBackEndType(), BackEndDatabase);
        EXPECT_EQ(facade.GetTitle(), QStringLiteral("Facade"));
        // The events reach a sink connected to the facade, although it is the back end that opens
        // the job.
        EXPECT_EQ(seen.names, kOpenEvents);
        EXPECT_TRUE(facade.Close());
    }
    CTheDocument::UnregisterBackEnds();
}

// Draws a hundred ids and checks length, alphabet and uniqueness. Letters, digits, '-' and '_'
// need no escaping in a URL.
TEST(NewGIDTest, GivesTwentyTwoUrlSafeCharactersEachTimeNew)
{
    std::set<QByteArray> seen;
    for (int i = 0; i < 100; ++i)
    {
        const QByteArray gid = NewGID();
        ASSERT_EQ(gid.size(), 22);
        // The cast matters because std::isalnum is undefined for negative values, which a plain
        // char may hold.
        for (const char c : gid)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')
                << gid.constData();
        seen.insert(gid);
    }
    // The set drops repeats, so a size of 100 means that no two ids were equal.
    EXPECT_EQ(seen.size(), 100u);
}

} // namespace
