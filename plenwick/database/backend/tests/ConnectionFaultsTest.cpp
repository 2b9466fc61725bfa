// The database back end with its connection killed by the server before a chosen round trip:
// every operation either succeeds, with the database (read over a fresh connection) holding
// what it answered, or says that it failed, and the job in memory and in the database agree.
#include "BackEndTestSupport.h"
#include "PictureTestSupport.h"

#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/ImageImportPosition.h"
#include "plenwick/document/TheDocument.h"

#include <QThread>

#include <functional>

namespace
{

/// Forwards to a real connection; before the round trip numbered `killBefore` (1 the next one)
/// a second connection kills the real connection's session and waits until it is gone, or with
/// `refuse` that round trip fails as with a server that cannot be reached, and is not sent.
class KillingServer : public sql::Server
{
public:
    // The two connections must be separate sessions: `killer` ends the session of `real` and then
    // has to go on querying the server to see it disappear.
    KillingServer(std::shared_ptr<sql::MySql> real, std::unique_ptr<sql::MySql> killer)
        : m_real(std::move(real)), m_killer(std::move(killer))
    {
    }

    bool IsLocal(int unused = 0) const override { return m_real->IsLocal(unused); }
    void BeginTransaction() override
    {
        // Opening a transaction counts as a round trip of its own, so a fault can fall between it
        // and the first statement inside it.
        Trip();
        m_real->BeginTransaction();
    }
    void Commit() override
    {
        Trip();
        m_real->Commit();
    }
    // Not counted, so the cleanup after a fault neither uses up a number nor sets off a fault
    // itself.
    void Rollback() override { m_real->Rollback(); }
    std::unique_ptr<sql::Result> Execute(const QByteArray& sql) override
    {
        Trip();
        return m_real->Execute(sql);
    }
    std::unique_ptr<sql::PreparedStmt> Prepare(const QByteArray& sql, int paramCount = -1) override
    {
        Trip();
        // The wrapper makes each later execution count too: preparing a statement and running it
        // once takes two numbers, and the fault can fall between them.
        return std::make_unique<Statement>(*this, m_real->Prepare(sql, paramCount));
    }
    bool IsValid(const sql::PreparedStmt* statement) const override
    {
        // The real connection knows only the inner statement, so the wrapper is taken off before
        // asking. A null pointer or a statement of another server class fails the cast and answers
        // false.
        const auto* mine = dynamic_cast<const Statement*>(statement);
        return mine && m_real->IsValid(mine->real.get());
    }
    int64_t AffectedRows() override { return m_real->AffectedRows(); }
    int64_t LastInsertId() override { return m_real->LastInsertId(); }

    // Counts down to 0 and stays there, so one setting causes at most one fault and the round
    // trips after it go through.
    int killBefore = 0; // 0: no kill
    bool refuse = false;
    bool killed = false;

private:
    struct Statement : sql::PreparedStmt
    {
        Statement(KillingServer& owner, std::unique_ptr<sql::PreparedStmt> statement)
            : server(owner), real(std::move(statement))
        {
        }
        void SetParamTyped(int index, std::optional<sql::ParamRef> reference) override
        {
            real->SetParamTyped(index, reference);
        }
        void SetParam(int index, std::optional<sql::Value> value) override { real->SetParam(index, value); }
        void ClearParams() override { real->ClearParams(); }
        void SetParamType(int index, int type) override { real->SetParamType(index, type); }
        std::unique_ptr<sql::Result> Execute() override
        {
            server.Trip();
            return real->Execute();
        }
        // A plain reference: a statement must not outlive the server that prepared it.
        KillingServer& server;
        std::unique_ptr<sql::PreparedStmt> real;
    };

