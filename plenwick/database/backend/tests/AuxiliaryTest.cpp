// The auxiliary blob store on real SQLite files and the real server's "_aux" schema: the file's
// schema as SQLite keeps it, opening and making store files, the statements rewritten for the
// server, the size lists, blobs written and read back, and the kept connection.
#include "BackEndTestSupport.h"

#include "platform/engine/Engine.h"
#include "plenwick/database/Sqlite.h"
#include "plenwick/database/backend/Auxiliary.h"
#include "plenwick/document/TheDocument.h"
#include "shared/foundation/Bytes_IStream.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/PathFunctions.h"
#include "shared/testsupport/TestBitmaps.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace
{

// What the sqlite3 shell prints for `sql` on the file.
QStringList ShellLines(const QString& path, const QString& sql)
{
    // Runs the sqlite3 program, which must be on the path, so the file is judged by a reader
    // independent of the code under test. The checks here do not stop the test; on failure the
    // caller still gets whatever lines were printed.
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path, sql});
    EXPECT_TRUE(shell.waitForFinished(30000)) << "the sqlite3 shell did not run";
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    return QString::fromUtf8(shell.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A 3 × 2 colour bitmap with distinct pixels.
BitmapPtr SmallBitmap()
{
    // The rows as the BMP file stores them, the bottom one first.
    static const uint8_t rows[2][9] = {{10, 20, 30, 40, 50, 60, 70, 80, 90}, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
    return testsupport::LoadBitmap(testsupport::BmpFile(3, 2, [](int x, int y) { return rows[y][x]; }));
}

// Copies the pixel bytes row by row, three to a pixel, and leaves out the padding at the row ends.
// Otherwise equal pictures could differ in bytes that belong to no pixel. No bitmap, or one that
// gives no data, yields an empty array.
QByteArray Pixels(jvxImage::IBitmap* bitmap)
{
    jvxImage::BitmapData data;
    if (!bitmap || FAILED(bitmap->GetData(&data)))
        return {};
    QByteArray bytes;
    for (LONG y = 0; y < data.height; ++y)
        bytes.append(reinterpret_cast<const char*>(data.pixels + y * data.stride), data.width * 3);
    return bytes;
}

// Saves the bitmap into a memory stream and returns the bytes. `option` goes straight to
// `SaveBitmapToBlob`; the tests use 0, 1 and 2.
QByteArray Blob(jvxImage::IBitmap* bitmap, int option)
{
    const ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>();
    EXPECT_TRUE(SaveBitmapToBlob(bitmap, stream.Get(), option));
    return stream->Bytes();
}

TEST(AuxiliaryStoreFileTest, ANewFilesSchemaIsTheScriptAsSqliteKeepsIt)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("job.auxiliary"));
    // The returned store is a temporary, destroyed at the end of this statement, so the file is
    // closed before the shell reads it.
    ASSERT_TRUE(OpenSqliteAuxiliary(path, true, true));

    // Names starting with "sqlite_" are SQLite's own, such as the sequence table that
    // AUTOINCREMENT brings. Ordering by rowid gives the order of creation, which must match the
    // script's. As the output is split at line ends, each statement of the script has to be a
    // single line.
    const QStringList kept = ShellLines(
        path, QStringLiteral("SELECT sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid"));
    EXPECT_EQ(kept, AuxiliarySchemaScript());
    EXPECT_EQ(ShellLines(path, QStringLiteral("SELECT type||' '||name FROM sqlite_master WHERE name NOT LIKE "
                                              "'sqlite_%' ORDER BY rowid")),
              QStringList({QStringLiteral("table ImageSizes"), QStringLiteral("index ImageSizes_TypeSize"),
                           QStringLiteral("table Images"), QStringLiteral("index Images_ExtImageID_Size"),
                           QStringLiteral("index Images_Size"), QStringLiteral("table Backgrounds"),
                           QStringLiteral("table Masks"), QStringLiteral("table Graphics")}));
    EXPECT_EQ(ShellLines(path, QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
    // The comparison above would still pass if the script itself changed, since the file is made
    // from it. This one pins the text of the first table.
    EXPECT_EQ(
        AuxiliarySchemaScript()[0],
        QStringLiteral("CREATE TABLE ImageSizes (ImageSizeID INTEGER PRIMARY KEY ON CONFLICT FAIL "
                       "AUTOINCREMENT,Type INTEGER NOT NULL,Size INTEGER UNSIGNED NOT NULL,Quality INTEGER "
                       "UNSIGNED NOT NULL)"));
}

TEST(AuxiliaryStoreFileTest, OpeningFollowsTheFileAndTheWishes)
{
    QTemporaryDir folder;
    const QString store = folder.filePath(QStringLiteral("store.auxiliary"));
    ASSERT_TRUE(OpenSqliteAuxiliary(store, true, true));
    const QString garbage = folder.filePath(QStringLiteral("garbage.auxiliary"));
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    // The cases run in order on shared files. "missing" has to stay missing through its three
    // cases, which also shows that the wish to create counts for nothing without write access.
    struct Case
    {
        const char* file;
        bool writable;
        bool create;
        bool opens;
        bool existsAfter;
    } const cases[] = {
        {"missing", false, false, false, false}, {"missing", true, false, false, false},
        {"missing", false, true, false, false},  {"made", true, true, true, true},
        {"store", false, false, true, true},     {"store", true, false, true, true},
        {"garbage", true, true, false, true}, // there but no store: never replaced
    };
    for (const Case& c : cases)
    {
        const QString path = folder.filePath(QString::fromLatin1(c.file) + AuxiliaryFileExtension());
        std::unique_ptr<SqliteAuxiliary> opened = OpenSqliteAuxiliary(path, c.writable, c.create);
        SCOPED_TRACE(std::string(c.file) + (c.writable ? " writable" : " read-only") +
                     (c.create ? " create" : ""));
        EXPECT_EQ(opened != nullptr, c.opens);
        EXPECT_EQ(QFile::exists(path), c.existsAfter);
        if (opened)
        {
            EXPECT_TRUE(opened->IsLocal());
            // Every store holds the schema: a read runs.
            EXPECT_NO_THROW(opened->Prepare("SELECT COUNT(*) FROM Masks")->Execute());
            if (!c.writable)
            {
                // The same kind of insert works on a store opened for writing, so the error
                // expected here comes from the read-only opening and not from the statement.
                RecordedMessages quiet;
                EXPECT_THROW(
                    opened->Prepare("INSERT INTO Masks (ExtMaskID,Filename,Image) VALUES (1,'a','b')")
                        ->Execute(),
                    sql::Sqlite::Error);
            }
        }
    }
    // Reads the file after it was opened with both writing and creating allowed, the case most
    // likely to overwrite it.
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(4096, 'x'));
}

TEST(AuxiliaryStoreRewriteTest, StatementsForTheServersSchema)
{
    // Two changes are expected: a table name gets the schema in front, and a link column loses its
    // "Ext", so ExtMaskID becomes MaskID. The schema is handed over already quoted, which is why a
    // name like a`b appears with its backtick doubled.
    struct Case
    {
        const char* sql;
        const char* schema;
        const char* expected;
    } const cases[] = {
        {"REPLACE INTO Masks (ExtMaskID,Filename,Image) VALUES(?,?,?)", "`jobs_aux`",
         "REPLACE INTO `jobs_aux`.Masks (MaskID,Filename,Image) VALUES(?,?,?)"},
        {"SELECT Size,Quality FROM ImageSizes WHERE Type=? AND JobID=? ORDER By Size", "`j`",
         "SELECT Size,Quality FROM `j`.ImageSizes WHERE Type=? AND JobID=? ORDER By Size"},
        {"SELECT Image FROM Images WHERE ExtImageID=? AND Size<=?", "`j`",
         "SELECT Image FROM `j`.Images WHERE ImageID=? AND Size<=?"},
        {"DELETE FROM Backgrounds WHERE ExtBackgroundID=?; DELETE FROM Graphics WHERE ExtGraphicID=?", "`j`",
         "DELETE FROM `j`.Backgrounds WHERE BackgroundID=?; DELETE FROM `j`.Graphics WHERE GraphicID=?"},
        // Case-sensitive: other spellings stay.
        {"SELECT * FROM masks", "`j`", "SELECT * FROM masks"},
        // A schema whose name holds a table name or a backtick is never rewritten itself.
        {"SELECT Image FROM Masks", "`Images_aux`", "SELECT Image FROM `Images_aux`.Masks"},
        {"SELECT Image FROM Masks", "`a``b`", "SELECT Image FROM `a``b`.Masks"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MysqlAuxiliary::RewriteStatement(c.sql, c.schema), QByteArray(c.expected)) << c.sql;
}

TEST(AuxiliaryStoreBlobTest, BlobsGiveBackTheBitmapAndAnEmptyBlobGivesNone)
{
    EXPECT_FALSE(BitmapFromBlob(QByteArray())); // without an engine object
    const BitmapPtr bitmap = SmallBitmap();
    EXPECT_FALSE(BitmapFromBlob(QByteArray("not a picture")));
    // 3 × 2 pixels of 3 bytes make 18. `Pixels` answers a failed read with an empty array, so
    // without this check two failures would compare as equal below.
    ASSERT_EQ(Pixels(bitmap.Get()).size(), 18);
    // Whatever the option, the blob must decode to the same pixels; `BitmapFromBlob` is not told
    // which one was used.
    for (const int option : {0, 1, 2})
    {
        const QByteArray blob = Blob(bitmap.Get(), option);
        EXPECT_EQ(Pixels(BitmapFromBlob(blob).Get()), Pixels(bitmap.Get())) << option;
    }
    // The predictor changes the blob, not the bitmap's own stream form.
    EXPECT_EQ(Blob(bitmap.Get(), 0), (Blob(bitmap.Get(), 2), Blob(bitmap.Get(), 0)));
    EXPECT_FALSE(SaveBitmapToBlob(nullptr, MakeCom<CBytes_IStream>().Get(), 0));

    const ComPtr<CBytes_IStream> jpeg = MakeCom<CBytes_IStream>();
    ASSERT_TRUE(SaveBitmapToBlobViaFile(bitmap.Get(), jpeg.Get()));
    // FF D8 are the two bytes that open a JPEG stream, so the route through a file gives a JPEG
    // whatever the bitmap came from.
    EXPECT_TRUE(jpeg->Bytes().startsWith("\xFF\xD8"));
    const BitmapPtr decoded = BitmapFromBlob(jpeg->Bytes());
    ASSERT_TRUE(decoded);
    // Just the width is compared, because JPEG is lossy and the pixels need not come back exactly.
    LONG width = 0;
    decoded->GetWidth(&width);
    EXPECT_EQ(width, 3);
}

TEST(AuxiliaryStoreBlobTest, DefaultDraftSizes)
{
    // 524288 is 512 × 1024 and 65536 is 64 × 1024. Type -1 alone gets the larger size here; 0 and
    // 7 fall back to the same value as -2.
    EXPECT_EQ(DefaultDraftSize(-1), 524288);
    EXPECT_EQ(DefaultDraftSize(-2), 65536);
    EXPECT_EQ(DefaultDraftSize(0), 65536);
    EXPECT_EQ(DefaultDraftSize(7), 65536);
}

// Fixture for a job's store, whether it lies on the server or in a file. The document shares the
// test's own connection. Emptying the path and sub-sample tables means that a test sees just the
// folders and size sets it adds itself, and `messages` answers the questions the document would
// put to the user.
class AuxiliaryStoreTest : public BackEndDatabaseTest
{
protected:
    void SetUp() override
    {
        BackEndDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        connection = Connect();
        // The sizes are deleted before the sets they refer to.
        for (const char* table : {"Paths", "SubSampleSizes", "SubSamples"})
            connection->Execute(QByteArray("DELETE FROM ") + table);
        document = std::make_unique<TestDocumentSQL>(connection, &owner);
        jvxImage::RegisterEngineClasses();
    }
    void TearDown() override
    {
        // After a skipped `SetUp` there is no document, hence the first check. An open job is
        // closed first so that it lets go of its store.
        if (document && document->IsOpen())
            document->Close();
        // Members are destroyed in reverse order of declaration, so `messages` would go before
        // `document`. Releasing the document here keeps the scripted answers alive for as long as
        // it exists.
        document.reset();
    }
    int32_t Insert(const QByteArray& sql)
    {
        connection->Execute(sql);
        return static_cast<int32_t>(connection->LastInsertId());
    }
    // A sub-sample set of `type` with the sizes given as "size:quality".
    int32_t SubSample(int type, bool isDefault, std::initializer_list<std::pair<int, int>> sizes)
    {
        // The set has to exist before its sizes, which are inserted with its new id.
        const int32_t id = Insert("INSERT INTO SubSamples (Type,Description,IsDefault) VALUES (" +
                                  QByteArray::number(type) + ",'set'," + (isDefault ? "1" : "0") + ")");
        for (const auto& [size, quality] : sizes)
            connection->Execute("INSERT INTO SubSampleSizes (SubSampleID,Size,Quality) VALUES (" +
                                QByteArray::number(id) + "," + QByteArray::number(size) + "," +
                                QByteArray::number(quality) + ")");
        return id;
    }
    // Registers a folder in which a job's store file is looked for: a job whose auxiliary name is
    // "kept" then opens kept.auxiliary in it.
    void AddAuxiliaryFolder(const QString& folder)
    {
        auto insert = connection->Prepare("INSERT INTO Paths (Type,Sequence,Path) VALUES (0,1,?)", 1);
        insert->SetParam(0, sql::Value(folder));
        insert->Execute();
    }
    static std::vector<AuxiliaryImageSize> Sizes(std::initializer_list<std::pair<int, int>> sizes)
    {
        std::vector<AuxiliaryImageSize> list;
        for (const auto& [size, quality] : sizes)
            list.push_back({size, quality});
        return list;
    }
    // The (size, quality) rows of a store file's ImageSizes of one type.
    static std::vector<AuxiliaryImageSize> FileSizes(const QString& path, int type)
    {
        // Opens its own connection to the file, so the result is what was written there and not
        // what the document remembers.
        auto file = sql::Sqlite::Open(path, true);
        auto select = file->Prepare("SELECT Size,Quality FROM ImageSizes WHERE Type=? ORDER BY Size");
        select->SetParam(0, sql::Value(static_cast<int32_t>(type)));
        auto rows = select->Execute();
        std::vector<AuxiliaryImageSize> list;
        while (rows->Next())
        {
            sql::Value size;
            sql::Value quality;
            rows->Get(0, &size);
            rows->Get(1, &quality);
            list.push_back({size.ToInt(), quality.ToInt()});
        }
        return list;
    }

    std::shared_ptr<sql::MySql> connection;
    CTheDocument owner{0};
    std::unique_ptr<TestDocumentSQL> document;
    ScriptedMessages messages;
};

TEST_F(AuxiliaryStoreTest, TheServersStoreWritesAndReadsInTheAuxSchema)
{
    const int32_t jobId = InsertTestJob(*connection, QStringLiteral("Server store"));
    // The sizes are given in descending order, so the ascending lists expected below show that
    // they are sorted and not merely copied.
    SubSample(-2, true, {{300, 80}, {100, 70}});
    // The job was inserted without an auxiliary file name, and such a job uses the server's store.
    // `IsLocal` below confirms it.
    ASSERT_TRUE(document->OpenFile(QStringLiteral("SQL:x:%1").arg(jobId), CTheDocumentSQL::OpenNoColorSpace));
    ASSERT_TRUE(document->HasAuxiliary());
    EXPECT_TRUE(messages.messages.isEmpty());
    std::unique_ptr<CTheDocumentSQL::Auxiliary> store = document->GetAuxiliaryStore(true, false);
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->IsLocal());

    const BitmapPtr bitmap = SmallBitmap();
    // Callers write the statement in the file's spelling, with ExtMaskID and no schema. The
    // server's store rewrites it while preparing, so one text serves both kinds of store.
    auto write = store->Prepare("REPLACE INTO Masks (ExtMaskID,Filename,Image) VALUES(?,?,?)");
    write->SetParam(0, sql::Value(int32_t(41)));
    write->SetParam(1, sql::Value(QStringLiteral("mask.png")));
    sql::Value blob;
    blob.SetBytes(Blob(bitmap.Get(), 0));
    write->SetParam(2, blob);
    write->Execute();

    // The store object is a temporary that is gone after this statement, so the prepared statement
    // has to keep working without it.
    auto read =
        document->GetAuxiliaryStore(false, false)->Prepare("SELECT Image FROM Masks WHERE ExtMaskID=?");
    read->SetParam(0, sql::Value(int32_t(41)));
    auto row = read->Execute();
    ASSERT_TRUE(row->Next());
    sql::Value image;
    row->Get(0, &image);
    const std::string bytes = image.ToStdString();
    // The length is passed explicitly because picture data may contain zero bytes, at which a
    // plain C string would end.
    EXPECT_EQ(Pixels(BitmapFromBlob(QByteArray(bytes.data(), int(bytes.size()))).Get()),
              Pixels(bitmap.Get()));

    // The row is in the server's schema under the link column without "Ext".
    const QByteArray schema = connection->QuoteIdentifier(AuxiliaryMysqlSchemaName());
    EXPECT_EQ(connection->Execute("SELECT Filename FROM " + schema + ".Masks WHERE MaskID=41")
                  ->GetScalar()
                  .ToString(),
              QStringLiteral("mask.png"));

    // Size lists on the server belong to their job.
    document->CopyImageSizes(*store, -2, 0);
    // `CopyImageSizes` was given set 0, meaning no particular one, so the sizes come from the
    // default set of type -2.
    EXPECT_EQ(document->GetImageSizes(-2), Sizes({{100, 70}, {300, 80}}));
    EXPECT_EQ(connection
                  ->Execute("SELECT COUNT(*) FROM " + schema +
                            ".ImageSizes WHERE JobID=" + QByteArray::number(jobId))
                  ->GetScalar()
                  .ToInt(),
              2);
    // Reopening makes the job load its lists again, so the next check covers the stored rows and
    // not just the list kept from copying.
    ASSERT_TRUE(document->ReopenFile(CTheDocumentSQL::OpenNoColorSpace));
    EXPECT_EQ(document->GetImageSizes(-2), Sizes({{100, 70}, {300, 80}}));
    // Nothing was copied for type -1, so its list has to stay empty and not borrow the one of -2.
    EXPECT_TRUE(document->GetImageSizes(-1).empty());
}

// A job database without its "_aux" schema beside it: making or opening a job on the server's
// store says which schema is missing and what makes it, not just the server's raw refusal.
TEST_F(AuxiliaryStoreTest, AMissingServerSchemaIsNamedWithWhatToRun)
{
    const int32_t jobId = InsertTestJob(*connection, QStringLiteral("No schema"));
    // The job is opened while the name is still right, so the failures below can come only from
    // the missing schema.
    ASSERT_TRUE(document->OpenFile(QStringLiteral("SQL:x:%1").arg(jobId), CTheDocumentSQL::OpenNoColorSpace));
    const QString name = MySqlDatabaseName();
    // The function returns a reference to a name shared by the whole program. Assigning to it
    // redirects later lookups, which is why it is put back at the end.
    MySqlDatabaseName() = name + QStringLiteral("_gone"); // whose "_aux" schema does not exist
    // With a database called "jobs" the message must contain "jobs_gone_aux", quotation marks
    // included.
    const QString schema = QStringLiteral("\"%1_gone_aux\"").arg(name);
    for (const auto& step :
         std::vector<std::function<void()>>{[&] { document->CreateAuxiliaryStore(QString(), QString(), 0); },
                                            [&] { document->ReopenFile(CTheDocumentSQL::OpenNoColorSpace); }})
    {
        try
        {
            step();
            // Reached just when the step did not throw. Without it a silent success would pass the
            // test.
            ADD_FAILURE() << "no error";
        }
        catch (const CMyException& e)
        {
            const QString text = QString::fromLocal8Bit(e.what());
            EXPECT_TRUE(text.contains(schema)) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("AuxiliaryDatabase.sql"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("doesn't exist"))) << text.toStdString();
            // The server's own reason has to be in the text, but not the "Statement" part of a raw
            // error.
            EXPECT_FALSE(text.contains(QStringLiteral("Statement"))) << text.toStdString();
        }
    }
    // Later tests in the same process need the real name again to find their schema.
    MySqlDatabaseName() = name;
}

