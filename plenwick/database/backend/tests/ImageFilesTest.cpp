// The preview budgets and the search for linked files of a database job, with real files in
// real image folders of the job (Paths rows on the test server).
#include "BackEndTestSupport.h"

#include "plenwick/settings/Options.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{

// Sets up a job with two real folders on disk, first and second. The Paths table is not tied to
// the job here, so it is emptied before and after a test, or folders of one test would be searched
// in the next.
class ImageFilesTest : public BackEndDatabaseTest
{
protected:
    void SetUp() override
    {
        BackEndDatabaseTest::SetUp();
        // A skip in the base class only ends its own SetUp, so this one has to stop by itself
        // before it connects.
        if (IsSkipped())
            return;
        connection = Connect();
        connection->Execute("DELETE FROM Paths");
        jobId = InsertTestJob(*connection, QStringLiteral("Files"));
        document = std::make_unique<TestDocumentSQL>(Connect(), nullptr);
        document->SetJob(jobId, QStringLiteral("Files"));
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("first")));
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("second")));
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when there is no connection.
        if (connection)
            connection->Execute("DELETE FROM Paths");
        // The options are shared by the whole test program, so the budgets are put back to 0,
        // which means that none is chosen.
        GetOptions().SetImageSizeBudget(-2, 0);
        GetOptions().SetImageSizeBudget(-1, 0);
    }
    // The sequence decides which folder is searched first. A document that already has its job
    // sees the new row only after LoadJobPaths.
    void AddImageFolder(const QString& path, int sequence)
    {
        auto insert = connection->Prepare("INSERT INTO Paths (Type,Sequence,Path) VALUES (1,?,?)", 2);
        insert->SetParam(0, sql::Value(sequence));
        insert->SetParam(1, sql::Value(path));
        insert->Execute();
    }
    // Makes a file of one byte that is no picture, which is enough because the search goes by
    // names. The subfolder must exist already; the file is closed on return.
    QString Make(const QString& relative)
    {
        const QString path = root.filePath(relative);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write("x");
        return path;
    }
    QString First(const QString& name) const { return root.filePath(QStringLiteral("first/") + name); }
    QString Second(const QString& name) const { return root.filePath(QStringLiteral("second/") + name); }

    std::shared_ptr<sql::MySql> connection;
    int32_t jobId = 0;
    std::unique_ptr<TestDocumentSQL> document;
    QTemporaryDir root;
};

TEST_F(ImageFilesTest, DraftSizeIsThePreviewSizeOrTheTypesDefault)
{
    struct Case
    {
        int individualPreview;
        int groupPreview;
        int type;
        int draftSize;
    };
    // A chosen budget counts in KiB: 200 × 1024 = 204800 and 400 × 1024 = 409600. With 0 the
    // default applies, 524288 for type -1 and 65536 for the other types tried. Type 0 follows the
    // individual budget, as the 200 shows.
    for (const Case& c : {Case{0, 0, 0, 65536}, Case{0, 0, -2, 65536}, Case{0, 0, -1, 524288},
                          Case{0, 0, 7, 65536}, Case{200, 0, -2, 204800}, Case{200, 0, 0, 204800},
                          Case{200, 0, -1, 524288}, Case{0, 400, -1, 409600}})
    {
        GetOptions().SetImageSizeBudget(-2, c.individualPreview);
        GetOptions().SetImageSizeBudget(-1, c.groupPreview);
        EXPECT_EQ(document->GetDraftSize(c.type), c.draftSize)
            << c.individualPreview << " " << c.groupPreview << " " << c.type;
    }
}

TEST_F(ImageFilesTest, LinkedFilesAreFoundInTheImageFoldersWithoutRegardToCase)
{
    AddImageFolder(root.filePath(QStringLiteral("first")), 1);
    AddImageFolder(root.filePath(QStringLiteral("second")), 2);
    // The folders were added after SetJob, so the paths have to be read again.
    document->LoadJobPaths(false);
    ASSERT_EQ(document->GetJobImagePaths().size(), 2);

    const QString exact = Make(QStringLiteral("elsewhere.jpg"));
    const QString firstCopy = Make(QStringLiteral("first/moved.jpg"));
    Make(QStringLiteral("second/moved.jpg"));
    const QString upper = Make(QStringLiteral("second/IMG_0001.JPG"));
    const QString onlyPng = Make(QStringLiteral("first/renamed.png"));
    const QString lowerJpeg = Make(QStringLiteral("second/edited.jpeg"));

    struct Case
    {
        QString stored;
        QString found;
        QString renamed;
    };
    // FindImageFile takes the stored path if it exists, else looks for its file name in the
    // folders. FindRenamedImageFile does the same and then accepts another picture extension, so
    // renamed.jpg leads to renamed.png. Backslashes separate folders in stored paths too.
    const Case cases[] = {
        {exact, exact, exact},                                                   // an existing path stays
        {root.filePath(QStringLiteral("gone/moved.jpg")), firstCopy, firstCopy}, // the first folder wins
        {QStringLiteral("C:\\Photos\\img_0001.jpg"), upper, upper},              // a Windows path, other case
        {QStringLiteral("\\\\server\\share\\IMG_0001.jpg"), upper, upper},
        {QStringLiteral("sub/dir/img_0001.JPG"), upper, upper}, // relative: by file name
        {QStringLiteral("renamed.jpg"), QString(), onlyPng},    // saved again as PNG
        {QStringLiteral("D:\\x\\edited.PNG"), QString(), lowerJpeg},
        {QStringLiteral("missing.jpg"), QString(), QString()},
        {QString(), QString(), QString()},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(document->FindImageFile(c.stored), c.found) << c.stored.toStdString();
        EXPECT_EQ(document->FindRenamedImageFile(c.stored), c.renamed) << c.stored.toStdString();
    }
}

// Without folders there is nowhere to look for a bare file name.
TEST_F(ImageFilesTest, WithoutImageFoldersOnlyExistingPathsAreFound)
{
    const QString exact = Make(QStringLiteral("first/here.png"));
    EXPECT_EQ(document->FindImageFile(exact), exact);
    EXPECT_EQ(document->FindImageFile(QStringLiteral("here.png")), QString());
    // The renamed search also looks beside the stored path: first/here.jpg does not exist, but
    // first/here.png does.
    EXPECT_EQ(document->FindRenamedImageFile(First(QStringLiteral("here.jpg"))), exact);
    // The same name in another folder is not taken, since first is not one of the job's image
    // folders here.
    EXPECT_EQ(document->FindImageFile(Second(QStringLiteral("here.png"))), QString());
}

} // namespace
