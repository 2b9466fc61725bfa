// The families and folders pages: their columns and lists, delete by what is shown, the folders
// page's descendants with their parents, new objects from the placeholder row, home folders and
// the rows that follow folder events. Also the other-details list of the tree's choice.
#include "DetailsModeTestSupport.h"

#include "plenwick/details/pages/DetailsDataFamiliesPage.h"
#include "plenwick/details/pages/DetailsDataFoldersPage.h"
#include "plenwick/details/pages/OtherDetailsView.h"
#include "plenwick/document/ExcludeOnline.h"

#include <QCheckBox>

namespace
{
const QString NameCol = QStringLiteral("\tname");
const QString FolderCol = QStringLiteral("\tfolder");
const QString TagsCol = QStringLiteral("\ttags");
} // namespace

class PlacesPagesTest : public DetailsModeTest
{
protected:
    CDetailsDataFamiliesPage* Families() const
    {
        return dynamic_cast<CDetailsDataFamiliesPage*>(view->Pages()[1]);
    }
    CDetailsDataFoldersPage* Folders() const
    {
        return dynamic_cast<CDetailsDataFoldersPage*>(view->Pages()[2]);
    }
    static QStringList Names(CDetailsGridPage* p)
    {
        QStringList names;
        for (int row = 1; row < p->Grid().GetRowCount(false); ++row)
            names << p->Grid().GetItemText(row, p->ColumnOf(NameCol));
        names.sort();
        return names;
    }
    static void Select(CDetailsGridPage* p, const ObjectIDList& ids)
    {
        p->Grid().SelectAll(false);
        for (const ObjectID& id : ids)
            p->Grid().SetRowSelected(p->RowOf(id), true);
    }
};

TEST_F(PlacesPagesTest, TheFamiliesPageListsByWhatIsShownWithNameFolderAndTags)
{
    MakeModeJob(6);
    doc->SetFamilyFolder(family, classA);
    doc->SetFamilyTags(family, {QStringLiteral("b"), QStringLiteral("a")});
    GetOptions().detailsColumns.push_back({20, true});
    OpenView();
    CDetailsDataFamiliesPage* page = Families();
    page->ShowAll();
    EXPECT_EQ(page->ColumnOf(NameCol), 1);
    EXPECT_EQ(page->Grid().GetItemText(0, 1), QStringLiteral("Name"));
    EXPECT_EQ(Names(page), (QStringList{"Browns", "The Smiths"}));
    const int row = page->RowOf(family);
    EXPECT_EQ(page->Grid().GetItemText(row, page->ColumnOf(FolderCol)), QStringLiteral("Class A"));
    ASSERT_GT(page->ColumnOf(TagsCol), 0);
    EXPECT_EQ(page->Grid().GetItemText(row, page->ColumnOf(TagsCol)), QStringLiteral("a;b"));
    page->ShowUnallocated();
    EXPECT_EQ(Names(page), QStringList{"Browns"});
    // In a folder: its home families; one linked while shown gets a row at once (icon 1 beside
    // the home family's 0), and none after the next reload.
    page->ShowFolder(classA);
    EXPECT_EQ(Names(page), QStringList{"The Smiths"});
    doc->AddFamilyFolder(browns, classA);
    EXPECT_EQ(Names(page), (QStringList{"Browns", "The Smiths"}));
    EXPECT_EQ(page->Grid().GetItemImage(page->RowOf(family), page->ColumnOf(FolderCol)), 0);
    EXPECT_EQ(page->Grid().GetItemImage(page->RowOf(browns), page->ColumnOf(FolderCol)), 1);
    page->ShowFolder(classA);
    EXPECT_EQ(Names(page), QStringList{"The Smiths"});
    page->ShowFamily(browns);
    EXPECT_EQ(Names(page), QStringList{"Browns"});
    EXPECT_FALSE(page->Grid().GetNewRowPlaceholder());
}

