// The field chooser of masks and backgrounds: the preselected field, the type text, OK only for
// a text field, and the field list's choice through its popup menu.
#include "plenwick/images/SelectFieldDlg.h"

#include "plenwick/document/DetailsField.h"
#include "shared/controls/MenuList.h"
#include "shared/window/testing/WindowTest.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace
{
DetailsFields Fields()
{
    DetailsFields fields;
    const std::pair<const char*, int32_t> rows[] = {
        {"Name", DetailFieldText}, {"Paid", DetailFieldYesNo}, {"Colour", DetailFieldText}};
    int n = 0;
    for (const auto& [name, type] : rows)
    {
        DetailsField field;
        field.key = QStringLiteral("K%1").arg(++n);
        field.name = QString::fromLatin1(name);
        field.type = type;
        fields.Add(field);
    }
    return fields;
}
} // namespace

class SelectFieldDlgTest : public WindowTest
{
};

TEST_F(SelectFieldDlgTest, OnlyATextFieldCanBeChosen)
{
    const DetailsFields fields = Fields();
    CSelectFieldDlg dialog(fields, QString(), QString(), QStringLiteral("colour"), Host(300, 200));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select field"));
    EXPECT_EQ(dialog.Group()->title(), QStringLiteral("Field to use"));
    // The preselected name is found without regard to case.
    EXPECT_EQ(dialog.FieldList()->CurrentText(), QStringLiteral("Colour"));
    EXPECT_EQ(dialog.TypeText()->text(), QStringLiteral("text"));
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    ASSERT_EQ(dialog.FieldList()->Items().size(), 4u);
    EXPECT_EQ(dialog.FieldList()->Items()[0].text, QStringLiteral("[undefined]"));

    // The list's popup chooses "Paid" (entry 3): a yes/no field leaves OK disabled, and OK
    // does nothing then.
    ui.ExpectPopupMenu(3);
    Click(dialog.FieldList(), POINT{5, 5});
    EXPECT_EQ(dialog.FieldList()->CurrentText(), QStringLiteral("Paid"));
    EXPECT_EQ(dialog.TypeText()->text(), QStringLiteral("yes/no"));
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // "[undefined]" empties the type text and disables OK.
    ui.ExpectPopupMenu(1);
    Click(dialog.FieldList(), POINT{5, 5});
    EXPECT_TRUE(dialog.TypeText()->text().isEmpty());
    EXPECT_FALSE(dialog.OkButton()->isEnabled());

    // "Name" is a text field: OK gives its name.
    ui.ExpectPopupMenu(2);
    Click(dialog.FieldList(), POINT{5, 5});
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.SelectedField(), QStringLiteral("Name"));
}

TEST_F(SelectFieldDlgTest, WithoutAPreviousChoiceOnlyUndefinedIsChosen)
{
    const DetailsFields fields = Fields();
    CSelectFieldDlg dialog(fields, QStringLiteral("Set Background From Field"), QStringLiteral("Use"),
                           QString(), Host(300, 200));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Set Background From Field"));
    EXPECT_EQ(dialog.Group()->title(), QStringLiteral("Use"));
    EXPECT_EQ(dialog.FieldList()->CurrentText(), QStringLiteral("[undefined]"));
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
}
