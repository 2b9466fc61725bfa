// The graphic cells and the list's typed values over a database job (GraphicCellsTest.h); what
// the list stores is read back through a connection of its own.
#include "GraphicCellsTest.h"
#include "PagesDatabaseTest.h"

namespace
{
class GraphicCellsDatabaseTest : public GraphicCellsTest<PagesDatabaseTest>
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER(server);
        OpenDatabaseJob(server, QStringLiteral("Graphic job"));
        if (HasFatalFailure())
            return;
        notesScope = 2;
        newFieldKeys = false;
    }
    void TearDown() override
    {
        list.reset();
        view.reset();
        CloseDatabaseJob();
        PagesTest::TearDown();
    }
};
} // namespace

TEST_F(GraphicCellsDatabaseTest, LogosAreSetAndClearedThroughTheDialogFromThePageAndTheList)
{
    FillJob(6);
    SetAndClearLogos();
    const QString folderKey = VariantToText(doc->GetFolderDetails(classA).GetValue(folderLogo));
    const QString elsewhere = ReadElsewhere(
        [&](CTheDocumentSQL& fresh)
        {
            return VariantToText(fresh.GetFolderDetails(classA).GetValue(folderLogo)) + "|" +
                   fresh.GetGraphicSource(folderKey);
        });
    EXPECT_EQ(elsewhere, folderKey + "|" + dir.filePath(QStringLiteral("crest.bmp")));
}

TEST_F(GraphicCellsDatabaseTest, TheListRefusesATextThatIsNoValueOfItsFieldAndKeepsTheStoredOne)
{
    FillJob(2);
    ListRefusesWrongTypes();
}
