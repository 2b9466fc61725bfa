// The "Populate field" dialog: the controls each field type and choice allow, the length bounds
// of random values (from the characters the draw really uses), the settings OK stores, and a
// run over 10,000 subjects at the shortest length the dialog allows giving distinct codes.
#include "PagesTestSupport.h"

#include "plenwick/details/pages/DetailsPopulateDlg.h"
#include "plenwick/details/pages/FolderSelectDlg.h"
#include "plenwick/details/values/DetailValues.h"
#include "plenwick/exchange/PopulateSettingsModule.h"

#include <QApplication>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <set>

namespace
{
// The order matters: the dialog puts "[undefined]" at entry 0, so "Code" is entry 1 and "Photo"
// entry 4. No key is set here; a test that needs one reads it back from the document.
DetailsFields PopulateFields()
{
    DetailsFields fields;
    const std::pair<const char*, int32_t> made[] = {{"Code", DetailFieldText},
                                                    {"Number", DetailFieldInteger},
                                                    {"Born", DetailFieldDate},
                                                    {"Photo", DetailFieldGraphic}};
    for (const auto& [name, type] : made)
    {
        DetailsField field;
        field.name = QString::fromLatin1(name);
        field.type = type;
        fields.Add(field);
    }
    return fields;
}
} // namespace

class DetailsPopulateDlgTest : public PagesTest
{
protected:
    bool Enabled(const CDetailsPopulateDlg& dialog, int id) { return dialog.Control(id)->isEnabled(); }
    // The cast is unchecked, so the id has to belong to a button. Qt ignores click() on a disabled
    // button, which leaves the dialog's state as it was.
    void Click(const CDetailsPopulateDlg& dialog, int id)
    {
        static_cast<QAbstractButton*>(dialog.Control(id))->click();
    }
};

TEST_F(DetailsPopulateDlgTest, TheFieldTypeAndTheChoicesEnableTheirControls)
{
    PopulateSettings settings;
    CDetailsPopulateDlg dialog(settings, PopulateFields(), 100, QString(), nullptr);
    struct Case
    {
        int field; // list entry: 0 [undefined], 1 text, 2 integer, 3 date, 4 graphic
        int mode;  // 3712, 3713 or 3727
        // start, zeros, mixture, numbers, both cases, length, prefix, fixed, overwrite, OK
        std::vector<bool> enabled;
    };
    // These ids stand in the order of the columns of `enabled`; a control added to one list needs
    // its place in the other.
    const std::vector<int> ids{3717, 3718, 3714, 3716, 3719, 3721, 3725, 4106, 3728, 1};
    // With fixed text, a text field (row three) expects OK on, while an integer field (row six)
    // opens the same box but expects OK off. The date field expects everything in the list off.
    const Case cases[] = {
        {1, 3712, {true, true, false, false, false, true, true, false, true, true}},
        {1, 3713, {false, false, true, true, true, true, true, false, true, true}},
        {1, 3727, {false, false, false, false, false, false, false, true, true, true}},
        {2, 3712, {true, false, false, false, false, false, true, false, true, true}},
        {2, 3713, {false, false, false, true, false, true, true, false, true, true}},
        {2, 3727, {false, false, false, false, false, false, false, true, true, false}},
        {3, 3727, {false, false, false, false, false, false, false, false, false, false}},
        {4, 3712, {false, false, false, false, false, false, false, false, false, false}},
        {0, 3712, {false, false, false, false, false, false, false, false, false, false}},
    };
    // One dialog serves all rows, so each starts from what the row before left. In the graphic and
    // "[undefined]" rows 3712 is expected to be disabled, so clicking it changes nothing and the
    // fixed text mode of the date row stays.
    for (const Case& c : cases)
    {
        dialog.FieldList()->setCurrentIndex(c.field);
        Click(dialog, c.mode);
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(Enabled(dialog, ids[i]), c.enabled[i])
                << "field " << c.field << " mode " << c.mode << " control " << ids[i];
        EXPECT_TRUE(Enabled(dialog, 3727)) << "fixed text is always offered";
        EXPECT_EQ(Enabled(dialog, 3712), c.field == 1 || c.field == 2);
    }
    // An integer field with random values draws numbers only.
    dialog.FieldList()->setCurrentIndex(1);
    // The mixture is chosen while the text field is selected, so the later change to numbers can
    // only come from selecting the integer field.
    Click(dialog, 3713);
    Click(dialog, 3714);
    dialog.FieldList()->setCurrentIndex(2);
    EXPECT_TRUE(static_cast<QRadioButton*>(dialog.Control(3716))->isChecked());
    // Nine digits fit a 32-bit integer, as 999,999,999 is below 2,147,483,647; ten digits may not.
    EXPECT_EQ(dialog.MaxLength(), 9);
}

