// The full pictures of backgrounds and graphics in the job's auxiliary store, for both kinds of
// store (an SQLite file of the job's own and the server's "_aux" schema), on the real server.
#include "BackEndTestSupport.h"
#include "PictureTestSupport.h"

#include "plenwick/database/backend/Auxiliary.h"
#include "plenwick/database/backend/ContentKeys.h"

#include <QFile>
#include <QTemporaryDir>

namespace
{

// Runs the picture tests once for each kind of auxiliary store, with a StoreKind as the test
// parameter that decides how the store is created and opened. SetUp connects, makes that
// connection the global one, opens a new job and creates its store. The tests then add pictures
// through the fixture's document, count the store's rows with StoredRows and read the pictures
// back, mostly through a second document from Reader. TearDown closes and drops the document
// before it puts the old global connection back.
struct StoreKind
{
    // Becomes the last part of the test's name, so it must be unique among the kinds and hold only
    // letters, digits or underscores.
    const char* what;
    bool local;
};

class DocumentSQLPicturesAuxiliaryTest : public BackEndDatabaseTest,
                                         public ::testing::WithParamInterface<StoreKind>
{
protected:
    void SetUp() override
    {
        BackEndDatabaseTest::SetUp();
        // A skip in the base's SetUp returns only from that function, so it has to be checked
        // again here before connecting.
        if (IsSkipped())
            return;
        connection = Connect();
        // Kept so that TearDown can restore it; otherwise later tests would go on using this
        // fixture's connection.
        m_global = GlobalMySqlConnection();
        GlobalMySqlConnection() = connection; // the server's store is named after its database
        connection->Execute("DELETE FROM Paths");
        document = std::make_unique<TestDocumentSQL>(connection, nullptr);
        job = OpenNewTestJob(*document, *connection, QStringLiteral("Stored pictures"));
        const QString file = folder.filePath(QStringLiteral("pictures.auxiliary"));
        // The local kind needs a store name and a file, and Reader must later pass the same two.
        // Empty strings select the server's schema.
        ASSERT_TRUE(GetParam().local ? document->CreateAuxiliaryStore(QStringLiteral("pictures"), file, 0)
                                     : document->CreateAuxiliaryStore(QString(), QString(), 0));
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp, when the document or the connection
        // may still be null.
        if (document && document->IsOpen())
            document->Close();
        document.reset();
        if (connection)
            GlobalMySqlConnection() = m_global;
    }
    /// The rows of the store's table for an owner's id (the link column's name differs by kind).
    int StoredRows(const char* table, const QString& id)
    {
        // The test reaches the store through the document, so the count also depends on the
        // document still having its store open.
        auto store = document->GetAuxiliaryStore(false, false);
        EXPECT_TRUE(store);
        // No count can be -1, so the caller's comparison fails as well.
        if (!store)
            return -1;
        // The link column is derived from the table name: "Backgrounds" loses its last letter and
        // gives ExtBackgroundID, "Graphics" gives ExtGraphicID. The table name is spliced into the
        // statement, so pass only literals; the id is bound.
        auto count = store->Prepare(QByteArray("SELECT COUNT(*) FROM ") + table + " WHERE Ext" +
                                    QByteArray(table).chopped(1) + "ID=?");
        count->SetParam(0, sql::Value(id));
        return count->Execute()->GetScalar().ToInt();
    }
    /// A reader of its own: nothing of this session's caches.
    std::unique_ptr<TestDocumentSQL> Reader()
    {
        // Opens the store that SetUp created instead of creating one, so whatever it finds was
        // really written there.
        auto reader = std::make_unique<TestDocumentSQL>(connection, nullptr);
        reader->SetJob(job, QStringLiteral("Stored pictures"));
        const QString file = folder.filePath(QStringLiteral("pictures.auxiliary"));
        EXPECT_TRUE(GetParam().local ? reader->OpenAuxiliaryStore(QStringLiteral("pictures"), file)
                                     : reader->OpenAuxiliaryStore(QString(), QString()));
        return reader;
    }

    // Declared first and so destroyed last: the folder with the store's file is removed only after
    // the document and the connection are gone.
    QTemporaryDir folder;
    std::shared_ptr<sql::MySql> connection;
    std::unique_ptr<TestDocumentSQL> document;
    int32_t job = 0;

private:
    std::shared_ptr<sql::MySql> m_global;
};

TEST_P(DocumentSQLPicturesAuxiliaryTest, ABackgroundsFullPictureComesFromTheStoreBeforeItsFiles)
{
    // A file of the same name in a background folder is not what the store holds.
    const BitmapPtr full = MakeBitmap(1200, 900, 3);
    {
        // At 10 by 10 the decoy cannot be confused with the 1200 by 900 picture. The block closes
        // the file, so its bytes are written before anything searches the folder.
        QFile decoy(folder.filePath(QStringLiteral("Sky.png")));
        ASSERT_TRUE(decoy.open(QIODevice::WriteOnly));
        decoy.write(PngFile(MakeBitmap(10, 10, 1).Get()));
    }
    connection->Execute("INSERT INTO Paths (Type,Path) VALUES (4,'" + folder.path().toUtf8() + "')");
    document->LoadJobPaths(false);

    // The path ends in the decoy's name, so a search of the folders by file name would find the
    // small picture.
    const ObjectID id = document->AddBackground(full, QStringLiteral("/old/Sky.png"), QString());
    EXPECT_EQ(StoredRows("Backgrounds", id.Text()), 1);
    auto reader = Reader();
    // The reader knows the background folder too; without this the decoy could not be found and
    // the next check would prove little.
    reader->LoadJobPaths(false);
    EXPECT_TRUE(SamePixels(reader->LoadBackgroundBitmap(id).Get(), full.Get()));
    const auto [w, h] = SizeOf(reader->GetBackgroundBitmap(id, 0).Get());
    // The full picture takes 1200 * 900 * 3 = 3,240,000 bytes, far above the limit of 524,288, so
    // an unreduced copy fails here.
    EXPECT_LE(int64_t{w} * h * 3, 524288) << "the display copy stays reduced";

    // Stored again (another session, the same picture under its key): still one copy.
    TestDocumentSQL again(connection, nullptr);
    again.SetJob(job, QStringLiteral("Stored pictures"));
    ASSERT_TRUE(GetParam().local
                    ? again.OpenAuxiliaryStore(QStringLiteral("pictures"),
                                               folder.filePath(QStringLiteral("pictures.auxiliary")))
                    : again.OpenAuxiliaryStore(QString(), QString()));
    // The bitmap is built anew with the same arguments and the name differs from the first one,
    // yet the same id must come back: the content decides.
    EXPECT_EQ(again.AddBackground(MakeBitmap(1200, 900, 3), QStringLiteral("Sky.png"), QString()), id);
    EXPECT_EQ(StoredRows("Backgrounds", id.Text()), 1);

    // Without a copy in the store, the folders are searched: the file of that name.
    const ObjectID data = document->AddBackgroundData(QStringLiteral("data"), QStringLiteral("Sky.png"),
                                                      QString(), QByteArray());
    EXPECT_EQ(StoredRows("Backgrounds", data.Text()), 0);
    // The reader was opened before this background was added and still finds it; the size shows
    // that the decoy was read.
    EXPECT_EQ(SizeOf(reader->LoadBackgroundBitmap(data).Get()), std::make_pair(LONG{10}, LONG{10}));
}

TEST_P(DocumentSQLPicturesAuxiliaryTest, AnEmbeddedGraphicKeepsItsFullPictureInTheStoreAndASourcedOneDoesNot)
{
    const BitmapPtr big = MakeBitmap(900, 800, 5);
    const BitmapPtr mask = MakeGreyBitmap(900, 800, 3);
    // The three graphics differ in what must survive: this one has a mask bitmap, the next a mask
    // colour, and the last a source file. -1 is passed where there is no mask colour.
    const QString embedded = document->AddGraphic(1, big, nullptr, -1, mask, QString());
    const QString coloured =
        document->AddGraphic(1, MakeBitmap(30, 20, 7), nullptr, 0x00FF00, nullptr, QString());
    QFile source(folder.filePath(QStringLiteral("Crest.png")));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(PngFile(MakeBitmap(60, 40, 9).Get()));
    source.close();
    const QString sourced =
        document->AddGraphic(1, MakeBitmap(60, 40, 9), nullptr, -1, nullptr, source.fileName());

    // AddGraphic returns a key, while the store's rows are linked by id, so the map translates
    // between them.
    const auto ids = document->GetGraphicIdMap();
    EXPECT_EQ(StoredRows("Graphics", ids.at(embedded)), 1);
    EXPECT_EQ(StoredRows("Graphics", ids.at(coloured)), 1);
    EXPECT_EQ(StoredRows("Graphics", ids.at(sourced)), 0) << "a graphic with a source is never copied";

    auto reader = Reader();
    struct Case
    {
        const char* what;
        QString key;
        int quality;
        // The identity shows by which route the picture was loaded, which the pixels alone could
        // not tell.
        std::array<uint8_t, 16> identity;
        // A width of 0 means that no exact size is expected and only the display limit is checked.
        std::pair<LONG, LONG> size;
    };
    const Case cases[] = {
        {"full: the store's copy", embedded, 1, IdentityOf("sql/graphic/aux/", embedded), {900, 800}},
        {"display: the job database's copy", embedded, 0, IdentityOf("graphic/", embedded), {0, 0}},
        {"full of a sourced graphic: its file",
         sourced,
         1,
         IdentityOf("graphic/file/", source.fileName()),
         {60, 40}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const GraphicValue value = reader->GetGraphic(c.key, c.quality);
        ASSERT_EQ(value.GetKind(), GraphicValue::kBitmap);
        EXPECT_EQ(value.StoredKey(), c.identity);
        if (c.size.first)
            EXPECT_EQ(SizeOf(value.Bitmap().Get()), c.size);
        else
            EXPECT_LE(int64_t{SizeOf(value.Bitmap().Get()).first} * SizeOf(value.Bitmap().Get()).second * 3,
                      524288);
    }
    const GraphicValue full = reader->GetGraphic(embedded, 1);
    EXPECT_TRUE(SamePixels(full.Bitmap().Get(), big.Get()));
    // The mask is compared byte for byte in the engine's own plane, since comparing the colour
    // pixels says nothing about it.
    const std::vector<uint8_t>& plane = jvxImage::AsEngineBitmap(full.Bitmap().Get())->Pixels().mask;
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(plane.data()), static_cast<qsizetype>(plane.size())),
              RowBytes(mask.Get()))
        << "the mask bitmap travels with the store's copy";
    EXPECT_EQ(jvxImage::AsEngineBitmap(reader->GetGraphic(coloured, 1).Bitmap().Get())->MaskColor(),
              0x00FF00);
}

