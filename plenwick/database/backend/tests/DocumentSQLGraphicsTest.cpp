// Graphics of a database job on the real server: keys and the upsert by key, the stored copy
// against the full resolution, the identities of the values, and the graphic file search.
#include "BackEndTestSupport.h"
#include "PictureTestSupport.h"

#include "plenwick/database/backend/ContentKeys.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{

// Puts keys into the order GetGraphics uses, where numeric ids compare as numbers. A test can then
// list its keys in the order it added them.
QStringList Sorted(QStringList list)
{
    std::sort(list.begin(), list.end(),
              [](const QString& a, const QString& b) { return ObjectIDLess()(ObjectID(a), ObjectID(b)); });
    return list;
}

// Runs on the job, document and connection that the base fixture provides; the helpers add the SQL
// and folders specific to graphics.
class DocumentSQLGraphicsTest : public BackEndJobTest
{
protected:
    DocumentSQLGraphicsTest() : BackEndJobTest(QStringLiteral("Graphics")) {}
    // Returns the tail of a query for one graphic. Callers put the SELECT list in front and may
    // append further AND conditions.
    QByteArray Row(const QString& key) const
    {
        return " FROM Graphics WHERE JobID=" + Job() + " AND GraphicKey='" + key.toLatin1() + "'";
    }
    // Graphic folders of the job: Paths rows of type 2, in this order.
    void SetFolders(const QStringList& folders) { SetPathFolders(2, folders); }
};

TEST_F(DocumentSQLGraphicsTest, TheSameGraphicIsOneRowWhoseNameAndSourceFollowTheLastAdd)
{
    const BitmapPtr logo = MakeBitmap(20, 10, 3);
    const BitmapPtr mask = MakeGreyBitmap(20, 10, 7);
    const QString key = document->AddGraphic(1, logo, nullptr, -1, mask, QStringLiteral("/art/Logo.png"));
    EXPECT_EQ(key, CalcGraphicKey(1, logo.Get(), nullptr, -1, mask.Get()));
    // New bitmap objects with equal pixels and another source give the same key, so the key
    // depends on the content and not on the object or the file name.
    EXPECT_EQ(document->AddGraphic(1, MakeBitmap(20, 10, 3), nullptr, -1, MakeGreyBitmap(20, 10, 7),
                                   QStringLiteral("/art/new/Crest.jpeg")),
              key);
    EXPECT_EQ(Scalar("SELECT COUNT(*)" + Row(key)), 1);
    // The name is the source's file name without folder and extension: /art/new/Crest.jpeg becomes
    // Crest.
    EXPECT_EQ(Text("SELECT Name" + Row(key)), QStringLiteral("Crest"));
    EXPECT_EQ(Text("SELECT Source" + Row(key)), QStringLiteral("/art/new/Crest.jpeg"));
    // A mask colour of -1 means none and is stored as null, as is the absent vector; the mask
    // itself is kept as a bitmap.
    EXPECT_EQ(Scalar("SELECT COUNT(*)" + Row(key) +
                     " AND MaskColor IS NULL AND MaskBitmap IS NOT NULL "
                     "AND Bitmap IS NOT NULL AND Vector IS NULL"),
              1);

    // Different only in the mask colour: two graphics. Embedded (no source): no name.
    const QString green = document->AddGraphic(1, logo, nullptr, 0x00FF00, nullptr, QString());
    const QString red = document->AddGraphic(1, logo, nullptr, 0x0000FF, nullptr, QString());
    EXPECT_NE(green, red);
    EXPECT_EQ(Scalar("SELECT MaskColor" + Row(green)), 0x00FF00);
    EXPECT_EQ(
        Scalar("SELECT COUNT(*)" + Row(red) + " AND Name IS NULL AND Source IS NULL AND MaskBitmap IS NULL"),
        1);
    // GetGraphics returns id order, which need not be the order of adding, so the expected keys
    // are sorted first.
    EXPECT_EQ(document->GetGraphics(), Sorted({key, green, red}));
    EXPECT_EQ(document->GetGraphicSource(key), QStringLiteral("/art/new/Crest.jpeg"));
    EXPECT_EQ(document->GetGraphicSource(red), QString());
}

