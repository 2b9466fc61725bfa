/*
 * Drives the grid options dialog on a plain settings struct, once ending in Cancel and once in OK.
 * The dialog fills its controls from the struct when it is constructed, edits stay in the
 * controls, and only accept() writes them back. The second dialog therefore starts from the same
 * settings as the first.
 */
#include "shared/design/editor/DesignOptionsDlg.h"

#include "shared/window/testing/WindowTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

class DesignOptionsDlgTest : public WindowTest
{
};

TEST_F(DesignOptionsDlgTest, TheGridPageShowsTheOptionsAndWritesThemOnlyOnOk)
{
    DesignerSettings settings;
    settings.gridAbsoluteUnits = 7; // any unknown code reads as inches
    settings.gridAbstractUnits = 0; // and as percent for designs/items
    {
        CDesignOptionsDlg dialog(settings);
        EXPECT_TRUE(dialog.LayoutsAuto()->isChecked());
        EXPECT_EQ(dialog.LayoutsUnits()->currentText(), QStringLiteral("Inche(s)"));
        EXPECT_EQ(dialog.ItemsUnits()->currentText(), QStringLiteral("Percent"));
        EXPECT_EQ(dialog.LayoutsSubdivisions()->text(), QStringLiteral("4"));
        EXPECT_EQ(dialog.ItemsSubdivisions()->text(), QStringLiteral("2"));
        EXPECT_FALSE(dialog.LayoutsSpacing()->isEnabled());
        // Unchecking "Automatic spacing" enables the three fields of its group at once.
        dialog.LayoutsAuto()->click();
        EXPECT_TRUE(dialog.LayoutsSpacing()->isEnabled());
        EXPECT_TRUE(dialog.LayoutsUnits()->isEnabled());
        EXPECT_TRUE(dialog.LayoutsSubdivisions()->isEnabled());
        EXPECT_FALSE(dialog.ItemsSpacing()->isEnabled());
        dialog.LayoutsSpacing()->setText(QStringLiteral("2.26"));
        dialog.LayoutsUnits()->setCurrentIndex(1);
        dialog.reject();
    }
    EXPECT_TRUE(settings.gridAbsoluteAuto); // Cancel leaves every option as it was
    EXPECT_EQ(settings.gridAbsoluteUnits, 7);
    {
        CDesignOptionsDlg dialog(settings);
        dialog.LayoutsAuto()->click();
        dialog.LayoutsSpacing()->setText(QStringLiteral("2.26"));
        // The index in the box and the stored code differ by one here: entry 1 is saved as 2.
        dialog.LayoutsUnits()->setCurrentIndex(1);
        // Text that is no number does not reach the settings: the field opened with 2, and 2 is
        // still stored after OK.
        dialog.ItemsSubdivisions()->setText(QStringLiteral("five"));
        dialog.accept();
    }
    EXPECT_FALSE(settings.gridAbsoluteAuto);
    EXPECT_FLOAT_EQ(settings.gridAbsoluteSpacing, 2.26f);
    EXPECT_EQ(settings.gridAbsoluteUnits, 2); // "Cm"
    EXPECT_EQ(settings.gridAbstractSubdivisions, 2);
    // The code was 0 before. The untouched box showed Percent for it, and OK writes that choice
    // back as 2.
    EXPECT_EQ(settings.gridAbstractUnits, 2);
}