// A read of the server's store is one round trip: its statement is prepared once per
// connection, and a statement handed out again starts without the last use's parameters.
TEST_F(AuxiliaryStoreTest, TheServersStorePreparesEachStatementOnce)
{
    const int32_t jobId = InsertTestJob(*connection, QStringLiteral("Cached store"));
    ASSERT_TRUE(document->OpenFile(QStringLiteral("SQL:x:%1").arg(jobId), CTheDocumentSQL::OpenNoColorSpace));
    auto write = document->GetAuxiliaryStore(true, false)
                     ->Prepare("REPLACE INTO Masks (ExtMaskID,Filename,Image) VALUES(?,?,?)");
    write->SetParam(0, sql::Value(int32_t(7)));
    write->SetParam(1, sql::Value(QStringLiteral("seven.png")));
    sql::Value blob;
    blob.SetBytes(QByteArray("bytes"));
    write->SetParam(2, blob);
    write->Execute();
    // Taken after the write, so opening the job and preparing the REPLACE are already counted and
    // the difference below comes from the reads alone.
    const uint64_t prepared = document->Statements().PrepareCount();
    for (int read = 0; read < 3; ++read)
    {
        auto select = document->GetAuxiliaryStore(false, false)
                          ->Prepare("SELECT Filename FROM Masks WHERE ExtMaskID=?");
        // The third read leaves the parameter unset. If the 7 of the earlier reads were still
        // bound, it would find seven.png again; cleared, it is NULL, which equals no id, so the
        // result is empty.
        if (read < 2)
            select->SetParam(0, sql::Value(int32_t(7)));
        EXPECT_EQ(select->Execute()->GetScalar().ToString(),
                  read < 2 ? QStringLiteral("seven.png") : QString());
    }
    // Three reads with the same text add one preparation, although each asks for a new store
    // object.
    EXPECT_EQ(document->Statements().PrepareCount(), prepared + 1);
}

