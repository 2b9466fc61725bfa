// Backgrounds of a database job on the real server: keys and the upsert by key, the display
// copy, the codes and their order, and where the full picture comes from.
#include "BackEndTestSupport.h"
#include "PictureTestSupport.h"

#include "plenwick/database/backend/ContentKeys.h"
#include "shared/foundation/MyException.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{

class DocumentSQLBackgroundsTest : public BackEndJobTest
{
protected:
    DocumentSQLBackgroundsTest() : BackEndJobTest(QStringLiteral("Backgrounds")) {}
    // Counts in the table itself, past the back end, and for this job alone.
    int64_t Rows() { return Scalar("SELECT COUNT(*) FROM Backgrounds WHERE JobID=" + Job()); }
    // Background folders of the job: Paths rows of type 4, in this order.
    void SetFolders(const QStringList& folders) { SetPathFolders(4, folders); }
};

// Follows one key through the places where it can be met: the session's key map, a row seen by a
// second session, and a row that the loaded map does not know. In each case the existing id comes
// back and the first code stays.
TEST_F(DocumentSQLBackgroundsTest, APictureIsStoredOnceUnderItsKeyWithItsFirstCode)
{
    const BitmapPtr blue = MakeBitmap(40, 30, 3);
    // The empty last argument leaves the key to be calculated from the picture.
    const ObjectID id = document->AddBackground(blue, QStringLiteral("/photos/Blue.jpg"), QString());
    ASSERT_FALSE(id.IsEmpty());
    const QString key = CalcBitmapKey(blue.Get());
    EXPECT_EQ(document->GetBackgroundKey(id), key);
    EXPECT_EQ(document->FindBackgroundByKey(key), id);
    EXPECT_EQ(Text("SELECT BackgroundKey FROM Backgrounds WHERE BackgroundID=" + id.Text().toLatin1()), key);

    // Known to the key map: the id at once, whatever the code, and nothing is written.
    connection->Execute("DELETE FROM Backgrounds WHERE JobID=" + Job());
    // The same arguments make an equal picture in a new object, so it has the key of `blue`. Its
    // row was just deleted behind the session's back; the count of 0 shows that the id came from
    // memory without an insert.
    EXPECT_EQ(document->AddBackground(MakeBitmap(40, 30, 3), QStringLiteral("Other"), QString()), id);
    EXPECT_EQ(Rows(), 0);

    // A second session, with its own key map, meets the row in the database: the same id, and
    // the row keeps its first code.
    const ObjectID again = document->AddBackground(MakeBitmap(9, 9, 1), QStringLiteral("First"), QString());
    // A separate back end on the same connection, so it shares the table but not the key map.
    TestDocumentSQL other(connection, nullptr);
    other.SetJob(job, QStringLiteral("Backgrounds"));
    EXPECT_EQ(other.AddBackground(MakeBitmap(9, 9, 1), QStringLiteral("Second"), QString()), again);
    // One row, because that of `blue` was deleted above and the second add made no new one.
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(other.GetBackgroundCode(again), QStringLiteral("First"));

    // A key that reached the table after the map was loaded is inserted again; the database
    // answers with the row that has it.
    const ObjectID data = document->AddBackgroundData(QStringLiteral("DATAKEY"), QStringLiteral("d.png"),
                                                      QStringLiteral("/src/d.png"), QByteArray("bytes"));
    EXPECT_EQ(document->GetBackgroundCode(data), QStringLiteral("d.png"));
    EXPECT_EQ(document->AddBackground(MakeBitmap(2, 2, 2), QStringLiteral("x"), QStringLiteral("DATAKEY")),
              data);
    // What the session answers is what the row holds: the first code, and no picture.
    EXPECT_EQ(document->GetBackgroundCode(data), QStringLiteral("d.png"));
    // The 2 by 2 picture handed over with the known key must not be taken for this background's
    // own.
    EXPECT_FALSE(document->GetBackgroundBitmap(data, 0));
    EXPECT_EQ(Text("SELECT Source FROM Backgrounds WHERE BackgroundID=" + data.Text().toLatin1()),
              QStringLiteral("/src/d.png"));
    // The answer follows the table: the key of `blue` is absent because its row is gone, although
    // AddBackground could still find it in the map.
    EXPECT_EQ(document->GetBackgroundKeys(),
              (BackgroundKeyMap{{CalcBitmapKey(MakeBitmap(9, 9, 1).Get()), again},
                                {QStringLiteral("DATAKEY"), data}}));
}

