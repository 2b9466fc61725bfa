// The "Detail Fields" sheet over a database job on the test server: fields added, renamed and
// removed reach the server, names with quotes or backticks are stored exactly and a name of
// 200 characters is refused by the server with nothing changed; all read back by a back end on
// a connection of its own.
#include "PagesDatabaseTest.h"

#include "plenwick/details/pages/DetailsFieldsDlg.h"
#include "shared/controls/GridCtrl.h"

#include <QPushButton>

#include <functional>

namespace
{
class DetailsFieldsDatabaseTest : public PagesDatabaseTest
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER(server);
        OpenDatabaseJob(server, QStringLiteral("Fields job"));
    }
    void TearDown() override
    {
        CTheDocumentSQL::SetDetailsFieldsDialog({});
        CloseDatabaseJob();
        PagesTest::TearDown();
    }

    bool EditJob(const std::function<void(CDetailsFieldsDlg&)>& edit)
    {
        CTheDocumentSQL::SetDetailsFieldsDialog(
            [&](QWidget* parent, DetailsSetup& setup)
            {
                CDetailsFieldsDlg sheet(parent);
                sheet.setup = setup;
                sheet.show();
                ProcessEvents();
                edit(sheet);
                if (!sheet.PressOK())
                {
                    sheet.PressCancel();
                    return false;
                }
                setup = sheet.setup;
                return true;
            });
        return doc->EditDetailsSetup(nullptr);
    }

    /// Adds a row through "Add" and types its name into the cell editor.
    void AddRow(CDetailsFieldsPpg& page, const QString& name)
    {
        page.Button(3002)->click();
        ProcessEvents();
        QWidget* editor = page.Grid().FocusedEditor();
        ASSERT_NE(editor, nullptr);
        TypeText(editor, name);
        SendKey(editor, Qt::Key_Return);
        ProcessEvents();
    }

    /// The subject fields as a back end on a new connection reads them.
    DetailsFields FieldsElsewhere()
    {
        return ReadElsewhere([](CTheDocumentSQL& fresh) { return fresh.EnsureDetailsSetup().subjectFields; });
    }
};
} // namespace

TEST_F(DetailsFieldsDatabaseTest, FieldsMadeInTheSheetReachTheServerWithTheirNamesExactly)
{
    notesScope = 2;
    newFieldKeys = false;
    FillJob(3);
    const QString quoted = QStringLiteral("O'Brien \"nick\"; DROP TABLE Fields; --");
    const QString backticks = QStringLiteral("Room `A` \\ 1");
    const QString longName = QString(200, QLatin1Char('x'));
    ASSERT_TRUE(EditJob(
        [&](CDetailsFieldsDlg& sheet)
        {
            CDetailsFieldsPpg& page = sheet.Page(0);
            page.Grid().SetItemText(4, 1, QStringLiteral("Year")); // Grade
            page.Grid().SetFocusCell(5, 1);                        // Password
            page.UpdateButtons();
            page.Button(3003)->click();
            for (const QString& name : {quoted, backticks})
                AddRow(page, name);
        }));
    const DetailsFields stored = FieldsElsewhere();
    QStringList names;
    for (int i = 0; i < stored.GetCount(); ++i)
        names << stored.GetAt(i).name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("First name"), QStringLiteral("Last name"),
                                  QStringLiteral("Birthdate"), QStringLiteral("Year"),
                                  QStringLiteral("Notes"), quoted, backticks}));
    EXPECT_EQ(stored.GetFieldByName(QStringLiteral("Year")).key, gradeKey);
    EXPECT_EQ(StoredElsewhere(subjects[2], gradeKey), QStringLiteral("3"))
        << "the renamed field keeps its values";
    EXPECT_FALSE(stored.HasFieldKey(passwordKey));

    // The new fields take values like any other.
    const QString key = doc->GetSubjectFields().GetFieldByName(backticks).key;
    ASSERT_FALSE(key.isEmpty());
    doc->SetSubjectDetail(subjects[0], key, grid::TextVariant(QStringLiteral("R`1'")));
    EXPECT_EQ(StoredElsewhere(subjects[0], key), QStringLiteral("R`1'"));

    // A name longer than the server keeps is refused there: the list stays as it was.
    EXPECT_ANY_THROW(EditJob([&](CDetailsFieldsDlg& sheet) { AddRow(sheet.Page(0), longName); }));
    const DetailsFields after = FieldsElsewhere();
    EXPECT_EQ(after.GetCount(), stored.GetCount());
    EXPECT_FALSE(after.HasFieldName(longName));
    EXPECT_EQ(after.GetFieldByName(quoted).key, stored.GetFieldByName(quoted).key);
}