TEST_F(AuxiliaryStoreTest, CreatingReplacesAnExistingFileWithOnlyTheNewSizeLists)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("deep/er/job.auxiliary"));
    ASSERT_TRUE(QDir().mkpath(FolderOf(path)));
    {
        // The old file gets a mask and a size that occur nowhere else in the test, so leftovers
        // would be noticed. The block closes it again before it is replaced.
        auto old = OpenSqliteAuxiliary(path, true, true);
        ASSERT_TRUE(old);
        old->Prepare("INSERT INTO Masks (ExtMaskID,Filename,Image) VALUES (1,'old','x')")->Execute();
        old->Prepare("INSERT INTO ImageSizes (Type,Size,Quality) VALUES (-2,999,9)")->Execute();
    }
    // The chosen set is not the default and lists its sizes in descending order. The default set
    // {7, 7} beside it shows which of the two was taken.
    const int32_t chosen = SubSample(-2, false, {{200, 60}, {50, 40}});
    SubSample(-2, true, {{7, 7}});
    SubSample(-1, false, {{900, 90}}); // no default of its type: the lowest id
    SubSample(-1, false, {{800, 80}});
    document->SetJob(InsertTestJob(*connection, QStringLiteral("Fresh")), QStringLiteral("Fresh"));

    ASSERT_TRUE(document->CreateAuxiliaryStore(QStringLiteral("job"), path, chosen));
    EXPECT_TRUE(document->HasAuxiliary());
    EXPECT_EQ(document->AuxiliaryPath(), path);
    EXPECT_EQ(document->GetImageSizes(-2), Sizes({{50, 40}, {200, 60}}));
    // The chosen set is of type -2 and so says nothing about -1, whose list is found separately.
    // Of its two sets, neither of them a default, the first one inserted wins.
    EXPECT_EQ(document->GetImageSizes(-1), Sizes({{900, 90}}));
    EXPECT_EQ(FileSizes(path, -2), Sizes({{50, 40}, {200, 60}}));
    EXPECT_EQ(FileSizes(path, -1), Sizes({{900, 90}}));
    EXPECT_EQ(ShellLines(path, QStringLiteral("SELECT COUNT(*) FROM Masks")),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(ShellLines(path, QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});

    // Making it again while the job holds it open gives a new file as well.
    document->GetAuxiliaryStore(true, false)
        ->Prepare("INSERT INTO Masks (ExtMaskID,Filename,Image) VALUES (2,'new','y')")
        ->Execute();
    // Passing 0 chooses no set, so this time the default applies: {7, 7} takes the place of the 50
    // and 200 written before, and the mask just added is gone as well.
    ASSERT_TRUE(document->CreateAuxiliaryStore(QStringLiteral("job"), path, 0));
    EXPECT_EQ(FileSizes(path, -2), Sizes({{7, 7}}));
    EXPECT_EQ(ShellLines(path, QStringLiteral("SELECT COUNT(*) FROM Masks")),
              QStringList{QStringLiteral("0")});

    // Names that are not one file name make nothing.
    for (const char* name : {"../job", "a/b", "..", "tab\there"})
        EXPECT_FALSE(document->CreateAuxiliaryStore(QString::fromUtf8(name),
                                                    folder.filePath(QStringLiteral("x.auxiliary")), 0))
            << name;
    // The path itself was usable. The names alone caused the refusals, and no file may be left
    // behind by them.
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("x.auxiliary"))));
}