    void Trip()
    {
        // With killBefore 3, the first call leaves 2 and returns, the second leaves 1 and returns,
        // and the third reaches 0 and goes on to the fault. At 0 the first test returns at once,
        // without counting below it.
        if (killBefore <= 0 || --killBefore > 0)
            return;
        killed = true;
        // Thrown before the caller forwards anything, so the real session stays alive and a retry
        // over it can succeed.
        if (refuse)
            throw sql::MySql::Error("MySQL Error (2006): Server has gone away", 2006);
        const QByteArray session = QByteArray::number(m_real->SessionId());
        m_killer->Execute("KILL CONNECTION " + session);
        // KILL can return before the session has ended, and a statement sent in that gap might
        // still run. The wait polls up to 200 times with 5 ms pauses, about a second, and then
        // lets the round trip go ahead in either case.
        for (int wait = 0; wait < 200; ++wait)
        {
            if (m_killer->Execute("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID=" + session)
                    ->GetScalar()
                    .ToInt() == 0)
                break;
            QThread::msleep(5);
        }
    }

    std::shared_ptr<sql::MySql> m_real;
    std::unique_ptr<sql::MySql> m_killer;
};

// Each job works with three connections: the one that is killed, the one that kills it, and
// `fresh`, which no fault touches and which therefore shows what the database really holds.
class ConnectionFaultsTest : public BackEndDatabaseTest
{
public:
    // Public because the lambdas of the table call it through a reference to this base class,
    // which protected access would not allow even from a derived test.
    QString Scalar(const QByteArray& sql) { return fresh->Execute(sql)->GetScalar().ToString(); }

protected:
    void SetUp() override
    {
        BackEndDatabaseTest::SetUp();
        // A skip in the base class returns only from that function, so it has to be asked for here
        // as well.
        if (IsSkipped())
            return;
        GetImageImportPosition().followImages = false;
    }

    /// A job of its own and a back end over a connection that the test kills.
    void NewJob()
    {
        // The job row is inserted over `fresh` and opened with SetJob, so setting up goes around
        // the counting server. Its new `killing` starts with killBefore 0 and causes no fault
        // until the test sets one.
        fresh = Connect();
        jobId = InsertTestJob(*fresh, QStringLiteral("Faults"));
        killing = std::make_shared<KillingServer>(Connect(), Killer());
        document = std::make_unique<TestDocumentSQL>(killing, &owner);
        document->SetJob(jobId, QStringLiteral("Faults"));
    }
    QByteArray Job() const { return QByteArray::number(jobId); }