// The minimum is the smallest length with at least 1,000 times as many values as subjects. One
// subject with numbers needs 4, because 9 x 10^2 = 900 falls short of 1,000 and 9 x 10^3 = 9,000
// does not. With no subjects the bound stays at 1, not 0.
TEST_F(DetailsPopulateDlgTest, RandomValuesAreLongEnoughForAThousandTimesTheSubjects)
{
    struct Case
    {
        int subjects;
        int characters; // 3714 mixture, 3715 letters, 3716 numbers
        bool mixed;
        int minimum;
    };
    // 30 characters for letters and digits in one case (no vowels, no 0), 49 in both (no 1 or
    // l either), 21 and 42 letters; numbers: 9 first digits, then 10.
    const Case cases[] = {
        {500, 3714, false, 4},   // 30^4 = 810,000 >= 500,000
        {500, 3716, false, 6},   // 9 x 10^5 >= 500,000
        {10000, 3714, false, 5}, // 30^4 < 10,000,000 <= 30^5
        {10000, 3714, true, 5},  // 49^4 = 5.8 million
        {10000, 3715, false, 6}, // 21^5 = 4.1 million
        {1, 3716, false, 4},     {0, 3714, false, 1},
    };
    for (const Case& c : cases)
    {
        PopulateSettings settings;
        // Type 1 opens the dialog with random values already chosen, so the loop needs no click on
        // 3713.
        settings.type = 1;
        settings.mixedCase = c.mixed;
        CDetailsPopulateDlg dialog(settings, PopulateFields(), c.subjects, QString(), nullptr);
        // The text field has to be selected, as an integer field would force numbers whatever the
        // case asks for.
        dialog.FieldList()->setCurrentIndex(1);
        Click(dialog, c.characters);
        EXPECT_EQ(dialog.MinLength(), c.minimum) << c.subjects << " subjects, " << c.characters;
    }

    // A length below the bound keeps the dialog open with the range message; settings untouched.
    PopulateSettings settings;
    settings.type = 1;
    settings.field = QStringLiteral("code");
    CDetailsPopulateDlg dialog(settings, PopulateFields(), 500, QString(), nullptr);
    EXPECT_EQ(dialog.FieldList()->currentIndex(), 1) << "the saved name matches without regard to case";
    // Three characters give 30^3 = 27,000 values, too few for 500 x 1,000.
    static_cast<QLineEdit*>(dialog.Control(3721))->setText(QStringLiteral("3"));
    // The expected box is registered before accept(), which raises it; Verify() then checks that
    // it came.
    ui.ExpectMessageBox(IDOK, QStringLiteral("between 4 and 32"));
    dialog.accept();
    ui.Verify();
    // Rejected is also the result of a dialog that was never closed, so this shows that accept()
    // returned without accepting. The 8 is the length the settings had from the start, as the test
    // sets none.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(settings.length, 8);
}

TEST_F(DetailsPopulateDlgTest, OkStoresTheChoicesAndTheRestrictionsExcludeEachOther)
{
    PopulateSettings settings;
    settings.folderOnly = true;
    CDetailsPopulateDlg dialog(settings, PopulateFields(), 10, QStringLiteral("Class A"), nullptr);
    dialog.FieldList()->setCurrentIndex(1);
    // Folder only is on at the start. Clicking 3911 has to clear 3908, and clicking 3908 back on
    // has to clear 3911, so the check at the end finds folder only set again.
    Click(dialog, 3911);
    EXPECT_FALSE(static_cast<QCheckBox*>(dialog.Control(3908))->isChecked());
    Click(dialog, 3908);
    EXPECT_FALSE(static_cast<QCheckBox*>(dialog.Control(3911))->isChecked());
    Click(dialog, 3713);
    Click(dialog, 3715);
    static_cast<QLineEdit*>(dialog.Control(3721))->setText(QStringLiteral("12"));
    static_cast<QLineEdit*>(dialog.Control(3725))->setText(QStringLiteral("S-"));
    // Rejecting leaves the choices in the controls, so the accept() below stores the same ones
    // without setting them again.
    dialog.reject();
    EXPECT_EQ(settings.type, 0) << "Cancel changes no setting";
    dialog.accept();
    // The list shows "Code" but the name is stored in lower case.
    EXPECT_EQ(settings.field, QStringLiteral("code"));
    EXPECT_EQ(settings.type, 1);
    EXPECT_EQ(settings.random, 1);
    EXPECT_EQ(settings.length, 12);
    EXPECT_EQ(settings.prefix, QStringLiteral("S-"));
    EXPECT_TRUE(settings.folderOnly);
    EXPECT_FALSE(settings.selectedOnly);
}