// A database set up without its default rows (no preview sets at all), or a chosen set that is
// gone: the store still takes the program's sharp preview sizes, so the pictures are not drawn
// from the small thumbnails.
TEST_F(AuxiliaryStoreTest, ADatabaseWithoutPreviewSetsGivesTheProgramsSharpSizes)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("empty.auxiliary"));
    document->SetJob(InsertTestJob(*connection, QStringLiteral("No sets")), QStringLiteral("No sets"));
    // 0 asks for no particular set, and 12345 is the id of none, since `SetUp` emptied the table.
    // Both have to end in the same built-in lists. The second pass also replaces the file that the
    // first one left in use.
    for (const int32_t chosen : {0, 12345})
    {
        ASSERT_TRUE(document->CreateAuxiliaryStore(QStringLiteral("empty"), path, chosen));
        // The fallback depends on the type: -2 gets a small and a large size, -1 just the large
        // one.
        EXPECT_EQ(document->GetImageSizes(-2), Sizes({{100, 90}, {512, 90}})) << chosen;
        EXPECT_EQ(document->GetImageSizes(-1), Sizes({{512, 90}})) << chosen;
        EXPECT_EQ(FileSizes(path, -2), Sizes({{100, 90}, {512, 90}})) << chosen;
        EXPECT_EQ(FileSizes(path, -1), Sizes({{512, 90}})) << chosen;
    }
}

