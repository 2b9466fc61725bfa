// The job database script on the real server: every statement of the program prepares against
// it, and its keys, defaults, function and foreign keys behave as the statements rely on.
#include "DatabaseTestSupport.h"

#include "plenwick/database/DatabaseJobPath.h"
#include "plenwick/document/TheDocument.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

namespace
{

// "?:N" stands for N comma-separated placeholders.
QByteArray ExpandPlaceholders(const QString& statement)
{
    // Each pass turns the first "?:N" left into N marks, so "IN (?:3)" becomes "IN (?,?,?)". The
    // marks hold no colon, so each replacement leaves one list fewer and the loop ends. Plain "?"
    // marks pass through unchanged.
    QString text = statement;
    static const QRegularExpression list(QStringLiteral("\\?:(\\d+)"));
    QRegularExpressionMatch match;
    while ((match = list.match(text)).hasMatch())
    {
        QStringList marks;
        for (int i = 0; i < match.captured(1).toInt(); ++i)
            marks << QStringLiteral("?");
        text.replace(match.capturedStart(), match.capturedLength(), marks.join(QLatin1Char(',')));
    }
    return text.toUtf8();
}

// Reads the statement file one statement per line, so a statement can't be broken over lines.
// Blank lines and lines with "--" in the first column are dropped. If the file can't be opened, a
// failure is recorded and the list comes back empty.
QStringList Corpus()
{
    QFile file(qEnvironmentVariable("PW_SOURCE_DIR") +
               QStringLiteral("/plenwick/database/tests/data/JobStatements.sql"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    in.setCodec("UTF-8");
    QStringList statements;
    while (!in.atEnd())
    {
        const QString line = in.readLine();
        if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1String("--")))
            statements << line;
    }
    return statements;
}

// Gives each test its own scratch database built from the schema script, with one open connection
// to it, so rows and altered tables never reach the next test. `db` is declared after `m_database`
// and is therefore destroyed first: the connection object is gone before the database is dropped.
class JobSchemaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER(server);
        m_database = std::make_unique<ScratchDatabase>(server, true);
        db = m_database->Connect();
    }
    int Count(const QByteArray& query) { return db->Execute(query)->GetScalar().ToInt(); }

    RecordedMessages messages;
    std::unique_ptr<ScratchDatabase> m_database;
    std::unique_ptr<sql::MySql> db;
};

// The statements only prepare, so they run on the job database the test script made from the
// schema script when there is one.
TEST_F(JobSchemaTest, EveryStatementOfTheProgramPrepares)
{
    // The `server` in SetUp was local to that method, so the macro is needed again here to fill
    // one for this body.
    REQUIRE_TEST_SERVER(server);
    // With a job database named in the environment, `db` is pointed at it instead of the scratch
    // database. This is acceptable because nothing below executes a statement, so that shared
    // database keeps its content.
    if (!server.jobDatabase.isEmpty())
    {
        db = std::make_unique<sql::MySql>();
        ASSERT_TRUE(db->Connect(server.host, server.port, server.user, server.password, server.jobDatabase));
    }
    const QStringList corpus = Corpus();
    // Guards against an empty pass: with a missing or cut-down statement file the loop below would
    // find no failures and the test would succeed without checking much.
    ASSERT_GT(corpus.size(), 250);
    QStringList failures;
    for (const QString& statement : corpus)
    {
        // Errors are collected instead of ending the loop, so one run lists each statement that
        // the schema doesn't support. The prepared statement is dropped at once and never
        // executed.
        try
        {
            db->Prepare(ExpandPlaceholders(statement));
        }
        catch (const std::exception& e)
        {
            failures << QString::fromUtf8(e.what());
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    std::printf("%lld statements prepared against the job database\n", static_cast<long long>(corpus.size()));
}

// Checks, on the named job database or else the scratch one, that the program's own version check
// accepts the schema, that the session talks utf8mb4 and that the tables use InnoDB, which the
// foreign keys depend on.
TEST_F(JobSchemaTest, ScriptSetsTheProgramsSchemaNumberAndUtf8mb4)
{
    REQUIRE_TEST_SERVER(server);
    if (!server.jobDatabase.isEmpty())
    {
        db = std::make_unique<sql::MySql>();
        ASSERT_TRUE(db->Connect(server.host, server.port, server.user, server.password, server.jobDatabase));
    }
    EXPECT_EQ(CheckDatabaseVersion(*db), 0);
    EXPECT_EQ(db->Execute("SELECT @@character_set_client")->GetScalar().ToStdString(), "utf8mb4");
    // A view has NULL as its ENGINE, and NULL<>'InnoDB' is not true, so views don't count here; a
    // table with another engine does.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE() AND "
                    "ENGINE<>'InnoDB'"),
              0);
}

