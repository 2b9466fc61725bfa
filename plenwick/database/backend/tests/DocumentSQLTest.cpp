// The database back end's object on the real server: construction, the trivial operations,
// code lookups, path templates, the scope filters over Paths rows and the file search.
#include "BackEndTestSupport.h"

#include "platform/com/Variant.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "shared/foundation/EventSink.h"
#include "shared/foundation/MyException.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>

namespace
{

// Checks the database document's lookups, templates, scope filter and file search against rows
// that the tests insert themselves. Test data goes in through the plain connection, while the
// documents run on a counting wrapper around it, so the recorded statements are the documents'
// own. SetJob gives a document its job and scope ids directly, without opening a job from the
// database. Looked-up codes are cached, so rows must be in place before the first lookup or be
// followed by ResetJobCaches.
class DocumentSQLTest : public BackEndDatabaseTest
{
protected:
    void SetUp() override
    {
        BackEndDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        connection = Connect();
        counting = std::make_shared<CountingServer>(connection);
        connection->Execute("DELETE FROM Paths");
        // The tests below use these job ids in their Paths rows and scopes. IGNORE lets rows from
        // an earlier test stand, where a duplicate id would otherwise stop SetUp.
        connection->Execute("INSERT IGNORE INTO Jobs (JobID,Name) VALUES (9,'nine'),(10,'ten'),(12,'J')");
    }

    // Fails the test if the document does not know the name; a known name with an empty value
    // passes and gives an empty string.
    QString Info(CTheDocumentSQL& document, const char* name)
    {
        VARIANT value;
        VariantInit(&value);
        EXPECT_TRUE(document.GetFileInfoValue(QString::fromLatin1(name), value, 0)) << name;
        // The text is taken out before VariantClear, which frees a string held by the variant.
        const QString text = sql::Value(value).ToString();
        VariantClear(&value);
        return text;
    }

    int32_t Insert(const QByteArray& sql)
    {
        connection->Execute(sql);
        // The last id belongs to the connection, so it must be read on the same one before another
        // insert replaces it.
        return static_cast<int32_t>(connection->LastInsertId());
    }