TEST_F(AuxiliaryStoreTest, ADamagedFileIsAskedAboutLikeAMissingOne)
{
    QTemporaryDir folder;
    AddAuxiliaryFolder(folder.path());
    {
        QFile garbage(folder.filePath(QStringLiteral("garbage.auxiliary")));
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, 'x'));
        // Unlike the file of x's, this is a sound SQLite database. It fails later, when the
        // store's tables are looked for, and so takes a different path to the same question.
        auto other = sql::Sqlite::Create(folder.filePath(QStringLiteral("other.auxiliary")));
        other->Execute("CREATE TABLE Something (x INTEGER)");
    }
    // A file without the store's tables shows SQLite's error before the question.
    const struct
    {
        const char* name;
        int messages;
    } cases[] = {{"garbage", 1}, {"other", 2}};
    for (const auto& [name, count] : cases)
    {
        const int32_t jobId =
            InsertTestJob(*connection, QStringLiteral("Damaged"), 0, 0, 0, QString::fromLatin1(name));
        messages.messages.clear();
        // Answers are used up in order. The garbage file needs just the Yes to the question; the
        // other one first needs an OK for the error shown before it.
        messages.answers = count == 1 ? std::deque<int>{IDYES} : std::deque<int>{IDOK, IDYES};
        // Opening succeeds because the question is answered with Yes. The job then runs without a
        // store, so `GetAuxiliaryStore` gives null and callers have to check for it.
        ASSERT_TRUE(
            document->OpenFile(QStringLiteral("SQL:x:%1").arg(jobId), CTheDocumentSQL::OpenNoColorSpace))
            << name;
        ASSERT_EQ(messages.messages.size(), count) << name;
        EXPECT_EQ(messages.messages.last(),
                  QStringLiteral("Cannot open auxiliary file: %1.auxiliary\n\nDo you want "
                                 "to continue without it?")
                      .arg(QString::fromLatin1(name)));
        EXPECT_FALSE(document->HasAuxiliary());
        EXPECT_FALSE(document->GetAuxiliaryStore(false, false));
    }
}