TEST_F(PlacesPagesTest, DeletingFamiliesDependsOnWhatThePageShows)
{
    MakeModeJob(6);
    doc->SetFamilyFolder(family, classA);
    doc->SetFamilyFolder(browns, classA);
    OpenView();
    CDetailsDataFamiliesPage* page = Families();
    // One family shown: off the grid only, without a question; back when shown again.
    page->ShowFamily(browns);
    Select(page, {browns});
    page->DeleteSelected();
    EXPECT_EQ(page->Grid().GetRowCount(false), 1);
    EXPECT_TRUE(doc->FamilyExists(browns));
    page->ShowFamily(browns);
    EXPECT_EQ(page->Grid().GetRowCount(false), 2);

    // A folder: "remove from the folder" (843), the families stay in the job.
    page->ShowFolder(classA);
    Select(page, {browns});
    ui.ExpectMessageBox(IDYES,
                        QStringLiteral("Are you sure you want to remove these families from the folder?"));
    page->DeleteSelected();
    EXPECT_FALSE(doc->IsFamilyInFolder(browns, classA));
    EXPECT_TRUE(doc->FamilyExists(browns));
    EXPECT_EQ(Names(page), QStringList{"The Smiths"});

    // All: "delete" (842); No keeps them, Yes deletes.
    page->ShowAll();
    Select(page, {browns, family});
    ui.ExpectMessageBox(IDNO, QStringLiteral("Are you sure you want to delete these families?"));
    page->DeleteSelected();
    EXPECT_EQ(doc->GetFamilies().size(), 2);
    ui.ExpectMessageBox(IDYES, QStringLiteral("Are you sure you want to delete these families?"));
    page->DeleteSelected();
    EXPECT_TRUE(doc->GetFamilies().isEmpty());
    EXPECT_EQ(page->Grid().GetRowCount(false), 1);
}

TEST_F(PlacesPagesTest, NewFamiliesFromThePlaceholderRowAndHomeFolders)
{
    MakeModeJob(6);
    OpenView();
    CDetailsDataFamiliesPage* familiesPage = Families();
    view->SelectTab(1);
    familiesPage->ShowFolder(classB);
    CGridCtrl& grid = familiesPage->Grid();
    const int placeholder = grid.GetRowCount(true) - 1;
    grid.SetItemText(placeholder, 1, QStringLiteral("Wilsons"));
    grid.SetModified(true, placeholder, 1);
    familiesPage->OnEndEdit(placeholder, 1);
    ObjectID made;
    for (const ObjectID& id : doc->GetFamilies())
        if (doc->GetFamilyName(id) == QStringLiteral("Wilsons"))
            made = id;
    ASSERT_FALSE(made.IsEmpty());
    EXPECT_EQ(doc->GetFamilyFolder(made), classB);
    EXPECT_TRUE(doc->GetFamilyFamilySet(made).IsEmpty());

    // Set home folder: a family at home elsewhere moves here and stays linked to the old
    // folder; one without a home gets this one and no link.
    familiesPage->ShowFolder(classB);
    doc->SetFamilyFolder(browns, classA);
    doc->AddFamilyFolder(browns, classB);
    doc->AddFamilyFolder(family, classB);
    Select(familiesPage, {browns, family});
    familiesPage->SetHomeFolder();
    EXPECT_EQ(doc->GetFamilyFolder(browns), classB);
    EXPECT_TRUE(doc->IsFamilyInFolder(browns, classA));
    EXPECT_EQ(doc->GetFamilyFolder(family), classB);
    EXPECT_EQ(doc->GetFamilyFolders(family).size(), 1);
}