TEST_F(DetailsPopulateDlgTest, TenThousandCodesAtTheShortestAllowedLengthAreDistinct)
{
    doc = std::make_unique<CTheDocument>(BackEndJobFile, 1);
    ASSERT_TRUE(doc->NewFile(dir.filePath(QStringLiteral("Populate job.zqb")), 0, PropertyMap(), false));
    doc->SetSubjectFields(PopulateFields());
    // The key comes from the document after SetSubjectFields, since PopulateFields leaves it
    // unset.
    const QString key = doc->GetSubjectFields().GetFieldByName(QStringLiteral("Code")).key;
    ObjectIDList all;
    for (int n = 0; n < 10000; ++n)
        all.append(doc->AddSubject(ObjectID(), QString(), DetailsValues()));

    PopulateSettings settings;
    settings.field = QStringLiteral("code");
    settings.type = 1;
    CDetailsPopulateDlg dialog(settings, doc->GetSubjectFields(), int(doc->GetSubjects().size()), QString(),
                               nullptr);
    // The characters are chosen before MinLength() is read, because the bound depends on them.
    Click(dialog, 3714);
    static_cast<QLineEdit*>(dialog.Control(3721))->setText(QString::number(dialog.MinLength()));
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    // A failed assertion leaves the test here, before Save() replaces the stored settings.
    ASSERT_EQ(settings.length, 5);
    // The run reads the stored settings; what was stored before comes back afterwards.
    const PopulateSettings stored = PopulateSettings::Load();
    settings.Save();
    doc->PopulateSubjectField(all);
    stored.Save();
    // A set drops repeats, so its size reaches 10,000 only if no code came twice. With letters in
    // one case, 30^5 = 24.3 million codes and about 50 million pairs of subjects would give some
    // two repeats on average from independent draws, so this really tests that the run avoids used
    // codes.
    std::set<QString> codes;
    for (const ObjectID& subject : all)
    {
        const QString code = QString::fromStdU16String(Variant(doc->GetSubjectDetail(subject, key)).ToText());
        ASSERT_EQ(code.size(), 5) << code.toStdString();
        codes.insert(code);
    }
    EXPECT_EQ(codes.size(), 10000u);
}

TEST_F(DetailsPopulateDlgTest, TheFolderDialogListsFoldersByNameAndSelectTurnsFolderOnlyOn)
{
    MakeJob(1); // folders "Class A" and "Class B"
    // This folder is a child of "Class B", so it must be missing from the top level below yet
    // still be found as the preselected one.
    const ObjectID sub = doc->AddFolder(classB, QStringLiteral("B sub"), DetailsValues());
    doc->AddFolder(ObjectID(), QStringLiteral("Annex"), DetailsValues());
    CFolderSelectDlg select(*doc, sub, nullptr, true);
    QTreeWidget* tree = select.Tree();
    QStringList top;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        top << tree->topLevelItem(i)->text(0);
    // "Annex" was added last but stands before the classes, which shows the sorting; "[none]"
    // stays in front of the sorted names.
    EXPECT_EQ(top, (QStringList{"[none]", "Annex", "Class A", "Class B"}));
    // An assertion rather than an expectation, as the next line dereferences the item.
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("B sub")) << "the preselected folder";
    tree->setCurrentItem(tree->topLevelItem(0));
    select.accept();
    EXPECT_TRUE(select.chosen.IsEmpty()) << "[none]";

    PopulateSettings settings;
    settings.selectedOnly = true;
    CDetailsPopulateDlg dialog(settings, PopulateFields(), 1, QStringLiteral("Class A"), nullptr);
    // The chooser takes the place of the folder dialog, so no second window opens. Returning true
    // reports a choice; the empty name stands for "[none]".
    dialog.SetFolderChooser(
        [](QString& name)
        {
            name.clear(); // "[none]" chosen
            return true;
        });
    // The button runs the chooser. A choice turns folder only on and clears the selected-only box,
    // even when the choice is "[none]".
    Click(dialog, 3910);
    EXPECT_EQ(static_cast<QLabel*>(dialog.Control(3909))->text(), QStringLiteral("[none]"));
    EXPECT_TRUE(static_cast<QCheckBox*>(dialog.Control(3908))->isChecked());
    EXPECT_FALSE(static_cast<QCheckBox*>(dialog.Control(3911))->isChecked());
}

// Populate from the subjects page numbers the subjects in the order the page shows them; a start
// number that is no integer keeps the dialog open.
TEST_F(DetailsPopulateDlgTest, PopulateOnASortedPageNumbersTheSubjectsInTheShownOrder)
{
    MakeJob(10);
    OpenView();
    page->Grid().SortByColumn(Col(lastKey), false);
    ProcessEvents();
    // Without this check the numbers could match merely because the shown order was still the
    // order of creation.
    ASSERT_NE(Text(1, lastKey), LastName(0));

    ui.ExpectMessageBox(IDOK, QStringLiteral("Please enter an integer."));
    // The first start number, "12a", raises the message and keeps the dialog open; the second,
    // "101", is taken.
    EXPECT_EQ(PopulateNumbers(QStringLiteral("Grade"), {QStringLiteral("12a"), QStringLiteral("101")}), 1);
    ui.Verify();
    // Row 1 expects 101 and row 10 expects 110. The first check reads the document through the
    // row's id, the second the text in the grid, so a stale page fails too.
    for (int row = 1; row <= 10; ++row)
    {
        SCOPED_TRACE(row);
        EXPECT_EQ(VariantToText(doc->GetSubjectDetail(page->RowId(row), gradeKey)),
                  QString::number(100 + row));
        EXPECT_EQ(Text(row, gradeKey), QString::number(100 + row));
    }
}