TEST_F(DocumentSQLBackgroundsTest, KeysOfEveryKindAreStoredAsGiven)
{
    struct Case
    {
        const char* what;
        BitmapPtr bitmap;
        QString givenKey;
        QString storedKey;
    };
    // A single line of 22000 pixels is beyond the width at which the key is taken from the lines,
    // so the key expected below is that of the PNG file.
    const BitmapPtr wide = MakeBitmap(22000, 1, 1);
    // The expected keys of the first two cases are worked out here with the test helpers and not
    // with CalcBitmapKey, so they check its method independently.
    const Case cases[] = {
        {"lines", MakeBitmap(3, 3, 5), QString(), KeyOfBytes(RowBytes(MakeBitmap(3, 3, 5).Get()))},
        {"PNG form of lines too wide", wide, QString(), KeyOfBytes(PngFile(wide.Get()))},
        {"given key", MakeBitmap(3, 3, 6), QStringLiteral("GIVEN-key_1"), QStringLiteral("GIVEN-key_1")},
        {"empty bitmap: empty key", jvxImage::CreateBitmap(), QString(), QString()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ObjectID id = document->AddBackground(c.bitmap, QStringLiteral("code"), c.givenKey);
        ASSERT_FALSE(id.IsEmpty());
        // BINARY compares byte by byte. Without it the column's collation could accept a key that
        // differs only in case.
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Backgrounds WHERE BINARY BackgroundKey='" +
                         c.storedKey.toLatin1() + "' AND BackgroundID=" + id.Text().toLatin1()),
                  1);
        // In the last case this looks up the empty key, which has to find its background like any
        // other.
        EXPECT_EQ(document->FindBackgroundByKey(c.storedKey), id);
    }
    EXPECT_EQ(document->FindBackgroundByKey(QStringLiteral("given-KEY_1")), ObjectID())
        << "keys are case-sensitive";
}

TEST_F(DocumentSQLBackgroundsTest, TheDisplayCopyIsReducedAndTheListFollowsTheCodes)
{
    // At three bytes a pixel this is 800 x 600 x 3 = 1440000 bytes, well above the 524288 checked
    // below, so the display copy has to be reduced.
    const BitmapPtr big = MakeBitmap(800, 600, 1);
    const ObjectID zebra = document->AddBackground(big, QStringLiteral("zebra.png"), QString());
    const ObjectID apple =
        document->AddBackground(MakeBitmap(10, 10, 2), QStringLiteral("Apple.png"), QString());
    const ObjectID mango =
        document->AddBackground(MakeBitmap(10, 10, 3), QStringLiteral("mango.png"), QString());
    // The backgrounds were added as zebra, apple, mango, so this order cannot come from their ids.
    EXPECT_EQ(document->GetBackgrounds(), (ObjectIDList{apple, mango, zebra}));

    // A new session reads the display copy from the database.
    TestDocumentSQL reader(connection, nullptr);
    reader.SetJob(job, QStringLiteral("Backgrounds"));
    const BitmapPtr shown = reader.GetBackgroundBitmap(zebra, 0);
    const auto [w, h] = SizeOf(shown.Get());
    EXPECT_LE(int64_t{w} * h * 3, 524288);
    // The lower bound catches a copy that was reduced much further than needed.
    EXPECT_GT(int64_t{w} * h * 3, 524288 / 2);
    // An exact 4:3 shape gives 0, and one pixel of height too many or too few gives 800. A copy of
    // 482 by 361, for example, gives 289200 - 288800 = 400 and passes.
    EXPECT_LE(std::abs(w * 600 - h * 800), 800) << "the shape is kept";
    // Compares pointers: kinds 2 and 4 hand out the very bitmap already read for kind 0, while
    // kind 1 is refused with an exception.
    EXPECT_EQ(reader.GetBackgroundBitmap(zebra, 2).Get(), shown.Get());
    EXPECT_EQ(reader.GetBackgroundBitmap(zebra, 4).Get(), shown.Get());
    EXPECT_THROW(reader.GetBackgroundBitmap(zebra, 1), CMyException);
    EXPECT_EQ(reader.GetBackgroundCode(apple), QStringLiteral("Apple.png"));
}

TEST_F(DocumentSQLBackgroundsTest, AnIdWithoutARowHasNothingAndIsNotRemembered)
{
    // An id well above the highest in the table, so no row has it until the test inserts one under
    // exactly this number.
    const QByteArray unused = QByteArray::number(
        static_cast<qlonglong>(Scalar("SELECT COALESCE(MAX(BackgroundID),0)+100 FROM Backgrounds")));
    const ObjectID id(QString::fromLatin1(unused));
    EXPECT_EQ(document->GetBackgroundCode(id), QString());
    EXPECT_EQ(document->GetBackgroundKey(id), QString());
    // The row appears (another session): its code is read, not an empty one remembered.
    connection->Execute("INSERT INTO Backgrounds (BackgroundID,JobID,BackgroundKey,Code) VALUES (" + unused +
                        "," + Job() + ",'late','Late.png')");
    EXPECT_EQ(document->GetBackgroundCode(id), QStringLiteral("Late.png"));
    const ObjectID never(QStringLiteral("999999999"));
    // The kinds that return the display copy give a null bitmap for a missing row and do not
    // throw.
    for (int kind : {0, 2, 4})
        EXPECT_FALSE(document->GetBackgroundBitmap(never, kind)) << kind;
    // Deleting through the back end leaves the row in the table, as the count of 1 shows.
    document->DeleteBackground(id);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Backgrounds WHERE BackgroundID=" + unused), 1);
}

