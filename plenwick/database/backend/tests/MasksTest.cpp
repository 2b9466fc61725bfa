// The masks of a database job on the real server: stored once per content (a second add of
// the same pixels runs no statement on the server), the 8-bit copy in the job database and the
// full bitmap in the auxiliary store, bitmaps handed out per quarter turns, codes and the list.
#include "AuxiliaryTestSupport.h"
#include "BackEndTestSupport.h"

#include "plenwick/database/Sqlite.h"
#include "plenwick/database/backend/Auxiliary.h"
#include "plenwick/database/backend/ContentKeys.h"
#include "plenwick/database/backend/PictureBlobs.h"
#include "plenwick/document/TheDocument.h"

#include <QTemporaryDir>

namespace
{

class MasksTest : public BackEndDatabaseTest
{
protected:
    void SetUp() override
    {
        BackEndDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        connection = Connect();
        connection->Execute("DELETE FROM Paths");
        document = std::make_unique<TestDocumentSQL>(connection, &owner);
    }
    void TearDown() override
    {
        if (document && document->IsOpen())
            document->Close();
        document.reset();
    }
    // Opens a new job whose store is a file of its own (`withFile`) or the server's.
    int32_t OpenJob(bool withFile)
    {
        QString auxiliary;
        if (withFile)
        {
            auxiliary = QStringLiteral("masks%1").arg(++files);
            storePath = folder.filePath(auxiliary + AuxiliaryFileExtension());
            EXPECT_TRUE(OpenSqliteAuxiliary(storePath, true, true));
            auto insert = connection->Prepare("INSERT INTO Paths (Type,Sequence,Path) VALUES (0,1,?)", 1);
            insert->SetParam(0, sql::Value(folder.path()));
            insert->Execute();
        }
        const int32_t jobId = InsertTestJob(*connection, QStringLiteral("Masks"), 0, 0, 0, auxiliary);
        EXPECT_TRUE(
            document->OpenFile(QStringLiteral("SQL:x:%1").arg(jobId), CTheDocumentSQL::OpenNoColorSpace));
        EXPECT_TRUE(document->HasAuxiliary());
        return jobId;
    }
    // The session's count of one server status variable (Com_stmt_execute...).
    int64_t Status(const char* name)
    {
        auto row = connection->Execute(QByteArray("SHOW SESSION STATUS LIKE '") + name + "'");
        EXPECT_TRUE(row->Next());
        sql::Value value;
        row->Get(1, &value);
        return value.ToString().toLongLong();
    }
    // The blob of the first row of `select`, read through a prepared statement.
    QByteArray Bytes(const QByteArray& select)
    {
        auto row = connection->Prepare(select)->Execute();
        if (!row->Next())
            return {};
        sql::Value value;
        row->Get(0, &value);
        return BlobBytes(value);
    }