TEST_F(PlacesPagesTest, TheFoldersPageOfAFolderListsEveryDescendantWithItsParent)
{
    MakeModeJob(6);
    OpenView();
    CDetailsDataFoldersPage* page = Folders();
    page->ShowFolder(classA);
    EXPECT_EQ(Names(page), (QStringList{"Group 1", "Group 2"}));
    const int folderCol = page->ColumnOf(FolderCol);
    EXPECT_EQ(page->Grid().GetItemText(0, folderCol), QStringLiteral("Parent"));
    EXPECT_EQ(page->Grid().GetItemText(page->RowOf(group1), folderCol), QStringLiteral("Class A"));
    EXPECT_EQ(page->Grid().GetItemImage(page->RowOf(group1), folderCol), 0);
    EXPECT_EQ(page->Grid().GetItemText(page->RowOf(group2), folderCol), QStringLiteral("Group 1"));
    EXPECT_EQ(page->Grid().GetItemImage(page->RowOf(group2), folderCol), 7);
    page->ShowUnallocated();
    EXPECT_EQ(Names(page), (QStringList{"Class A", "Class B"}));
    EXPECT_EQ(page->Grid().GetItemImage(page->RowOf(classA), folderCol), 0);
    // A value stored elsewhere (the other-details list) shows in the folder's row.
    DetailsFields fields;
    DetailsField room;
    room.key = QStringLiteral("ROOMKEY1");
    room.name = QStringLiteral("Room");
    room.scope = 2;
    fields.Add(room);
    doc->SetFolderFields(fields);
    doc->FireEvent(DetailFoldersFieldsChangedEvent()); // as the fields dialog does
    ASSERT_GT(page->ColumnOf(room.key), 0);
    DetailsValues values;
    values.SetValue(room.key, grid::TextVariant(QStringLiteral("12b")));
    doc->SetFolderDetails(classB, values);
    EXPECT_EQ(page->Grid().GetItemText(page->RowOf(classB), page->ColumnOf(room.key)), QStringLiteral("12b"));
    // Showing a family changes nothing here.
    page->ShowFamily(family);
    EXPECT_EQ(page->Shown(), CDetailsGridPage::Unallocated);

    // A folder moved into the shown folder gets a row, one moved out loses it.
    page->ShowFolder(classA);
    doc->MoveFolder(classB, classA);
    EXPECT_GT(page->RowOf(classB), 0);
    doc->MoveFolder(group1, ObjectID());
    EXPECT_EQ(page->RowOf(group1), -1);
    // Removing the shown folder empties the page.
    doc->DeleteFolder(classA);
    EXPECT_EQ(page->Shown(), CDetailsGridPage::None);
}

TEST_F(PlacesPagesTest, DeletingFoldersAsksOnlyWhereFoldersLeaveTheJob)
{
    MakeModeJob(6);
    OpenView();
    CDetailsDataFoldersPage* page = Folders();
    page->ShowFolder(classA);
    Select(page, {group2});
    page->DeleteSelected();
    EXPECT_TRUE(doc->FolderExists(group2));
    EXPECT_EQ(Names(page), QStringList{"Group 1"});
    page->ShowAll();
    Select(page, {group1, group2});
    ui.ExpectMessageBox(IDYES, QStringLiteral("Are you sure you want to delete these folders?"));
    page->DeleteSelected();
    EXPECT_FALSE(doc->FolderExists(group1));
    EXPECT_FALSE(doc->FolderExists(group2));
    EXPECT_EQ(Names(page), (QStringList{"Class A", "Class B"}));

    // A name typed into the placeholder row of All makes a root folder.
    CGridCtrl& grid = page->Grid();
    const int placeholder = grid.GetRowCount(true) - 1;
    grid.SetItemText(placeholder, 1, QStringLiteral("Class C"));
    grid.SetModified(true, placeholder, 1);
    page->OnEndEdit(placeholder, 1);
    EXPECT_EQ(doc->GetRootFolders().size(), 3);
    EXPECT_EQ(doc->GetFolderName(doc->GetRootFolders().back()), QStringLiteral("Class C"));
}

// ---- the other-details list

class OtherDetailsViewTest : public DetailsModeTest
{
protected:
    void OpenList()
    {
        list = std::make_unique<COtherDetailsView>(*doc, Host(300, 300));
        ASSERT_TRUE(list->Create());
        list->setGeometry(0, 0, 300, 300);
        list->show();
        ProcessEvents();
    }
    void TearDown() override
    {
        list.reset();
        DetailsModeTest::TearDown();
    }
    std::unique_ptr<COtherDetailsView> list;
};