// Tags are sets whose members differ by case and accents; so are the images' named extras.
TEST_F(JobSchemaTest, TagsAndNamedExtrasDifferingInCaseOrAccentsAreKeptApart)
{
    // In a fresh database the first row of each table gets id 1, and the inserts below use that 1
    // as a literal JobID, FolderID, FamilyID and ImageID. An extra row put in before these would
    // break that.
    db->Execute("INSERT INTO Jobs (Name) VALUES ('Job')");
    db->Execute("INSERT INTO Folders (JobID,Name) VALUES (1,'Class')");
    db->Execute("INSERT INTO Families (JobID) VALUES (1)");
    db->Execute("INSERT INTO Images (JobID,Type) VALUES (1,-2)");
    const struct
    {
        const char* table;
        const char* insert;
    } keys[] = {{"JobTags", "INSERT INTO JobTags (JobID,Tag) VALUES (1,?)"},
                {"FolderTags", "INSERT INTO FolderTags (FolderID,Tag) VALUES (1,?)"},
                {"FamilyTags", "INSERT INTO FamilyTags (FamilyID,Tag) VALUES (1,?)"},
                {"ImageExtras", "INSERT INTO ImageExtras (ImageID,FieldName) VALUES (1,?)"}};
    // Two pairs, one differing by case and one by accent. A collation such as utf8mb4_unicode_ci
    // sees two distinct values here, a binary one sees four.
    const QString texts[] = {QStringLiteral("Paid"), QStringLiteral("paid"), QStringLiteral("Cafe"),
                             QStringLiteral("Café")};
    auto insertAll = [&](const char* text)
    {
        auto insert = db->Prepare(text, 1);
        for (const QString& value : texts)
        {
            insert->SetParam(0, sql::Value(value));
            insert->Execute();
        }
    };
    for (const auto& key : keys)
    {
        SCOPED_TRACE(key.table);
        EXPECT_NO_THROW(insertAll(key.insert));
        EXPECT_EQ(Count(QByteArray("SELECT COUNT(*) FROM ") + key.table), 4);
    }

    // A database made by the earlier script merges them; the upgrade script mends it and keeps
    // its rows.
    db->Execute("DELETE FROM JobTags");
    db->Execute("DELETE FROM ImageExtras");
    // Puts the two columns back to a collation in which 'Paid' equals 'paid'. The tables are
    // emptied first because the rows stored above would collide under the unique key of JobTags
    // and make the ALTER fail.
    db->Execute("ALTER TABLE JobTags MODIFY Tag VARCHAR(254) COLLATE utf8mb4_unicode_ci NOT NULL");
    db->Execute("ALTER TABLE ImageExtras MODIFY FieldName VARCHAR(64) COLLATE utf8mb4_unicode_ci NULL");
    db->Execute("INSERT INTO JobTags (JobID,Tag) VALUES (1,'Paid')");
    // Proves that the old behaviour is really in place before the upgrade; otherwise the success
    // after it would show nothing.
    EXPECT_THROW(db->Execute("INSERT INTO JobTags (JobID,Tag) VALUES (1,'paid')"), sql::MySql::Error);
    const QStringList upgrade =
        ScriptStatements(qEnvironmentVariable("PW_SOURCE_DIR") + QStringLiteral("/plenwick/database/schema/"
                                                                                "UpgradeJobDatabase.sql"));
    // ScriptStatements returns an empty list for a file it can't read, so the count also catches a
    // missing upgrade script. Adding a statement to that script means changing this number.
    ASSERT_EQ(upgrade.size(), 5);
    for (int pass = 0; pass < 2; ++pass) // a second run changes nothing
        for (const QString& statement : upgrade)
            db->Execute(statement.toUtf8());
    // The insert refused above is now accepted. The total of 2 in the next check is 'Paid', which
    // came through the upgrade, plus this 'paid'.
    EXPECT_NO_THROW(db->Execute("INSERT INTO JobTags (JobID,Tag) VALUES (1,'paid')"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM JobTags"), 2);
    // The four are the Tag columns of the three tag tables and FieldName of ImageExtras, the same
    // tables as in `keys`. Only two of them were altered above, so the upgrade must also leave the
    // others binary.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=DATABASE() AND "
                    "COLLATION_NAME='utf8mb4_bin' AND COLUMN_NAME IN ('Tag','FieldName')"),
              4);
}