    QTemporaryDir folder;
    QString storePath;
    int files = 0;
    std::shared_ptr<sql::MySql> connection;
    CTheDocument owner{0};
    std::unique_ptr<TestDocumentSQL> document;
    ScriptedMessages messages;
};

TEST_F(MasksTest, TheSamePixelsAreStoredOnceAndTheSecondAddRunsNoStatement)
{
    const int32_t jobId = OpenJob(true);
    const BitmapPtr oval = TestBitmap(6, 4, 1);
    const ObjectID id = document->AddMask(oval, QStringLiteral("C:\\masks\\oval.png"));
    ASSERT_FALSE(id.Text().isEmpty());

    const int64_t executes = Status("Com_stmt_execute");
    const int64_t prepares = Status("Com_stmt_prepare");
    const int64_t selects = Status("Com_select");
    // Equal pixels in another bitmap object, with another code.
    EXPECT_EQ(document->AddMask(TestBitmap(6, 4, 1), QStringLiteral("other.png")), id);
    EXPECT_EQ(Status("Com_stmt_execute"), executes);
    EXPECT_EQ(Status("Com_stmt_prepare"), prepares);
    EXPECT_EQ(Status("Com_select"), selects);
    EXPECT_EQ(document->GetMaskCode(id), QStringLiteral("C:\\masks\\oval.png")); // the first code stays

    // The job database holds one row: the key, the code and an 8-bit copy.
    const QByteArray job = QByteArray::number(jobId);
    EXPECT_EQ(connection->Execute("SELECT COUNT(*) FROM Masks WHERE JobID=" + job)->GetScalar().ToInt(), 1);
    const QString key = connection->Execute("SELECT MaskKey FROM Masks WHERE MaskID=" + id.Text().toUtf8())
                            ->GetScalar()
                            .ToString();
    EXPECT_EQ(key, CalcBitmapKey(oval.Get()));
    EXPECT_EQ(key.size(), 22);
    const BitmapPtr stored =
        BitmapFromBlob(Bytes("SELECT Image FROM Masks WHERE MaskID=" + id.Text().toUtf8()));
    EXPECT_EQ(ShapeOf(stored.Get()), (BitmapShape{6, 4}));

    // The store file holds the full bitmap under the mask's id with the code's file name.
    auto file = sql::Sqlite::Open(storePath, true);
    auto row = file->Execute("SELECT ExtMaskID,Filename,Image FROM Masks");
    ASSERT_TRUE(row->Next());
    sql::Value ext, name, image;
    row->Get(0, &ext);
    row->Get(1, &name);
    row->Get(2, &image);
    EXPECT_EQ(ext.ToString(), id.Text());
    EXPECT_EQ(name.ToString(), QStringLiteral("oval.png"));
    const std::string full = image.ToStdString();
    EXPECT_EQ(ShapeOf(BitmapFromBlob(QByteArray(full.data(), int(full.size()))).Get()), (BitmapShape{6, 4}));
    EXPECT_FALSE(row->Next());
}

TEST_F(MasksTest, PixelsAnotherConnectionStoredSinceTheResetGiveThatMasksId)
{
    const int32_t jobId = OpenJob(false);
    document->AddMask(TestBitmap(4, 4, 2), QStringLiteral("first")); // the keys are read now
    const BitmapPtr second = TestBitmap(4, 4, 3);
    auto other = Connect();
    auto insert = other->Prepare("INSERT INTO Masks (MaskKey,JobID,Code) VALUES (?,?,'theirs')", 2);
    insert->SetParam(0, sql::Value(CalcBitmapKey(second.Get())));
    insert->SetParam(1, sql::Value(jobId));
    insert->Execute();
    const QString theirs = QString::number(other->LastInsertId());

    EXPECT_EQ(document->AddMask(second, QStringLiteral("mine")).Text(), theirs);
    EXPECT_EQ(connection->Execute("SELECT COUNT(*) FROM Masks WHERE JobID=" + QByteArray::number(jobId))
                  ->GetScalar()
                  .ToInt(),
              2);
    // The server's store holds the full bitmap under that id.
    const QByteArray schema = connection->QuoteIdentifier(AuxiliaryMysqlSchemaName());
    EXPECT_EQ(ShapeOf(BitmapFromBlob(
                          Bytes("SELECT Image FROM " + schema + ".Masks WHERE MaskID=" + theirs.toUtf8()))
                          .Get()),
              (BitmapShape{4, 4}));
}

TEST_F(MasksTest, BitmapsAreHandedOutTurnedAsAskedAndCachedPerTurn)
{
    OpenJob(true);
    const BitmapPtr wide = TestBitmap(6, 2, 4);
    const ObjectID id = document->AddMask(wide, QStringLiteral("wide"));
    document->RefreshFile(); // the record comes from the database again
    ASSERT_TRUE(document->ReopenFile(CTheDocumentSQL::OpenNoColorSpace));

    struct Case
    {
        int turns;
        bool full;
        BitmapShape shape;
    } const cases[] = {
        {1, false, {2, 6}}, {0, false, {6, 2}}, {2, false, {6, 2}},
        {3, true, {2, 6}},  {0, true, {6, 2}},  {4, false, {6, 2}}, // other values: as stored
    };
    for (const Case& c : cases)
    {
        const BitmapPtr bitmap = document->GetMaskBitmap(id, c.turns, c.full);
        EXPECT_EQ(ShapeOf(bitmap.Get()), c.shape) << c.turns << (c.full ? " full" : "");
        // Asked again: the same cached bitmap.
        EXPECT_EQ(document->GetMaskBitmap(id, c.turns, c.full).Get(), bitmap.Get());
    }
    // A half turn of the full bitmap is the picture upside down.
    const QByteArray upright = Pixels(document->GetMaskBitmap(id, 0, true).Get());
    QByteArray turned = Pixels(document->GetMaskBitmap(id, 2, true).Get());
    ASSERT_EQ(turned.size(), upright.size());
    for (int pixel = 0; pixel < upright.size() / 3; ++pixel)
        EXPECT_EQ(turned.mid(pixel * 3, 3), upright.mid(upright.size() - 3 - pixel * 3, 3)) << pixel;

    // An unknown mask gives none, and so does the full bitmap without a store.
    EXPECT_FALSE(document->GetMaskBitmap(ObjectID("99999"), 0, false));
    OpenJob(false);
    const ObjectID plain = document->AddMask(wide, QStringLiteral("wide"));
    document->Close();
    const int32_t bare = InsertTestJob(*connection, QStringLiteral("Bare"));
    ASSERT_TRUE(document->OpenFile(QStringLiteral("SQL:x:%1").arg(bare), CTheDocumentSQL::OpenNoAuxiliary));
    EXPECT_FALSE(document->HasAuxiliary());
    EXPECT_FALSE(document->GetMaskBitmap(plain, 0, true));
    EXPECT_EQ(ShapeOf(document->GetMaskBitmap(plain, 0, false).Get()), (BitmapShape{6, 2}));
}

TEST_F(MasksTest, TheListFollowsTheCodesAndAnUnknownMaskHasNoCode)
{
    OpenJob(false);
    const ObjectID b = document->AddMask(TestBitmap(2, 2, 5), QStringLiteral("B"));
    const ObjectID a = document->AddMask(TestBitmap(2, 2, 6), QStringLiteral("A"));
    EXPECT_EQ(document->GetMasks(), (ObjectIDList{a, b}));
    EXPECT_EQ(document->GetMaskCode(ObjectID("99999")), QString());
    EXPECT_EQ(document->GetMaskCode(b), QStringLiteral("B"));
    document->RefreshFile();
    EXPECT_EQ(document->GetMaskCode(a), QStringLiteral("A"));
    // After a reset the keys are read again and still find the mask.
    EXPECT_EQ(document->AddMask(TestBitmap(2, 2, 6), QStringLiteral("again")), a);
    document->DeleteMask(a); // masks stay: they are shared by content
    EXPECT_EQ(document->GetMasks().size(), 2);
}

} // namespace