TEST_F(OtherDetailsViewTest, AFoldersListHasKeyTagsOnlineAndItsFields)
{
    MakeModeJob(3);
    DetailsFields fields;
    DetailsField room;
    room.key = QStringLiteral("ROOMKEY1");
    room.name = QStringLiteral("Room");
    fields.Add(room);
    doc->SetFolderFields(fields);
    DetailsValues values;
    values.SetValue(room.key, grid::TextVariant(QStringLiteral("12b")));
    doc->SetFolderDetails(classA, values);
    doc->SetFolderExcludeOnline(classA, 0x0105);
    OpenList();
    list->ShowFolder(classA);
    CGridCtrl& grid = list->Grid();
    EXPECT_EQ(grid.GetItemText(list->KeyRow(), 1), QStringLiteral("Key"));
    EXPECT_EQ(grid.GetItemText(list->KeyRow(), 2), doc->GetFolderKey(classA));
    EXPECT_TRUE(grid.IsItemReadOnly(list->KeyRow(), 2));
    EXPECT_EQ(grid.GetItemText(list->OnlineRow(), 2), QStringLiteral("-I/Subject -I/Folder *"));
    EXPECT_EQ(grid.GetItemText(list->FirstFieldRow(), 1), QStringLiteral("Room"));
    EXPECT_EQ(grid.GetItemText(list->FirstFieldRow(), 2), QStringLiteral("12b"));

    // Tags b;a;b are stored as the two tags a and b.
    grid.SetItemText(list->TagsRow(), 2, QStringLiteral("b;a;b"));
    grid.SetModified(true, list->TagsRow(), 2);
    list->OnEndEdit(list->TagsRow(), 2);
    EXPECT_EQ(doc->GetFolderTags(classA), (TextSet{QStringLiteral("a"), QStringLiteral("b")}));
    // An emptied value leaves the folder's details.
    grid.SetItemText(list->FirstFieldRow(), 2, QString());
    grid.SetModified(true, list->FirstFieldRow(), 2);
    list->OnEndEdit(list->FirstFieldRow(), 2);
    EXPECT_EQ(doc->GetFolderDetails(classA).GetValue(room.key).vt, VT_EMPTY);

    // The Online row runs the dialog; its answer is stored and shown.
    list->SetExcludeRunner(
        [](int& value, QWidget*)
        {
            EXPECT_EQ(value, 0x0105);
            value = 0x00FF;
            return true;
        });
    list->OnBeginEdit(list->OnlineRow(), 2);
    EXPECT_EQ(doc->GetFolderExcludeOnline(classA), 0xFF);
    EXPECT_EQ(grid.GetItemText(list->OnlineRow(), 2), QStringLiteral("-Everything"));

    // The list empties when its folder goes, not when another does.
    doc->DeleteFolder(classB);
    EXPECT_EQ(list->GetShown(), COtherDetailsView::Folder);
    doc->DeleteFolder(classA);
    EXPECT_EQ(list->GetShown(), COtherDetailsView::Nothing);
    EXPECT_FALSE(grid.isEnabled());
    list->ShowJob();
    EXPECT_EQ(list->OnlineRow(), -1);
    EXPECT_EQ(grid.GetItemText(list->KeyRow(), 2), doc->GetFileKey());
}

TEST_F(OtherDetailsViewTest, TheExclusionDialogKeepsItsBits)
{
    struct Case
    {
        int value;
        std::vector<int> check; // ids to click
        int expected;
    };
    const Case cases[] = {
        {0, {4318, 4319, 4320, 4321}, 0xFF},        // all four lists are everything
        {0, {4318, 4319, 4320, 4321, 4322}, 0x1FF}, // ... and the sub-folders
        {0x0105, {4318}, 0x0104},                   // a list box off, the others stay
        {0x00FF, {4317, 4319}, 0xEA},               // Everything off, one list on; other bits stay
        {0x0002, {4317}, 0xFF},
    };
    for (const Case& c : cases)
    {
        CFolderExcludeOnlineDlg dialog(c.value, Host());
        for (int id : c.check)
            dialog.Check(id)->click();
        dialog.accept();
        EXPECT_EQ(dialog.Value(), c.expected) << c.value;
    }
    CFolderExcludeOnlineDlg everything(0xFF, Host());
    EXPECT_TRUE(everything.Check(4317)->isChecked());
    EXPECT_FALSE(everything.Check(4318)->isChecked());
    EXPECT_FALSE(everything.Check(4318)->isEnabled());
    EXPECT_EQ(ShortGraphicSourceText(QString()), QStringLiteral("..."));
    // A source stored with either separator is shown with the platform's.
    EXPECT_EQ(ShortGraphicSourceText(QStringLiteral("C:\\Logos\\crest.png")),
              QStringLiteral(".../crest.png"));
    EXPECT_EQ(ShortGraphicSourceText(QStringLiteral("/home/studio/logos/logo.jpg")),
              QStringLiteral(".../logo.jpg"));
    EXPECT_EQ(ShortGraphicSourceText(QStringLiteral("crest.png")), QStringLiteral("crest.png"));
}