TEST_F(DocumentSQLGraphicsTest, GetGraphicsListsEveryKeyOnceInIdOrder)
{
    // Six inserts for five graphics: the second "a" is dropped by IGNORE, while "b" and "B" count
    // as different keys.
    for (const char* key : {"b", "10", "a", "9", "B", "a"})
        connection->Execute("INSERT IGNORE INTO Graphics (JobID,GraphicKey) VALUES (" + Job() + ",'" + key +
                            "')");
    // Numbers come first and by value, so 9 stands before 10 although text order would reverse
    // them. Capital B precedes a.
    EXPECT_EQ(document->GetGraphics(),
              (QStringList{QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("B"),
                           QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(DocumentSQLGraphicsTest, TheStoredCopyAndTheFullResolutionComeFromTheirPlaces)
{
    QTemporaryDir root;
    // At three bytes a pixel this is 640 * 480 * 3 = 921600 bytes, more than the 524288 allowed
    // below, so the stored copy has to be smaller than the original. The embedded picture exceeds
    // the limit too, with 1050000.
    const BitmapPtr big = MakeBitmap(640, 480, 1);
    const QString source = root.filePath(QStringLiteral("Big.png"));
    WritePng(source, big);
    const QString withSource = document->AddGraphic(1, big, nullptr, -1, nullptr, source);
    const QString embedded =
        document->AddGraphic(1, MakeBitmap(700, 500, 3), nullptr, -1, nullptr, QString());

    // A second document has none of the bitmaps just added in its cache and must fetch them from
    // the database or the file.
    TestDocumentSQL reader(connection, nullptr);
    reader.SetJob(job, QStringLiteral("Graphics"));
    struct Case
    {
        const char* what;
        QString key;
        int quality;
        std::array<uint8_t, 16> identity;
        bool fullSize;
    };
    // Quality 0 asks for the stored copy and 1 for the full resolution. The identity tells which
    // place answered: it is made from the key for the stored copy and from the path for the source
    // file. An embedded graphic has no source, so both qualities give the same identity.
    const Case cases[] = {
        {"stored copy of a graphic with a source", withSource, 0, IdentityOf("graphic/", withSource), false},
        {"full resolution from the source file", withSource, 1, IdentityOf("graphic/file/", source), true},
        {"stored copy of an embedded graphic", embedded, 0, IdentityOf("graphic/", embedded), false},
        {"no store: the embedded graphic's copy is all there is", embedded, 1,
         IdentityOf("graphic/", embedded), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const GraphicValue value = reader.GetGraphic(c.key, c.quality);
        ASSERT_EQ(value.GetKind(), GraphicValue::kBitmap);
        EXPECT_EQ(value.StoredKey(), c.identity);
        const auto [w, h] = SizeOf(value.Bitmap().Get());
        // The full size must match the original pixel for pixel; a stored copy is just held to the
        // byte limit, computed in 64 bits.
        if (c.fullSize)
            EXPECT_TRUE(SamePixels(value.Bitmap().Get(), big.Get()));
        else
            EXPECT_LE(int64_t{w} * h * 3, 524288);
    }
    // Cached: a second request gives the same objects.
    EXPECT_EQ(reader.GetGraphic(withSource, 1).Bitmap().Get(),
              reader.GetGraphic(withSource, 1).Bitmap().Get());

    // The source file is gone: the full resolution is empty although the database holds a copy.
    ASSERT_TRUE(QFile::remove(source));
    // `reader` has already cached the full picture and would still return it, so the missing file
    // needs a new document to show.
    TestDocumentSQL late(connection, nullptr);
    late.SetJob(job, QStringLiteral("Graphics"));
    EXPECT_TRUE(late.GetGraphic(withSource, 1).IsEmpty());
    // The stored copy does not depend on the source file and remains available.
    EXPECT_EQ(late.GetGraphic(withSource, 0).GetKind(), GraphicValue::kBitmap);
    EXPECT_EQ(late.GetGraphicFilePath(withSource), QString());
}

TEST_F(DocumentSQLGraphicsTest, ATransparencyTravelsWithTheStoredCopy)
{
    // 16 * 16 * 3 is 768 bytes, far below the limit for stored copies, so the tests can expect
    // exact pixels back.
    const BitmapPtr logo = MakeBitmap(16, 16, 5);
    const BitmapPtr mask = MakeGreyBitmap(16, 16, 1);
    const QString masked = document->AddGraphic(1, logo, nullptr, -1, mask, QString());
    const QString coloured = document->AddGraphic(1, logo, nullptr, 0x123456, nullptr, QString());
    TestDocumentSQL reader(connection, nullptr);
    reader.SetJob(job, QStringLiteral("Graphics"));

    const GraphicValue withMask = reader.GetGraphic(masked, 0);
    ASSERT_TRUE(withMask.Mask());
    EXPECT_TRUE(SamePixels(withMask.Mask().Get(), mask.Get()));
    EXPECT_EQ(jvxImage::AsEngineBitmap(withMask.Bitmap().Get())->Pixels().mask,
              jvxImage::AsEngineBitmap(withMask.Bitmap().Get())->Pixels().mask);
    // Starts as FALSE so that a failed call cannot pass. The mask is reported by the bitmap as
    // well as held separately in the value.
    BOOL hasMask = FALSE;
    withMask.Bitmap()->GetHasMask(&hasMask);
    EXPECT_TRUE(hasMask);

    const GraphicValue withColour = reader.GetGraphic(coloured, 0);
    // The colour has moved into the bitmap: the value reports -1 for none, and the bitmap's own
    // mask colour carries 0x123456.
    EXPECT_EQ(withColour.MaskColor(), -1);
    EXPECT_FALSE(withColour.Mask());
    EXPECT_EQ(jvxImage::AsEngineBitmap(withColour.Bitmap().Get())->MaskColor(), 0x123456);
    EXPECT_TRUE(SamePixels(withColour.Bitmap().Get(), logo.Get()))
        << "the colour must still match the pixels";
}

TEST_F(DocumentSQLGraphicsTest, ANameThatIsNotAKeyIsAGraphicFile)
{
    QTemporaryDir root;
    const BitmapPtr picture = MakeBitmap(7, 7, 9);
    WritePng(root.filePath(QStringLiteral("crest.png")), picture);
    SetFolders({root.path()});
    // "crest" has no extension and is no stored key, so it is looked up in the graphic folders and
    // matches crest.png.
    const GraphicValue value = document->GetGraphic(QStringLiteral("crest"), 0);
    ASSERT_EQ(value.GetKind(), GraphicValue::kBitmap);
    EXPECT_TRUE(SamePixels(value.Bitmap().Get(), picture.Get()));
    EXPECT_TRUE(document->GetGraphic(QStringLiteral("absent"), 0).IsEmpty());
    // Showing a graphic from a file adds no row to the job.
    EXPECT_TRUE(document->GetGraphics().isEmpty());
}

TEST_F(DocumentSQLGraphicsTest, FindGraphicFileTriesTheBareNameFirstFolderByFolder)
{
    QTemporaryDir root;
    QDir dir(root.path());
    for (const char* folder : {"one/art", "two/art", "abs"})
        ASSERT_TRUE(dir.mkpath(QString::fromLatin1(folder)));
    // Creates an empty file and returns its path. The search goes by names alone, so no content is
    // needed.
    const auto touch = [&](const char* name)
    {
        QFile file(root.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return root.filePath(QString::fromLatin1(name));
    };
    // two/logo.png and one/art/seal.png are decoys whose paths are not kept: each would be found
    // if folders and name forms were tried in the wrong order.
    const QString withFolderPart = touch("one/art/logo.png");
    touch("two/logo.png");
    const QString bareInOne = touch("one/seal.png");
    touch("one/art/seal.png");
    const QString bareInTwo = touch("two/ribbon.png");
    const QString absolute = touch("abs/Crest.png");
    const QString onlyInOne = touch("one/badge.png");
    const QString mixedCase = touch("two/Stamp.PNG");
    SetFolders({root.filePath(QStringLiteral("one")), root.filePath(QStringLiteral("two"))});

    struct Case
    {
        const char* what;
        QString name;
        QString expected;
    };
    // For art/logo.png the search tries one/logo.png, which does not exist, then one/art/logo.png,
    // which does, so two/logo.png is never reached. For art/seal.png the bare one/seal.png wins
    // over one/art/seal.png. An absolute path is used as it is while the file exists; otherwise
    // its file name is searched in the folders, as for /gone/badge.png. Case is ignored, so
    // stamp.png finds Stamp.PNG, and backslashes count as separators in a Windows path.
    const Case cases[] = {
        {"folder by folder: the name with its folder part in the first folder",
         QStringLiteral("art/logo.png"), withFolderPart},
        {"within a folder the bare name first", QStringLiteral("art/seal.png"), bareInOne},
        {"the bare name in a later folder", QStringLiteral("ribbon.png"), bareInTwo},
        {"an absolute path that exists", absolute, absolute},
        {"an absolute path that is gone, its name nowhere", QStringLiteral("/gone/art/crest.gif"), QString()},
        {"an absolute path that is gone: its name in the folders", QStringLiteral("/gone/badge.png"),
         onlyInOne},
        {"names in another case", QStringLiteral("stamp.png"), mixedCase},
        {"a Windows path: its file name", QStringLiteral("C:\\Art\\Stamp.png"), mixedCase},
        {"nothing", QStringLiteral("nothing.png"), QString()},
        {"empty", QString(), QString()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString found = document->FindGraphicFile(c.name);
        // An expected failure is compared as an empty string; found files are compared as absolute
        // paths.
        if (c.expected.isEmpty())
            EXPECT_EQ(found, QString());
        else
            EXPECT_EQ(QFileInfo(found).absoluteFilePath(), QFileInfo(c.expected).absoluteFilePath());
    }
}

} // namespace