    // Declared before `document`, which is given its address, so it is destroyed after it.
    CTheDocument owner{BackEndNone};
    std::shared_ptr<sql::MySql> fresh;
    std::shared_ptr<KillingServer> killing;
    std::unique_ptr<TestDocumentSQL> document;
    int32_t jobId = 0;
};

// One operation of the table: it runs on the job after `prepare`, answers the new or changed
// object's id, and `stored` reads what the database holds of it (over the fresh connection)
// next to what the back end answers.
struct FaultCase
{
    const char* name;
    // May be null. Runs before the fault is set, so its round trips are not counted.
    std::function<void(ConnectionFaultsTest&, TestDocumentSQL&)> prepare;
    // Reports failure by throwing; returning normally counts as success and then needs a usable
    // id.
    std::function<ObjectID(TestDocumentSQL&)> run;
    // The database's value comes first and the back end's second; after a success the two must be
    // equal.
    std::function<std::pair<QString, QString>(ConnectionFaultsTest&, TestDocumentSQL&, const ObjectID&)>
        stored;
    // Null for operations that change an existing object; `listed` is then null too and is not
    // called.
    const char* countQuery; // the job's objects of the kind, with the job id appended
    std::function<int(TestDocumentSQL&)> listed;
};

// Carries the ids that a case's `prepare` creates over to its `run`, which takes only the back
// end. Every round overwrites them.
class ConnectionFaultsCases : public ConnectionFaultsTest
{
public:
    ObjectID subject;
    ObjectID folder;
};

TEST_F(ConnectionFaultsCases, EveryOperationSucceedsWithItsRowsOrSaysItFailed)
{
    RecordedMessages messages;
    const FaultCase cases[] = {
        {"AddSubject", nullptr,
         [](TestDocumentSQL& d) { return d.AddSubject(ObjectID(), QStringLiteral("Ann"), DetailsValues()); },
         [](ConnectionFaultsTest& t, TestDocumentSQL& d, const ObjectID& id)
         {
             return std::pair(
                 t.Scalar("SELECT SubjectKey FROM Subjects WHERE SubjectID=" + id.Text().toUtf8()),
                 d.GetSubjectKey(id));
         },
         "SELECT COUNT(*) FROM Subjects WHERE JobID=",
         [](TestDocumentSQL& d) { return int(d.GetSubjects().size()); }},
        {"AddFolder", nullptr,
         [](TestDocumentSQL& d) { return d.AddFolder(ObjectID(), QStringLiteral("Class"), DetailsValues()); },
         [](ConnectionFaultsTest& t, TestDocumentSQL& d, const ObjectID& id)
         {
             return std::pair(t.Scalar("SELECT FolderKey FROM Folders WHERE FolderID=" + id.Text().toUtf8()),
                              d.GetFolderKey(id));
         },
         "SELECT COUNT(*) FROM Folders WHERE JobID=",
         [](TestDocumentSQL& d) { return int(d.GetFolders().size()); }},
        {"AddFamily", nullptr,
         [](TestDocumentSQL& d)
         { return d.AddFamily(ObjectID(), ObjectID(), QStringLiteral("F"), DetailsValues()); },
         [](ConnectionFaultsTest& t, TestDocumentSQL& d, const ObjectID& id)
         {
             return std::pair(t.Scalar("SELECT FamilyKey FROM Families WHERE FamilyID=" + id.Text().toUtf8()),
                              d.GetFamilyKey(id));
         },
         "SELECT COUNT(*) FROM Families WHERE JobID=",
         [](TestDocumentSQL& d) { return int(d.GetFamilies().size()); }},
        {"AddImage", nullptr,
         [](TestDocumentSQL& d)
         {
             ImageImportItem item;
             item.bitmap = MakeBitmap(8, 6);
             item.name = QStringLiteral("/photos/a.jpg");
             return d.AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
         },
         [](ConnectionFaultsTest& t, TestDocumentSQL& d, const ObjectID& id)
         {
             return std::pair(t.Scalar("SELECT ImageKey FROM Images WHERE ImageID=" + id.Text().toUtf8()),
                              d.GetImageKey(id));
         },
         "SELECT COUNT(*) FROM Images WHERE JobID=",
         [](TestDocumentSQL& d) { return int(d.GetImages(IndividualImageType).size()); }},
        {"NewFile", nullptr,
         [](TestDocumentSQL& d)
         {
             // A false answer becomes an empty id, which the loop rejects: in this table only an
             // exception counts as saying that it failed.
             if (!d.NewFile(QStringLiteral("SQL:Made"), 0, PropertyMap(), false))
                 return ObjectID();
             // The back end has moved to the new job by now, while the fixture's `jobId` still
             // names the round's own job.
             return ObjectID(QString::number(d.GetJobId()));
         },
         [](ConnectionFaultsTest& t, TestDocumentSQL& d, const ObjectID& id) {
             return std::pair(t.Scalar("SELECT Name FROM Jobs WHERE JobID=" + id.Text().toUtf8()),
                              d.GetTitle());
         },
         // Jobs made in earlier rounds have lower ids than this round's own job.
         "SELECT COUNT(*) FROM Jobs WHERE Name='Made' AND JobID>",
         [](TestDocumentSQL& d) { return d.IsOpen() && d.GetTitle() == QLatin1String("Made") ? 1 : 0; }},
        {"SetSubjectKey",
         [](ConnectionFaultsTest& t, TestDocumentSQL& d) {
             // The cast holds because the test passes itself, and its class derives from
             // ConnectionFaultsCases.
             static_cast<ConnectionFaultsCases&>(t).subject =
                 d.AddSubject(ObjectID(), QString(), DetailsValues());
         },
         [this](TestDocumentSQL& d)
         {
             // The id was known beforehand and proves nothing here; the comparison of the stored
             // key with the answered one does.
             d.SetSubjectKey(subject, QStringLiteral("NEWKEY23"));
             return subject;
         },
         [](ConnectionFaultsTest& t, TestDocumentSQL& d, const ObjectID& id)
         {
             return std::pair(
                 t.Scalar("SELECT SubjectKey FROM Subjects WHERE SubjectID=" + id.Text().toUtf8()),
                 d.GetSubjectKey(id));
         },
         nullptr, nullptr},
        {"RenameFolder",
         [](ConnectionFaultsTest& t, TestDocumentSQL& d)
         {
             static_cast<ConnectionFaultsCases&>(t).folder =
                 d.AddFolder(ObjectID(), QStringLiteral("Old"), DetailsValues());
         },
         [this](TestDocumentSQL& d)
         {
             d.RenameFolder(folder, QStringLiteral("New"));
             return folder;
         },
         [](ConnectionFaultsTest& t, TestDocumentSQL& d, const ObjectID& id)
         {
             return std::pair(t.Scalar("SELECT Name FROM Folders WHERE FolderID=" + id.Text().toUtf8()),
                              d.GetFolderName(id));
         },
         nullptr, nullptr},
    };
    // Seven cases, two kinds of fault and 30 positions make 420 rounds, each on a new job.
    for (const FaultCase& c : cases)
        for (const bool refuse : {false, true})
        {
            int succeeded = 0;
            // Up to past the last round trip of the longest operation (a new job writes its store's
            // preview sizes).
            for (int killBefore = 1; killBefore <= 30; ++killBefore)
            {
                SCOPED_TRACE(std::string(c.name) +
                             (refuse ? ", server unreachable at" : ", connection killed before") +
                             " round trip " + std::to_string(killBefore));
                NewJob();
                if (c.prepare)
                    c.prepare(*this, *document);
                // Set after `prepare`, so position 1 is the first round trip of the operation
                // itself.
                killing->killBefore = killBefore;
                killing->refuse = refuse;
                ObjectID answer;
                bool failed = false;
                try
                {
                    answer = c.run(*document);
                }
                catch (const std::exception&)
                {
                    failed = true;
                }
                // An operation with fewer round trips leaves a rest: 6 trips at position 10 leave
                // 4, and the fault would then strike during the checks below.
                killing->killBefore = 0;
                if (!failed)
                {
                    ++succeeded;
                    // The ASSERT checks leave the whole test, since the reads below need a valid
                    // id; the EXPECT checks let the remaining rounds run.
                    ASSERT_FALSE(answer.IsEmpty()) << "a success answered no object";
                    ASSERT_GT(answer.Text().toLongLong(), 0);
                    const auto [inDatabase, inMemory] = c.stored(*this, *document, answer);
                    // Needed beside the comparison, which two empty texts would pass.
                    EXPECT_FALSE(inDatabase.isEmpty())
                        << "answered " << answer.Text().toStdString() << ", which the database does not hold";
                    EXPECT_EQ(inDatabase, inMemory);
                }
                if (c.countQuery)
                {
                    // Checked after failures too: a row left behind by an operation that threw, or
                    // an object kept only in memory, makes the counts differ. For NewFile with own
                    // job 40, a "Made" job 39 of an earlier round is left out and a new 41 counts
                    // as 1. It must come before the repeated run below, which adds another object.
                    EXPECT_EQ(fresh->Execute(c.countQuery + Job())->GetScalar().ToInt(), c.listed(*document))
                        << (failed ? "after a failure" : "after a success");
                }
                // The next operation runs on a connection of its own again.
                EXPECT_NO_THROW(c.run(*document));
                document.reset();
            }
            // Without this, an operation that threw in every round could pass, as a failure only
            // has to leave matching counts.
            EXPECT_GT(succeeded, 0) << c.name << ": a kill after the last round trip must not fail it";
        }
}

} // namespace