TEST_F(JobSchemaTest, RandomUserKeyGivesEightCharactersOfTheKeyAlphabet)
{
    auto statement = db->Prepare("SELECT RandomUserKey()");
    static const QRegularExpression form(QStringLiteral("^[23456789ABCDEFGHJKLMNPQRSTUVWXYZ]{8}$"));
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i)
    {
        const QString key = statement->Execute()->GetScalar().ToString();
        EXPECT_TRUE(form.match(key).hasMatch()) << key.toStdString();
        seen.insert(key);
    }
    EXPECT_GT(seen.size(), 45);
}

TEST_F(JobSchemaTest, KnownContentReturnsTheExistingRowsId)
{
    db->Execute("INSERT INTO Jobs (Name) VALUES ('Job')");
    // When the key already exists, LAST_INSERT_ID(BackgroundID) makes the existing row's id the
    // one the connection reports. Callers can then use LastInsertId without knowing whether the
    // row was new or already there.
    auto insert = db->Prepare(
        "INSERT INTO Backgrounds (BackgroundKey,JobID,Image,Code) VALUES (?,?,?,?) ON DUPLICATE KEY "
        "UPDATE BackgroundID=LAST_INSERT_ID(BackgroundID)");
    insert->SetParam(0, sql::Value(QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA")));
    insert->SetParam(1, sql::Value(int32_t(1)));
    insert->SetParam(3, sql::Value(QStringLiteral("blue.jpg")));
    insert->Execute();
    const int64_t first = db->LastInsertId();
    // A different key is stored in between so that the connection's last id moves on to another
    // row. When the first key is then repeated, getting `first` back can't be a leftover from the
    // first insert. JobID and Code stay bound from before.
    insert->SetParam(0, sql::Value(QStringLiteral("BBBBBBBBBBBBBBBBBBBBBB")));
    insert->Execute();
    insert->SetParam(0, sql::Value(QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA")));
    insert->Execute();
    EXPECT_EQ(db->LastInsertId(), first);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Backgrounds"), 2);
    // Content keys are case-sensitive.
    insert->SetParam(0, sql::Value(QStringLiteral("aaaaaaaaaaaaaaaaaaaaaa")));
    insert->Execute();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Backgrounds"), 3);
}

TEST_F(JobSchemaTest, SavingAJobsAspectRatiosTwiceKeepsOneRowEach)
{
    db->Execute("INSERT INTO Jobs (Name) VALUES ('Job')");
    // SeasonID and WorkspaceID, parameters 0 and 1, are never set here, as for ratios that belong
    // to a job. The second round must still meet the first round's rows through the table's unique
    // key, or it would add three more.
    auto save = db->Prepare(
        "INSERT INTO AspectRatios (SeasonID,WorkspaceID,JobID,ImageType,Sequence,Description,X,Y,Color,IsOn) "
        "VALUES (?,?,?,?,?,?,?,?,?,?) ON DUPLICATE KEY UPDATE Description=VALUES(Description),X=VALUES(X),"
        "Y=VALUES(Y),Color=VALUES(Color),IsOn=VALUES(IsOn)");
    for (int round = 0; round < 2; ++round)
        for (int16_t sequence = 1; sequence <= 3; ++sequence)
        {
            save->SetParam(2, sql::Value(int32_t(1)));
            save->SetParam(3, sql::Value(int32_t(-2)));
            save->SetParam(4, sql::Value(sequence));
            save->SetParam(5, sql::Value(QStringLiteral("4x5 round %1").arg(round)));
            // Columns 6 to 9 are X, Y, Color and IsOn; each takes the round number, so the second
            // round changes them from 0 to 1.
            for (int column = 6; column < 10; ++column)
                save->SetParam(column, sql::Value(int32_t(round)));
            save->Execute();
        }
    // Six executions leave three rows. The "round 1" text checked next shows that the repeat
    // updated the row and wasn't just ignored.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AspectRatios"), 3);
    EXPECT_EQ(db->Execute("SELECT Description FROM AspectRatios WHERE Sequence=2")->GetScalar().ToStdString(),
              "4x5 round 1");
}

TEST_F(JobSchemaTest, AddedImageTakesTheDefaultsOfTheColumnsItLeavesOut)
{
    db->Execute("INSERT INTO Jobs (Name) VALUES ('Job')");
    db->Execute(
        "INSERT INTO Images (JobID,ImageGID,ImageKey,Type,Number,Path,Filename,Name,Orientation,FlipVertical,"
        "FlipHorizontal,SharpenOn,SharpenKernel,SharpenStrength) VALUES "
        "(1,NULL,'AAAAAAAA',-2,1,NULL,NULL,'a',0,0,0,0,"
        "0,0)");
    // None of these columns is named in the INSERT above, so the values come from the schema
    // alone: 1 for Scale, 0 for columns 1 to 5, and no value for TrimX. A changed default would
    // silently alter how newly added images look.
    auto result = db->Execute("SELECT Scale,CropX,Rotate,CcRed,IsOff,Preference,TrimX FROM Images");
    ASSERT_TRUE(result->Next());
    sql::Value v;
    result->Get(0, &v);
    EXPECT_EQ(v.ToDouble(), 1.0);
    for (int column = 1; column < 6; ++column)
    {
        result->Get(column, &v);
        EXPECT_EQ(v.ToDouble(), 0.0) << column;
    }
    EXPECT_FALSE(result->Get(6, nullptr)); // no own trim
}

TEST_F(JobSchemaTest, MissingDetailColumnFailsWithTheServersError)
{
    db->Execute("INSERT INTO Jobs (Name) VALUES ('Job')");
    // The column name contains a space, so it has to be quoted before it goes into the statement
    // text; a name can't be passed as a parameter.
    const QByteArray column = db->QuoteIdentifier(QStringLiteral("Last name"));
    // The server resolves column names while preparing, so a missing detail column shows up here,
    // before any value is bound. After the ALTER the same text prepares.
    EXPECT_THROW(db->Prepare("INSERT INTO SubjectDetails SET SubjectID=?," + column + "=?"),
                 sql::MySql::Error);
    db->Execute("ALTER TABLE SubjectDetails ADD COLUMN " + column + " VARCHAR(254) NULL");
    EXPECT_NO_THROW(db->Prepare("INSERT INTO SubjectDetails SET SubjectID=?," + column + "=?"));
}

TEST_F(JobSchemaTest, DeletingOwnersTakesTheirRowsAndUnlinksTheRest)
{
    // Parents come before children because foreign keys are checked as each row goes in, even
    // within one INSERT: folder 1 must precede folder 2, which names it as parent. Job 1 holds the
    // tree School, Class, Group; job 2 holds one folder, subject and image as the control.
    const char* setup[] = {
        "INSERT INTO Jobs (JobID,Name) VALUES (1,'One'),(2,'Two')",
        "INSERT INTO Folders (FolderID,JobID,ParentID,Name) VALUES "
        "(1,1,NULL,'School'),(2,1,1,'Class'),(3,1,2,'Group'),"
        "(4,2,NULL,'Other')",
        "INSERT INTO FolderTags VALUES (2,'tag')",
        "INSERT INTO Subjects (SubjectID,JobID,FolderID) VALUES (1,1,2),(2,2,4)",
        "INSERT INTO SubjectExtras (SubjectID,FieldID,TextValue) VALUES (1,5,'x')",
        "INSERT INTO SubjectFolders (SubjectID,FolderID,Type) VALUES (1,2,0),(1,3,-1)",
        "INSERT INTO Families (FamilyID,JobID,FolderID) VALUES (1,1,2)",
        "INSERT INTO FamilyMembers (FamilyID,SubjectID) VALUES (1,1)",
        "INSERT INTO Images (ImageID,JobID,Type) VALUES (1,1,-2),(2,2,-2)",
        "INSERT INTO ImageBitmaps (ImageID) VALUES (1),(2)",
        "INSERT INTO ImageMatches (ImageID,FolderID) VALUES (1,2)",
        "INSERT INTO ImagePoses (ImageID,FolderID,Pose) VALUES (1,2,'A')",
    };
    for (const char* statement : setup)
        db->Execute(statement);

    // A folder: its tags, links and poses go; children become roots; home folders are cleared.
    db->Execute("DELETE FROM Folders WHERE FolderID=2");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FolderTags"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Folders WHERE FolderID=3 AND ParentID IS NULL"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Subjects WHERE SubjectID=1 AND FolderID IS NULL"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Families WHERE FamilyID=1 AND FolderID IS NULL"), 1);
    // Subject 1 was linked to folders 2 and 3; the link to 3 remains.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SubjectFolders"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImagePoses"), 0);
    // This row now names a folder that no longer exists, so code reading ImageMatches can't assume
    // that its FolderID has a row in Folders.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageMatches WHERE FolderID=2"), 1); // left to the match storage

    // A job: everything of it goes, the other job stays whole.
    db->Execute("DELETE FROM Jobs WHERE JobID=1");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Folders"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Subjects"), 1);
    // These extras hang on subject 1, not directly on the job, so the delete has to pass through
    // two levels: job to subject, subject to extras.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SubjectExtras"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FamilyMembers"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Images"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageBitmaps"), 1);
    // The match that outlived its folder goes now, because its image belonged to job 1.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageMatches"), 0);
}

} // namespace

namespace
{

TEST_F(JobSchemaTest, JobPathComesFromTheJobsName)
{
    auto insert = db->Prepare("INSERT INTO Jobs (Name) VALUES (?)");
    // The colon and quotes could be mistaken for path syntax, and the emoji takes four bytes in
    // UTF-8 and two QChars in memory. The name must come back from ParseDatabaseJobPath exactly as
    // it was stored.
    const QString name = QStringLiteral("Class 4b: \"Spring\" 😀");
    insert->SetParam(0, sql::Value(name));
    insert->Execute();
    const auto id = static_cast<int32_t>(db->LastInsertId());
    const QString path = MakeJobPath(*db, id);
    EXPECT_TRUE(IsDatabaseJobPath(path));
    QString parsedName;
    int32_t parsedId = 0;
    ParseDatabaseJobPath(path, parsedName, parsedId);
    EXPECT_EQ(parsedName, name);
    EXPECT_EQ(parsedId, id);
    // The table holds one job, so the next id has no row, and MakeJobPath answers with an empty
    // path instead of throwing.
    EXPECT_TRUE(MakeJobPath(*db, id + 1).isEmpty());
}

} // namespace