    std::shared_ptr<sql::MySql> connection;
    std::shared_ptr<CountingServer> counting;
};

TEST_F(DocumentSQLTest, ConstructionAndDestructionRunNoStatement)
{
    {
        // The inner block ends the document's life before the lists are checked, so statements
        // from the destructor would show up as well.
        TestDocumentSQL document(counting, nullptr);
        EXPECT_FALSE(document.IsOpen());
        EXPECT_EQ(document.GetJobId(), 0);
    }
    EXPECT_TRUE(counting->executed.empty());
    EXPECT_TRUE(counting->prepared.empty());
}

TEST_F(DocumentSQLTest, NamesOfTheJobOnlyWhileOpenAndStampsStayEmpty)
{
    TestDocumentSQL document(counting, nullptr);
    EXPECT_EQ(document.GetPathName(), QString());
    EXPECT_EQ(document.GetTitle(), QString());
    EXPECT_EQ(document.GetFileName(), QString());
    document.SetJob(42, QStringLiteral("Spring: 4B"));
    // The form is "SQL:", the name, a colon and the id. A name may hold colons itself, as here, so
    // only the part after the last colon is the id.
    EXPECT_EQ(document.GetPathName(), QStringLiteral("SQL:Spring: 4B:42"));
    EXPECT_EQ(document.GetTitle(), QStringLiteral("Spring: 4B"));
    EXPECT_EQ(document.GetFileName(), QStringLiteral("Spring: 4B"));
    EXPECT_TRUE(document.GetCreationStamp().empty);
    EXPECT_TRUE(document.GetLastSaveStamp().empty);
    EXPECT_TRUE(document.IsDatabaseBackEnd());
    EXPECT_TRUE(document.Save());
    document.SetClosed();
    EXPECT_EQ(document.GetPathName(), QString());
}

TEST_F(DocumentSQLTest, OperationsNotWrittenYetSayWhichOne)
{
    TestDocumentSQL document(counting, nullptr);
    try
    {
        document.SetImageFolder(ObjectID("1"), ObjectID("2"));
        // FAIL records the failure and returns from the test; the handler below sees only what
        // SetImageFolder throws.
        FAIL() << "no exception";
    }
    catch (const CMyException& e)
    {
        EXPECT_EQ(e.Error(), E_NOTIMPL);
        // The message must carry the operation's name, since the error code is the same for
        // whatever is not written.
        EXPECT_NE(QByteArray(e.what()).indexOf("SetImageFolder"), -1) << e.what();
    }
}

TEST_F(DocumentSQLTest, TemplateFolderChangeIsAnnouncedOnce)
{
    CTheDocument owner(0);
    testsupport::EventRecorder sink;
    // Reduces each event to its folder, so the recorder's names list can be compared as plain
    // strings.
    sink.describe = testsupport::EventsOf<TemplateFolderEvent>([](const TemplateFolderEvent& change)
                                                               { return change.folder; });
    owner.Connect(&sink);
    TestDocumentSQL document(counting, &owner);
    document.SetTemplateFolder(QStringLiteral("/srv/templates"));
    document.SetTemplateFolder(QStringLiteral("/srv/templates"));
    document.SetTemplateFolder(QStringLiteral("/srv/Templates"));
    // Three calls give two events: the repeated folder is silent, while a change of case alone
    // counts as a change.
    EXPECT_EQ(sink.names, QStringList({QStringLiteral("/srv/templates"), QStringLiteral("/srv/Templates")}));
    EXPECT_EQ(*document.GetTemplateFolderPath(), QStringLiteral("/srv/Templates"));

    TestDocumentSQL alone(counting, nullptr); // no owner: stored silently
    alone.SetTemplateFolder(QStringLiteral("x"));
    EXPECT_EQ(alone.GetTemplateFolder(), QStringLiteral("x"));
}

TEST_F(DocumentSQLTest, CodesAreReadOncePerReset)
{
    const int32_t season = Insert("INSERT INTO Seasons (Code,Description) VALUES ('S25','Spring 2025')");
    const int32_t account = Insert("INSERT INTO Accounts (Code,Description) VALUES ('ACME','Acme School')");
    TestDocumentSQL document(counting, nullptr);
    // After the name come the season, workspace and account ids; 0 means that the job has none at
    // that level.
    document.SetJob(1, QStringLiteral("job"), season, 0, account, 0);
    EXPECT_EQ(Info(document, "season"), QStringLiteral("Spring 2025"));
    // Value names match whatever their case, and a name ending in "code" reads the Code column
    // where the plain one reads Description.
    EXPECT_EQ(Info(document, "SeasonCode"), QStringLiteral("S25"));
    EXPECT_EQ(Info(document, "accountcode"), QStringLiteral("ACME"));
    EXPECT_EQ(Info(document, "workspace"), QString()); // no workspace: empty, still found
    EXPECT_EQ(Info(document, "offercode"), QString());
    EXPECT_EQ(Info(document, "jobname"), QStringLiteral("job")); // the base answers the rest

    // Changed through another connection: seen only after the next reset.
    connection->Execute("UPDATE Seasons SET Description='Autumn' WHERE SeasonID=" +
                        QByteArray::number(season));
    EXPECT_EQ(Info(document, "season"), QStringLiteral("Spring 2025"));
    document.ResetJobCaches();
    EXPECT_EQ(Info(document, "season"), QStringLiteral("Autumn"));
    // One statement per kind for all of it.
    const std::set<QByteArray> distinct(counting->prepared.begin(), counting->prepared.end());
    // Equal sizes mean that no statement text was prepared twice. The season was read again after
    // the reset, so that read reused the statement prepared for the first.
    EXPECT_EQ(distinct.size(), counting->prepared.size());
    EXPECT_EQ(distinct.count("SELECT Code,Description FROM Seasons WHERE SeasonID=?"), 1u);
}

TEST_F(DocumentSQLTest, PathTemplatesExpandJobTokensOnce)
{
    connection->Execute("DELETE FROM Seasons");
    // The code itself looks like a token, to show that inserted text is not scanned again; the
    // empty description serves the case of an empty value.
    const int32_t season = Insert("INSERT INTO Seasons (Code,Description) VALUES ('S@<jobname>','')");
    TestDocumentSQL document(counting, nullptr);
    // Each character that is unfit for a file name becomes one underscore and the space stays: the
    // quote, bar and angle bracket after Smith give three, and the four characters after x give
    // four. The season's code below keeps its angle brackets, so this cleaning is not applied to
    // it.
    document.SetJob(3, QStringLiteral("4/B: \"Smith\"|<x>?*\\"), season);
    const struct
    {
        const char* pathTemplate;
        // False as soon as a token has an empty or unknown value. The token then leaves nothing
        // behind, so "/srv/@<season>/a" becomes "/srv//a", and a caller must check this flag
        // before using the path.
        bool complete;
        const char* expanded;
    } cases[] = {
        {"/srv/jobs", true, "/srv/jobs"},
        {"/srv/@+/aux", true, "/srv/4_B_ _Smith___x____/aux"},
        {"/srv/@<JobName>/a", true, "/srv/4_B_ _Smith___x____/a"},
        {"/srv/@<seasoncode>/a", true, "/srv/S@<jobname>/a"}, // a value is not expanded again
        {"/srv/@<season>/a", false, "/srv//a"},               // empty value
        {"/srv/@<nosuchvalue>/a", false, "/srv//a"},
        {"/srv/@<jobname", true, "/srv/"}, // unclosed: cut
    };
    for (const auto& c : cases)
    {
        const auto [complete, text] = document.ExpandPathTemplate(QString::fromUtf8(c.pathTemplate));
        EXPECT_EQ(complete, c.complete) << c.pathTemplate;
        EXPECT_EQ(text, QString::fromUtf8(c.expanded)) << c.pathTemplate;
    }
    TestDocumentSQL unnamed(counting, nullptr);
    // A job without a name makes "@+" an empty value, so the result is incomplete too.
    unnamed.SetJob(4, QString());
    EXPECT_EQ(unnamed.ExpandPathTemplate(QStringLiteral("a/@+")),
              std::make_pair(false, QStringLiteral("a/")));
}

// Paths rows of every scope combination; the filter of a job with all three levels set takes
// those whose levels match or are NULL and no row of another job.
TEST_F(DocumentSQLTest, ScopeFilterSelectsTheRowsOfTheJobsScope)
{
    struct Row
    {
        // Spliced into the INSERT as the values of four columns, which is how NULL can be written.
        const char* scope; // season, workspace, account, job
        bool selectedFor7539;
        bool selectedFor7000;
    };
    const Row rows[] = {
        {"NULL,NULL,NULL,NULL", true, true},
        {"7,NULL,NULL,NULL", true, true},
        {"NULL,5,NULL,NULL", true, false},
        {"NULL,NULL,3,NULL", true, false},
        {"7,5,NULL,NULL", true, false},
        {"7,NULL,3,NULL", true, false},
        {"NULL,5,3,NULL", true, false},
        {"7,5,3,NULL", true, false},
        {"8,NULL,NULL,NULL", false, false},
        {"7,6,3,NULL", false, false},
        {"NULL,NULL,NULL,9", true, false},
        {"NULL,NULL,NULL,10", false, false},
        {"8,8,8,9", true, false},
    };
    // Each row stores its own index as its path, so the paths a query returns tell which rows were
    // selected.
    for (size_t i = 0; i < std::size(rows); ++i)
        connection->Execute(
            QByteArray("INSERT INTO Paths (SeasonID,WorkspaceID,AccountID,JobID,Type,Path) VALUES (") +
            rows[i].scope + ",0,'" + QByteArray::number(int(i)) + "')");
    const auto selected = [&](const ScopeFilter& filter)
    {
        auto statement = connection->Prepare("SELECT Path FROM Paths WHERE (" + filter.text + ")");
        // The filter's text holds placeholders for its ids, so it must bind them before the
        // statement runs.
        filter.Bind(*statement);
        auto result = statement->Execute();
        std::set<int> found;
        while (result->Next())
        {
            sql::Value value;
            result->Get(0, &value);
            found.insert(value.ToInt());
        }
        return found;
    };
    // With 7, 5, 3 and job 9, the row "7,6,3,NULL" is out because its workspace differs, but
    // "8,8,8,9" is in: a row of the job itself counts whatever its levels are.
    const std::set<int> all = selected(MakeScopeFilter(7, 5, 3, 9));
    // A level of 0 matches only rows where that column is NULL, so just the first two rows remain;
    // the rows of job 9 drop out as well.
    const std::set<int> seasonOnly = selected(MakeScopeFilter(7, 0, 0, 0));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        EXPECT_EQ(all.count(int(i)) == 1, rows[i].selectedFor7539) << rows[i].scope;
        EXPECT_EQ(seasonOnly.count(int(i)) == 1, rows[i].selectedFor7000) << rows[i].scope;
    }
}

