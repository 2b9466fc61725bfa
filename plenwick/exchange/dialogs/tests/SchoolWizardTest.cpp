// The export wizard's page rules, offscreen.
#include "DialogsTestSupport.h"

#include "plenwick/exchange/ExportEngine.h"
#include "plenwick/exchange/ExportValues.h"
#include "plenwick/exchange/dialogs/SchoolWizard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

namespace
{
// Drives the wizard's pages directly through their widgets, mostly without showing the wizard, so
// the tests call initializePage and validatePage themselves where Next would. What a page accepts
// ends up in two places: the engine, which is a member of the fixture, and the global export
// values. Since those globals outlive a test, the fixture copies them at the start and puts them
// back at the end. Special codes and global values are set before the wizard is built, because its
// pages take their first state from them.
class SchoolWizardTest : public JobWindowTest
{
protected:
    SchoolWizardTest() : engine(doc.get()), m_saved(GetExportValues()) {}
    // Undoes changes to the path and trim settings, so that the order in which tests run does not
    // matter.
    ~SchoolWizardTest() override { GetExportValues() = m_saved; }

    // Rebuilds the whole field list with one code changed. The fields keep their keys, so Key()
    // gives the same answers before and after. A name that no field has changes nothing.
    void SetSpecial(const char* name, int32_t code)
    {
        const DetailsFields old = doc->GetSubjectFields();
        DetailsFields fields;
        for (int i = 0; i < old.GetCount(); ++i)
        {
            DetailsField field = old.GetAt(i);
            if (field.name == QLatin1String(name))
                field.specialCode = code;
            fields.Add(field);
        }
        doc->SetSubjectFields(fields);
    }
    QString Key(const char* name) const
    {
        return doc->GetSubjectFields().GetFieldByName(QString::fromLatin1(name)).key;
    }
    static void Select(QListWidget* grid, int row) { grid->setCurrentRow(row); }

    CSchool engine;

private:
    ExportValues m_saved;
};
} // namespace