TEST_F(DocumentSQLBackgroundsTest, TheFullPictureComesFromTheSourceFileThenTheBackgroundFolders)
{
    QTemporaryDir root;
    for (const char* folder : {"first", "second", "third"})
        ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(folder)));
    // The three pictures differ in size, so a comparison of pixels tells which file was read.
    const BitmapPtr atSource = MakeBitmap(12, 8, 3);
    const BitmapPtr inSecond = MakeBitmap(6, 4, 5);
    const BitmapPtr inThird = MakeBitmap(5, 5, 7);
    WritePng(root.filePath(QStringLiteral("source.png")), atSource);
    WritePng(root.filePath(QStringLiteral("second/moved.png")), inSecond);
    // The same name as in "second" but another picture: this shows that the folders are searched
    // in their given order.
    WritePng(root.filePath(QStringLiteral("third/moved.png")), inThird);
    WritePng(root.filePath(QStringLiteral("second/CODE.PNG")), inSecond);
    {
        // The inner block closes the file, and so writes it out, before the back end reads it.
        QFile broken(root.filePath(QStringLiteral("first/broken.png")));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
    }
    SetFolders({root.filePath(QStringLiteral("first")), root.filePath(QStringLiteral("second")),
                root.filePath(QStringLiteral("third"))});

    struct Case
    {
        const char* what;
        QString code;
        QString source;
        BitmapPtr expected; // null: the error below
        HRESULT error;
    };
    const Case cases[] = {
        {"the source file", QStringLiteral("x"), root.filePath(QStringLiteral("source.png")), atSource, S_OK},
        {"a source that is gone: its name in the first folder that has it", QStringLiteral("x"),
         root.filePath(QStringLiteral("gone/moved.png")), inSecond, S_OK},
        {"no source: the code's file name, in any case", QStringLiteral("/old/place/code.png"), QString(),
         inSecond, S_OK},
        {"a Windows source is never reached: its name", QStringLiteral("x"),
         QStringLiteral("C:\\Shots\\moved.png"), inSecond, S_OK},
        {"a found file that is not a picture", QStringLiteral("broken.png"), QString(), nullptr,
         E_CANNOT_OPEN_IMAGE_FILE},
        {"no folder has the file", QStringLiteral("nowhere.png"), QString(), nullptr,
         E_CANNOT_FIND_IMAGE_FILE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The description serves as a key of its own for each case. With a shared key the later
        // cases would get back the first row, with its code and source.
        const ObjectID id = document->AddBackgroundData(KeyOfBytes(c.what), c.code, c.source, QByteArray());
        if (c.expected)
        {
            EXPECT_TRUE(SamePixels(document->LoadBackgroundBitmap(id).Get(), c.expected.Get()));
            continue;
        }
        // Caught by hand because the error code has to be checked, not just the type of the
        // exception.
        try
        {
            document->LoadBackgroundBitmap(id);
            ADD_FAILURE() << "no error";
        }
        catch (const CMyException& e)
        {
            EXPECT_EQ(e.Error(), c.error);
        }
    }
    try
    {
        // An id without a row reports the same error as a file that no folder has.
        document->LoadBackgroundBitmap(ObjectID(QStringLiteral("999999999")));
        ADD_FAILURE() << "no error";
    }
    catch (const CMyException& e)
    {
        EXPECT_EQ(e.Error(), E_CANNOT_FIND_IMAGE_FILE);
    }

    // The picture is kept once read: the file may go.
    const ObjectID kept = document->AddBackgroundData(QStringLiteral("kept"), QStringLiteral("moved.png"),
                                                      QString(), QByteArray());
    const BitmapPtr first = document->LoadBackgroundBitmap(kept);
    // third/moved.png is still there, so a new search would succeed with a different picture.
    // Getting the same pointer back shows that no search took place.
    ASSERT_TRUE(QFile::remove(root.filePath(QStringLiteral("second/moved.png"))));
    EXPECT_EQ(document->LoadBackgroundBitmap(kept).Get(), first.Get());
}

TEST_F(DocumentSQLBackgroundsTest, AReopenedJobReadsEverythingAgain)
{
    const ObjectID id = document->AddBackground(MakeBitmap(8, 8, 9), QStringLiteral("Kept.png"), QString());
    // Brings the picture into the session's memory before the row is changed behind its back.
    ASSERT_TRUE(document->GetBackgroundBitmap(id, 0));
    connection->Execute("UPDATE Backgrounds SET Code='Renamed.png',Image=NULL WHERE BackgroundID=" +
                        id.Text().toLatin1());
    // Still the old code: the session answers from what it has read until it is refreshed.
    EXPECT_EQ(document->GetBackgroundCode(id), QStringLiteral("Kept.png"));
    document->RefreshFile();
    EXPECT_EQ(document->GetBackgroundCode(id), QStringLiteral("Renamed.png"));
    // The row's Image is NULL by now, so a null bitmap shows that the refresh dropped the
    // remembered picture along with the code.
    EXPECT_FALSE(document->GetBackgroundBitmap(id, 0));
}

} // namespace