TEST_F(DocumentSQLTest, FileSearchTakesAccountRowsFirstThenSeasonThenSequence)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString base = root.path();
    for (const char* folder : {"general", "season", "account", "account2", "empty", "job"})
        ASSERT_TRUE(QDir(base).mkdir(QString::fromLatin1(folder)));
    // "account" and "empty" get no file, so the search has to pass over a folder that exists but
    // lacks it.
    for (const char* folder : {"general", "season", "account2", "job"})
    {
        QFile file(base + u'/' + QString::fromLatin1(folder) + QStringLiteral("/J.auxiliary"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QFile other(base + QStringLiteral("/general/other.auxiliary"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // The scope is spliced in as literal text to allow NULL; the path is bound, so quotes or
    // backslashes in it need no escaping.
    const auto addPath = [&](const char* scope, int type, int sequence, const QString& path)
    {
        auto insert =
            connection->Prepare(QByteArray("INSERT INTO Paths (SeasonID,WorkspaceID,AccountID,JobID,Type,"
                                           "Sequence,Path) VALUES (") +
                                scope + ",?,?,?)");
        insert->SetParam(0, sql::Value(int32_t(type)));
        insert->SetParam(1, sql::Value(int32_t(sequence)));
        insert->SetParam(2, sql::Value(path));
        insert->Execute();
    };
    addPath("NULL,NULL,NULL,NULL", 0, 1, base + QStringLiteral("/general"));
    // The closing slash is deliberate: the expected result below has a single one, so the search
    // must not double it.
    addPath("7,NULL,NULL,NULL", 0, 2, base + QStringLiteral("/season/"));
    addPath("NULL,NULL,3,NULL", 0, 5, base + QStringLiteral("/account"));  // no file there
    addPath("NULL,NULL,3,NULL", 0, 6, base + QStringLiteral("/account2")); // the first with the file
    addPath("NULL,NULL,3,NULL", 1, 0, base + QStringLiteral("/job"));      // another type
    addPath("NULL,NULL,NULL,12", 0, 0, base + QStringLiteral("/job"));     // the job's own row: not searched

    TestDocumentSQL document(counting, nullptr);
    document.SetJob(12, QStringLiteral("J"), 7, 0, 3);
    // The account's rows come first although their sequences, 5 and 6, are the highest. The folder
    // with 5 has no file, so 6 wins over the season's 2 and the general 1.
    EXPECT_EQ(document.FindFileInPaths(QStringLiteral("J.auxiliary")),
              base + QStringLiteral("/account2/J.auxiliary"));
    document.SetJob(12, QStringLiteral("J"), 7, 0, 0);
    // Without an account the season's row comes before the general one, although its sequence is
    // higher. The same document is used again, so the search must follow the new scope.
    EXPECT_EQ(document.FindFileInPaths(QStringLiteral("J.auxiliary")),
              base + QStringLiteral("/season/J.auxiliary"));
    // This file lies only in the general folder, so the search goes on past the season's folder to
    // the last group.
    EXPECT_EQ(document.FindFileInPaths(QStringLiteral("other.auxiliary")),
              base + QStringLiteral("/general/other.auxiliary"));
    EXPECT_EQ(document.FindFileInPaths(QStringLiteral("missing.auxiliary")), QString());
    // A name from the database never leaves the configured folders.
    for (const char* name : {"../general/J.auxiliary", "..", "sub\\J.auxiliary", "/etc/passwd", ""})
        EXPECT_EQ(document.FindFileInPaths(QString::fromLatin1(name)), QString()) << name;
}

} // namespace

TEST_F(DocumentSQLTest, TheDesignCollectionIsMadeOnFirstUseAndKept)
{
    TestDocumentSQL document(counting, nullptr);
    CDesigns* designs = document.GetDesigns();
    ASSERT_TRUE(designs);
    // The same pointer must come back from both getters; a collection made anew on each call would
    // lose what callers had put into it.
    EXPECT_EQ(document.GetDesigns(), designs);
    EXPECT_EQ(document.GetDesignsConst(), designs);
    EXPECT_EQ(designs->Set(1).Count(), 0);
}