TEST_F(SchoolWizardTest, NamePageNeedsTwoDifferentFieldsAndForcesThemIntoTheExport)
{
    CSchoolWizard wizard(*doc, engine, nullptr);
    CExportNameIDPpg* page = wizard.NamePage();
    // None of the special codes: two fields, nothing selected.
    EXPECT_EQ(page->NameMode(), 0);
    EXPECT_FALSE(page->isComplete());
    EXPECT_FALSE(page->HasId()->isChecked());
    // Rows follow the job's field order: 0 is LastName, 1 is FirstName and 2 is ID, as the
    // engine's keys confirm below.
    Select(page->NameGrid(), 0);
    Select(page->FirstGrid(), 0);
    EXPECT_FALSE(page->isComplete()) << "the same field for last and first name";
    // validatePage refuses by itself too, so the rule also holds when it is called without asking
    // isComplete first.
    EXPECT_FALSE(page->validatePage());
    Select(page->FirstGrid(), 1);
    EXPECT_TRUE(page->isComplete());
    page->HasId()->setChecked(true);
    EXPECT_FALSE(page->isComplete()) << "an ID without its field";
    Select(page->IdGrid(), 2);
    ASSERT_TRUE(page->validatePage());
    EXPECT_EQ(engine.GetNameMode(), 0);
    EXPECT_EQ(engine.GetLastNameKey(), Key("LastName"));
    EXPECT_EQ(engine.GetFirstNameKey(), Key("FirstName"));
    EXPECT_EQ(engine.GetIdKey(), Key("ID"));

    // The ID field unchecked on the fields page before it was chosen is included again, fixed.
    CExportFieldsPpg* fields = wizard.FieldsPage();
    QListWidget* grid = fields->SubjectGrid();
    // Both rows are unchecked, but only row 2 was chosen as the ID. Row 3 is the counterpart: it
    // stays free to check and is missing from the final list.
    grid->item(2)->setCheckState(Qt::Unchecked);
    grid->item(3)->setCheckState(Qt::Unchecked);
    fields->initializePage();
    EXPECT_EQ(grid->item(2)->checkState(), Qt::Checked);
    EXPECT_FALSE(grid->item(2)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(grid->item(3)->flags() & Qt::ItemIsUserCheckable);
    ASSERT_TRUE(fields->validatePage());
    EXPECT_EQ(engine.GetSubjectFields(), (QStringList{Key("LastName"), Key("FirstName"), Key("ID")}));
}

TEST_F(SchoolWizardTest, AWholeNameFieldAloneOpensInOneFieldMode)
{
    SetSpecial("LastName", DetailSpecialWholeName);
    SetSpecial("ID", DetailSpecialUnique);
    // Leftover keys are planted so that the empty results at the end prove the page clears them in
    // one-field mode, and not merely that they were never set.
    engine.SetNameFields(QStringLiteral("old last"), QStringLiteral("old first"));
    CSchoolWizard wizard(*doc, engine, nullptr);
    CExportNameIDPpg* page = wizard.NamePage();
    EXPECT_EQ(page->NameMode(), 1);
    EXPECT_FALSE(page->FirstGrid()->isEnabled());
    EXPECT_TRUE(page->HasId()->isChecked());
    EXPECT_EQ(page->NameGrid()->currentRow(), 0);
    EXPECT_EQ(page->IdGrid()->currentRow(), 2);
    ASSERT_TRUE(page->validatePage());
    EXPECT_EQ(engine.GetNameMode(), 1);
    EXPECT_EQ(engine.GetWholeNameKey(), Key("LastName"));
    EXPECT_TRUE(engine.GetLastNameKey().isEmpty());
    EXPECT_TRUE(engine.GetFirstNameKey().isEmpty());
}

TEST_F(SchoolWizardTest, FolderTreeTogglesChildrenAndShowsTheRootUnchecked)
{
    // Grade 1 holds Room 2, while Other stands beside it. Toggling Grade 1 must therefore change
    // two ids and leave the third alone.
    const ObjectID grade = doc->AddFolder(ObjectID(), QStringLiteral("Grade 1"), {});
    const ObjectID room = doc->AddFolder(grade, QStringLiteral("Room 2"), {});
    const ObjectID other = doc->AddFolder(ObjectID(), QStringLiteral("Other"), {});
    CSchoolWizard wizard(*doc, engine, nullptr);
    CSchoolFilterPpg* page = wizard.FilterPage();
    QTreeWidgetItem* root = page->Tree()->topLevelItem(0);
    EXPECT_EQ(root->text(0), "All");
    EXPECT_EQ(root->checkState(0), Qt::Checked);
    EXPECT_EQ(page->Checked(), (std::set<QString>{grade.Text(), room.Text(), other.Text()}));
    // The order of the top-level folders is not taken for granted: if the first child is not Grade
    // 1, the second must be.
    QTreeWidgetItem* gradeItem = root->child(0)->text(0) == "Grade 1" ? root->child(0) : root->child(1);
    page->ToggleItem(gradeItem);
    EXPECT_EQ(root->checkState(0), Qt::Unchecked);
    EXPECT_EQ(gradeItem->child(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(page->Checked(), std::set<QString>{other.Text()});
    page->ToggleItem(gradeItem);
    EXPECT_EQ(root->checkState(0), Qt::Unchecked) << "checking again does not re-check the root";
    // Every folder is checked again but the root is not, and the result is a set filter that names
    // all three folders instead of no filter. The root itself has no entry in the set.
    ASSERT_TRUE(page->validatePage());
    EXPECT_TRUE(engine.IsFolderFilterSet());
    EXPECT_EQ(engine.GetFolderFilter(), (std::set<QString>{grade.Text(), room.Text(), other.Text()}));
}

TEST_F(SchoolWizardTest, PathsPageOffersTheTitleWithTheYearAndChecksTheTrimWidth)
{
    // The page shows these values when it is initialized: the path appears in its box, and with
    // trimming off the width box is disabled.
    GetExportValues().path = dir.filePath(QStringLiteral("out"));
    GetExportValues().trimOn = false;
    CSchoolWizard wizard(*doc, engine, nullptr);
    CSchoolPathsPpg* page = wizard.PathsPage();
    page->initializePage();
    EXPECT_EQ(page->OutputPath()->text(), dir.filePath(QStringLiteral("out")));
    EXPECT_EQ(page->FolderName()->text(), doc->GetTitle());
    // The year is taken in UTC. Around New Year the local date can lie in another year, so a local
    // date here could disagree with the title.
    EXPECT_EQ(page->Title()->text(),
              doc->GetTitle() + " - " + QString::number(QDateTime::currentDateTimeUtc().date().year()));
    EXPECT_FALSE(page->TrimWidth()->isEnabled());
    struct Case
    {
        const char* width;
        const char* height;
        bool complete;
    };
    // Only the width is required: an empty or zero width blocks the page, an empty height does
    // not. The last case must stay last, because its 4 and 5 remain in the boxes and are the trim
    // sizes expected after validatePage.
    for (const Case& c :
         {Case{"", "5", false}, Case{"0", "5", false}, Case{"1", "", true}, Case{"4", "5", true}})
    {
        page->TrimOn()->setChecked(true);
        page->TrimWidth()->setText(QString::fromLatin1(c.width));
        page->TrimHeight()->setText(QString::fromLatin1(c.height));
        EXPECT_EQ(page->isComplete(), c.complete) << c.width << ":" << c.height;
    }
    page->FolderName()->setText(QStringLiteral("Lincoln"));
    page->Internal()->setChecked(true);
    ASSERT_TRUE(page->validatePage());
    EXPECT_EQ(engine.GetFolderName(), "Lincoln");
    EXPECT_TRUE(GetExportValues().trimOn);
    EXPECT_EQ(GetExportValues().trimCx, 4);
    EXPECT_EQ(GetExportValues().trimCy, 5);
    EXPECT_TRUE(GetExportValues().useDrafts);
}

TEST_F(SchoolWizardTest, ThePathsTypedAreKeptAcrossBackAndNext)
{
    GetExportValues().path = dir.filePath(QStringLiteral("default"));
    // With a whole-name field the name page opens already filled in, so next() can leave it
    // without any selection.
    SetSpecial("LastName", DetailSpecialWholeName);
    CSchoolWizard wizard(*doc, engine, nullptr);
    // QWizard enters its first page when it is shown; before that there is no current page for
    // next() to leave.
    wizard.show();
    for (int page = 0; page < 3; ++page)
        wizard.next();
    ASSERT_EQ(wizard.currentPage(), wizard.PathsPage());
    CSchoolPathsPpg* paths = wizard.PathsPage();
    EXPECT_EQ(paths->OutputPath()->text(), dir.filePath(QStringLiteral("default")));
    paths->OutputPath()->setText(dir.filePath(QStringLiteral("typed")));
    paths->FolderName()->setText(QStringLiteral("Lincoln 2026"));
    paths->Title()->setText(QStringLiteral("Lincoln School"));
    // Going forward again makes QWizard call initializePage a second time, so the page must not
    // put its defaults over what was typed.
    wizard.back();
    ASSERT_EQ(wizard.currentPage(), wizard.FilterPage());
    wizard.next();
    ASSERT_EQ(wizard.currentPage(), paths);
    EXPECT_EQ(paths->OutputPath()->text(), dir.filePath(QStringLiteral("typed")));
    EXPECT_EQ(paths->FolderName()->text(), "Lincoln 2026");
    EXPECT_EQ(paths->Title()->text(), "Lincoln School");
    ASSERT_TRUE(paths->validatePage());
    EXPECT_EQ(engine.GetFolderName(), "Lincoln 2026");
    EXPECT_EQ(GetExportValues().path, dir.filePath(QStringLiteral("typed")));
}
