// The job's folder lists read from Paths rows on the real server, with real folders.
#include "BackEndTestSupport.h"

#include "plenwick/settings/Options.h"

#include <QDir>
#include <QTemporaryDir>

namespace
{

class DocumentSQLJobPathsTest : public BackEndDatabaseTest
{
protected:
    void SetUp() override
    {
        BackEndDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        connection = Connect();
        connection->Execute("DELETE FROM Paths");
        ASSERT_TRUE(root.isValid());
        // Loading a job's paths also writes to the shared options, so the lists are kept here and
        // restored in TearDown.
        saved = GetOptions().paths;
    }
    void TearDown() override { GetOptions().paths = saved; }

    // The row is in use when used is 1, the default; the test below passes 2 for a row that must
    // not be read.
    void AddPath(int type, int sequence, const QString& path, int used = 1)
    {
        auto insert = connection->Prepare("INSERT INTO Paths (Type,Sequence,Path,Used) VALUES (?,?,?,?)", 4);
        insert->SetParam(0, sql::Value(type));
        insert->SetParam(1, sql::Value(sequence));
        insert->SetParam(2, sql::Value(path));
        insert->SetParam(3, sql::Value(used));
        insert->Execute();
    }
    QString Make(const QString& relative)
    {
        // mkpath makes missing parents too. EXPECT is used because ASSERT cannot leave a function
        // that returns a value.
        EXPECT_TRUE(QDir(root.path()).mkpath(relative)) << relative.toStdString();
        return root.filePath(relative);
    }

    std::shared_ptr<sql::MySql> connection;
    QTemporaryDir root;
    PathLists saved;
};

// In a path "@+" stands for the job name, made fit for a folder: "A/B" becomes "A_B". The rows
// cover one reason each for a folder to be kept, changed or left out.
TEST_F(DocumentSQLJobPathsTest, RowsBecomeExistingFoldersWithTheJobsSubFolders)
{
    // This code would turn "/@<accountcode>" into the parent folder, which exists, so only the
    // check of the name itself can keep it out.
    connection->Execute("INSERT INTO Accounts (Code,Description) VALUES ('..','climbs out')");
    const auto account = static_cast<int32_t>(connection->LastInsertId());
    const QString img1 = Make(QStringLiteral("img1"));
    Make(QStringLiteral("img1#images"));
    Make(QStringLiteral("img1/A_B#images"));
    const QString img2 = Make(QStringLiteral("img2"));
    const QString named = Make(QStringLiteral("A_B"));
    Make(QStringLiteral("A_B#templates"));
    // A folder whose real name is "@+", to be found by the row whose leading "@" switches the
    // replacement off.
    const QString literal = Make(QStringLiteral("@+"));
    const QString r = root.path();

    // Sequence 2 is inserted before sequence 1, so the expected order can only come from the
    // Sequence column.
    AddPath(1, 2, img2);
    AddPath(1, 1, img1 + QLatin1Char('/')); // one trailing separator goes
    AddPath(1, 3, r + QStringLiteral("/missing"));
    AddPath(1, 4, img2, 2);                               // not in use: never read
    AddPath(1, 5, r + QStringLiteral("/@<accountcode>")); // ".." is no folder name
    AddPath(3, 1, r + QStringLiteral("/@+"));
    AddPath(2, 1, QStringLiteral("@") + r + QStringLiteral("/@+")); // taken literally
    AddPath(4, 1, r + QStringLiteral("/@<seasoncode>"));            // no season: no value
    AddPath(5, 1, img1);                                            // an unknown type

    TestDocumentSQL document(Connect(), nullptr);
    document.SetJob(1, QStringLiteral("A/B"), 0, 0, account);
    // A marker value: loading with false must leave the template list alone, and loading with true
    // must replace it.
    GetOptions().paths.jobDesigns = QStringList{QStringLiteral("kept")};
    document.LoadJobPaths(false);
    // Each folder is followed by its "#images" neighbour and then the job's own "A_B#images"
    // inside it, where these exist. img2 has neither and stands alone.
    const QStringList images{img1, img1 + QStringLiteral("#images"), img1 + QStringLiteral("/A_B#images"),
                             img2};
    EXPECT_EQ(document.GetJobImagePaths(), images);
    EXPECT_EQ(document.GetJobGraphicPaths(), QStringList{literal});
    EXPECT_TRUE(document.GetJobBackgroundPaths().isEmpty());
    EXPECT_TRUE(document.GetJobTemplatePaths().isEmpty());
    EXPECT_EQ(GetOptions().paths.jobImages, images);
    EXPECT_EQ(GetOptions().paths.jobGraphics, QStringList{literal});
    EXPECT_EQ(GetOptions().paths.jobDesigns, QStringList{QStringLiteral("kept")});

    document.LoadJobPaths(true);
    const QStringList templates{named, named + QStringLiteral("#templates")};
    EXPECT_EQ(document.GetJobTemplatePaths(), templates);
    EXPECT_EQ(GetOptions().paths.jobDesigns, templates);

    document.ClearJobPaths();
    EXPECT_TRUE(document.GetJobImagePaths().isEmpty());
    EXPECT_TRUE(GetOptions().paths.jobImages.isEmpty());
    EXPECT_TRUE(GetOptions().paths.jobDesigns.isEmpty());
}

// The "jobs" folder exists, so "jobs/.." would resolve to the existing root. The list must stay
// empty because the name is refused, not because the folder is missing.
TEST_F(DocumentSQLJobPathsTest, AJobNamedDotDotGetsNoFolderOfItsName)
{
    Make(QStringLiteral("jobs"));
    AddPath(1, 1, root.path() + QStringLiteral("/jobs/@+"));
    TestDocumentSQL document(Connect(), nullptr);
    document.SetJob(1, QStringLiteral(".."));
    document.LoadJobPaths(false);
    EXPECT_TRUE(document.GetJobImagePaths().isEmpty());
}

} // namespace