// The store behaves the same whether the job keeps its file open or opens it for every use.
TEST_F(AuxiliaryStoreTest, AKeptConnectionBehavesAsAFreshOneEachTime)
{
    for (const bool keep : {true, false})
    {
        SCOPED_TRACE(keep ? "kept" : "fresh");
        QTemporaryDir folder;
        AddAuxiliaryFolder(folder.path());
        const QString path = folder.filePath(QStringLiteral("kept.auxiliary"));
        ASSERT_TRUE(OpenSqliteAuxiliary(path, true, true));
        const int32_t jobId =
            InsertTestJob(*connection, QStringLiteral("Kept"), 0, 0, 0, QStringLiteral("kept"));
        // Set before the job is opened, so that the whole life of the file follows the chosen way.
        document->SetKeepAuxiliaryConnection(keep);
        ASSERT_TRUE(
            document->OpenFile(QStringLiteral("SQL:x:%1").arg(jobId), CTheDocumentSQL::OpenNoColorSpace));

        // A read, then writes, then reads see every write.
        auto count = [&]
        {
            // Asks for the store anew at each call, as the program's own reads do, instead of
            // holding on to one that would hide a difference between the two ways.
            return document->GetAuxiliaryStore(false, false)
                ->Prepare("SELECT COUNT(*) FROM Masks")
                ->Execute()
                ->GetScalar()
                .ToInt();
        };
        // This read comes first on purpose: a connection kept from it must not stand in the way of
        // the writes that follow.
        EXPECT_EQ(count(), 0);
        for (int32_t id = 1; id <= 3; ++id)
        {
            auto write = document->GetAuxiliaryStore(true, false)
                             ->Prepare("INSERT INTO Masks (ExtMaskID,Filename,Image) VALUES (?,'m','b')");
            write->SetParam(0, sql::Value(id));
            write->Execute();
        }
        EXPECT_EQ(count(), 3);
        // Changes by another connection are seen too.
        sql::Sqlite::Open(path, false)->Execute("DELETE FROM Masks WHERE ExtMaskID=2");
        // Three rows less the one deleted through the other connection. A kept connection may not
        // answer from an older state.
        EXPECT_EQ(count(), 2);

        // Once the job is gone its file is let go: it can be replaced and the next job sees the new one.
        document->Close();
        EXPECT_FALSE(document->GetAuxiliaryStore(false, false));
        // On Windows a file that is still open cannot normally be removed, so this fails if
        // closing the job left a connection behind.
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(OpenSqliteAuxiliary(path, true, true));
        ASSERT_TRUE(
            document->OpenFile(QStringLiteral("SQL:x:%1").arg(jobId), CTheDocumentSQL::OpenNoColorSpace));
        // Where an open file can be removed, a connection left on the old one would still count 2.
        // Zero shows that the new file is being read.
        EXPECT_EQ(count(), 0);
        document->Close();
        // The temporary folder disappears at the end of this pass. Its entry has to go too, or the
        // next pass would have a dead folder listed beside its own.
        connection->Execute("DELETE FROM Paths");
    }
}

} // namespace