TEST_P(DocumentSQLPicturesAuxiliaryTest, ARefreshKeepsTheJobsStore)
{
    const BitmapPtr before = MakeBitmap(700, 500, 3);
    const ObjectID kept = document->AddBackground(before, QStringLiteral("Before.png"), QString());
    document->RefreshFile();
    EXPECT_TRUE(document->HasAuxiliary());
    EXPECT_TRUE(SamePixels(document->LoadBackgroundBitmap(kept).Get(), before.Get()));
    // Adding after the refresh shows that the store can still be written, not only read.
    const ObjectID added =
        document->AddBackground(MakeBitmap(640, 480, 7), QStringLiteral("After.png"), QString());
    EXPECT_EQ(StoredRows("Backgrounds", added.Text()), 1);
}

// The store refuses the full picture (as a full disk or a lost store would): the background's
// row is not kept either, so no background is left whose full picture is nowhere.
TEST_P(DocumentSQLPicturesAuxiliaryTest, ABackgroundWhoseFullPictureCannotBeKeptLeavesNoRow)
{
    RecordedMessages messages;
    const QByteArray auxiliary = connection->QuoteIdentifier(s_database->Name() + QStringLiteral("_aux"));
    // Switches a trigger on or off that makes each insert into the store's Backgrounds table fail.
    // The local store is reached through its own connection, the server's through the test's.
    auto refuse = [&](bool on)
    {
        if (GetParam().local)
        {
            auto store = document->GetAuxiliaryStore(true, false);
            ASSERT_TRUE(store);
            store->Connection().Execute(on ? "CREATE TRIGGER Refuse BEFORE INSERT ON Backgrounds BEGIN "
                                             "SELECT RAISE(ABORT,'the store is full'); END"
                                           : "DROP TRIGGER Refuse");
        }
        else if (on)
            connection->Execute("CREATE TRIGGER " + auxiliary + ".Refuse BEFORE INSERT ON " + auxiliary +
                                ".Backgrounds FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT="
                                "'the store is full'");
        else
            connection->Execute("DROP TRIGGER " + auxiliary + ".Refuse");
    };
    const BitmapPtr full = MakeBitmap(300, 200, 5);
    refuse(true);
    EXPECT_ANY_THROW(document->AddBackground(full, QStringLiteral("Lost.png"), QString()));
    // The expectation above does not end the test when it fails, so the trigger is removed either
    // way.
    refuse(false);
    // A second connection sees only what was committed, so a row pending in the first one's
    // transaction cannot mislead the count.
    auto fresh = Connect();
    EXPECT_EQ(fresh->Execute("SELECT COUNT(*) FROM Backgrounds WHERE JobID=" + QByteArray::number(job))
                  ->GetScalar()
                  .ToInt(),
              0);
    EXPECT_TRUE(document->GetBackgroundKeys().empty());

    // Tried again, the background is stored whole.
    const ObjectID id = document->AddBackground(full, QStringLiteral("Lost.png"), QString());
    EXPECT_EQ(StoredRows("Backgrounds", id.Text()), 1);
    EXPECT_TRUE(SamePixels(Reader()->LoadBackgroundBitmap(id).Get(), full.Get()));
}

// The lambda gives names such as
// "Stores/DocumentSQLPicturesAuxiliaryTest.ARefreshKeepsTheJobsStore/file" in place of a bare
// index.
INSTANTIATE_TEST_SUITE_P(Stores, DocumentSQLPicturesAuxiliaryTest,
                         ::testing::Values(StoreKind{"file", true}, StoreKind{"server", false}),
                         [](const ::testing::TestParamInfo<StoreKind>& kind)
                         { return std::string(kind.param.what); });

} // namespace
