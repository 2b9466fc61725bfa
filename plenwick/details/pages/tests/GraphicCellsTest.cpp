// The graphic cells and the list's typed values over a job file (GraphicCellsTest.h), and a logo
// that outlives the job's save and reopening.
#include "GraphicCellsTest.h"

namespace
{
// Runs the fixture template's shared scenarios on jobs made by MakeJob, so they exercise the job
// file back end. The last test goes further: it stores a logo through the list, saves, closes and
// reopens the job, then compares the graphic's key, bitmap size and shown name with what was
// stored.
class GraphicCellsJobFileTest : public GraphicCellsTest<PagesTest>
{
};
} // namespace

TEST_F(GraphicCellsJobFileTest, LogosAreSetAndClearedThroughTheDialogFromThePageAndTheList)
{
    MakeJob(6);
    SetAndClearLogos();
}

TEST_F(GraphicCellsJobFileTest, TheListRefusesATextThatIsNoValueOfItsFieldAndKeepsTheStoredOne)
{
    MakeJob(2);
    ListRefusesWrongTypes();
}

TEST_F(GraphicCellsJobFileTest, ALogoSetFromTheListIsInTheJobFileWhenItIsOpenedAgain)
{
    MakeJob(2);
    AddLogoFields();
    NextDialogChooses(LogoFile(QStringLiteral("crest.bmp"), 40));
    List().ShowJob();
    OpenCell(List().Grid(), ListRow(QStringLiteral("Logo")), 2);
    const QString key = VariantToText(doc->GetFileDetails().GetValue(fileLogo));
    ASSERT_FALSE(key.isEmpty());
    ASSERT_TRUE(doc->Save());
    // The list was built on *doc, so it goes before the document is replaced; the next List() call
    // builds a new one on the reopened job.
    list.reset();
    ASSERT_TRUE(doc->Close());

    doc = std::make_unique<CTheDocument>(BackEndJobFile, 1);
    ASSERT_TRUE(doc->OpenFile(dir.filePath(QStringLiteral("Page job.zqb")), 0));
    EXPECT_EQ(VariantToText(doc->GetFileDetails().GetValue(fileLogo)), key);
    EXPECT_EQ(testsupport::SizeOf(doc->GetGraphic(key, 0).Bitmap()), std::make_pair(LONG(24), LONG(16)));
    List().ShowJob();
    EXPECT_EQ(List().Grid().GetItemText(ListRow(QStringLiteral("Logo")), 2), QStringLiteral(".../crest.bmp"));
}