namespace
{

// The statements of the store corpus: those naming JobID run only on the server's store, the
// others on both.
QStringList AuxiliaryCorpus()
{
    // Needs PW_SOURCE_DIR to name the source tree. If the file cannot be opened, the test is
    // marked as failed and the list comes back empty, at which the caller stops.
    QFile file(qEnvironmentVariable("PW_SOURCE_DIR") +
               QStringLiteral("/plenwick/database/tests/data/AuxiliaryStatements.sql"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList statements;
    // Each line is one whole statement, so a statement may not be broken over several lines. Blank
    // lines and lines that begin with "--" are left out.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty() && !line.startsWith("--"))
            statements << QString::fromUtf8(line);
    return statements;
}

TEST_F(AuxiliaryStoreTest, EveryStatementOfTheStorePreparesOnBothStores)
{
    QTemporaryDir folder;
    auto file = OpenSqliteAuxiliary(folder.filePath(QStringLiteral("corpus.auxiliary")), true, true);
    ASSERT_TRUE(file);
    MysqlAuxiliary server(*connection, AuxiliaryMysqlSchemaName());
    const QStringList corpus = AuxiliaryCorpus();
    // Without a minimum, an empty or unreadable corpus would let the loop pass with nothing
    // prepared.
    ASSERT_GE(corpus.size(), 6);
    RecordedMessages quiet;
    QStringList failures;
    for (const QString& statement : corpus)
    {
        std::vector<CTheDocumentSQL::Auxiliary*> stores{&server};
        // Size lists in a file have no JobID column, since a file serves one job, whereas on the
        // server they are kept by job. A statement that names the column could not be prepared on
        // the file.
        if (!statement.contains(QLatin1String("JobID")))
            stores.push_back(file.get());
        for (CTheDocumentSQL::Auxiliary* store : stores)
        {
            try
            {
                // Preparing is enough: it makes the database check the names of tables and
                // columns, while no row is read or changed and no parameters are needed.
                store->Prepare(StatementCache::ExpandListPlaceholders(statement.toUtf8()));
            }
            catch (const std::exception& e)
            {
                // Failures are collected, not reported at once, so a single run lists the
                // statements that do not fit and the kind of store that refused them.
                failures << (store->IsLocal() ? QStringLiteral("file: ") : QStringLiteral("server: ")) +
                                QString::fromUtf8(e.what());
            }
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}

} // namespace
