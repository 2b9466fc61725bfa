// The design editor as Designer has it: the Angle edit of the tools bar and the hole dialog
// with Pose and View and without the image-background option.
#include "DesignerTestSupport.h"

#include "shared/design/canvas/DesignerSettings.h"
#include "shared/design/editor/DesignEditHolderDlg.h"
#include "shared/design/editor/DesignToolsDlg.h"
#include "shared/design/elements/DesignElements.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <vector>

namespace
{
double RotationOf(jvxImage::IComposite* layout, LONG index)
{
    jvxImage::TJvxFrame frame;
    layout->GetItemFrame(index, &frame);
    return frame.rotation;
}
} // namespace

TEST_F(DesignerTest, TheAngleEditRotatesTheSelectedElementAtOnceAndWrapsRound)
{
    ASSERT_TRUE(Start());
    Key(Qt::Key_N, Qt::ControlModifier);
    CDesignToolsDlg* tools = Design().ToolsBar();
    ASSERT_NE(tools, nullptr);
    wcSliderButton* angle = tools->AngleEdit();
    ASSERT_NE(angle, nullptr);
    EXPECT_EQ(angle->objectName(), QStringLiteral("2807"));
    EXPECT_FALSE(angle->isEnabled()); // nothing selected

    Insert(33610, 0.1, 0.1, 0.5, 0.3); // the new text stays selected
    ASSERT_EQ(Count(), 1);
    ASSERT_TRUE(angle->isEnabled());
    EXPECT_EQ(angle->text(), QStringLiteral("0\u00B0"));

    // Typed: the text turns at once, without Apply.
    angle->setFocus();
    angle->selectAll();
    TypeText(angle, QStringLiteral("-90"));
    ProcessEvents();
    EXPECT_NEAR(RotationOf(Layout().Get(), 0), 0.75, 1e-9);
    EXPECT_TRUE(Design().GetDesignInstance()->IsModified());

    // Selected again, a three-quarter turn shows as -90 degrees.
    Click(&Canvas(), At(0.8, 0.8));
    ProcessEvents();
    EXPECT_FALSE(angle->isEnabled());
    Click(&Canvas(), At(0.3, 0.2));
    ProcessEvents();
    ASSERT_TRUE(angle->isEnabled());
    EXPECT_EQ(angle->text(), QStringLiteral("-90\u00B0"));

    // Stepping down from -180 goes on at 179.
    angle->SetValue(-180);
    ProcessEvents();
    EXPECT_NEAR(RotationOf(Layout().Get(), 0), 0.5, 1e-9);
    SendKey(angle, Qt::Key_Down);
    ProcessEvents();
    EXPECT_EQ(angle->text(), QStringLiteral("+179\u00B0"));
    EXPECT_NEAR(RotationOf(Layout().Get(), 0), 179.0 / 360, 1e-9);
}

TEST_F(DesignerTest, TheHoleDialogEditsPoseAndViewAndKeepsTheImageBackgroundOption)
{
    InstallDesignerEditor();
    ComPtr<jvxImage::IDesignElement> hole = MakeDesignElement(kToolHole);
    // A hole made in the main program with the image-background option and an image number.
    SetElementProperty(hole.Get(), QStringLiteral("fill"), QStringLiteral("1"));
    SetElementProperty(hole.Get(), QStringLiteral("no-background"), QStringLiteral("1"));
    SetElementProperty(hole.Get(), QStringLiteral("index"), QStringLiteral("3"));
    SetElementProperty(hole.Get(), QStringLiteral("views"), QStringLiteral("Front"));
    {
        CDesignEditHolderDlg dialog;
        dialog.SetHole(hole.Get(), -1);
        EXPECT_EQ(dialog.NoBackground(), nullptr);
        EXPECT_FALSE(dialog.Index()->isVisibleTo(&dialog));
        EXPECT_TRUE(dialog.Poses()->isVisibleTo(&dialog));
        EXPECT_EQ(dialog.Views()->text(), QStringLiteral("Front"));
        dialog.Poses()->setText(QStringLiteral("Smile;Serious;"));
        dialog.Views()->clear();
        dialog.accept();
    }
    EXPECT_EQ(ElementProperty(hole.Get(), QStringLiteral("no-background")), QStringLiteral("1"));
    EXPECT_EQ(ElementProperty(hole.Get(), QStringLiteral("index")), QStringLiteral("3"));
    EXPECT_EQ(ElementProperty(hole.Get(), QStringLiteral("poses")), QStringLiteral("Smile\tSerious\t"));
    EXPECT_TRUE(ElementProperty(hole.Get(), QStringLiteral("views")).isEmpty());
    CDesignEditHolderDlg::SetImageBackgroundOption(true);
    CDesignToolsDlg::SetAngleEdit(false);
    CDesignToolsDlg::SetSeveralElements(false);
}

TEST_F(DesignerTest, SeveralSelectedElementsTakeATypedSizeEachInOneStepAndKeepTheirOffsets)
{
    ASSERT_TRUE(Start());
    Key(Qt::Key_N, Qt::ControlModifier);
    Insert(33610, 0.1, 0.1, 0.4, 0.2);
    Insert(33612, 0.5, 0.4, 0.9, 0.9);
    // A third kept relative to the layout: a length in inches does not fit it.
    Insert(33612, 0.1, 0.6, 0.3, 0.9);
    ASSERT_EQ(Count(), 3);
    const jvxImage::TJvxFrame relative{2, 0.2, 0.75, 0.2, 0.3, 0};
    ASSERT_EQ(S_OK, Layout()->SetItemFrame(2, &relative));
    CDesignToolsDlg& tools = *Design().ToolsBar();
    CDesignImageView& view = *Design().View();
    const auto frames = [this]
    {
        std::vector<jvxImage::TJvxFrame> all(2);
        Layout()->GetItemFrame(0, &all[0]);
        Layout()->GetItemFrame(1, &all[1]);
        return all;
    };
    const std::vector<jvxImage::TJvxFrame> before = frames();

    view.SelectIndices({0, 1, 2});
    ProcessEvents();
    ASSERT_EQ(tools.Mode(), 3);
    // Size, units, nudge steps and (after a change) Apply; no offset and no angle for several.
    EXPECT_TRUE(tools.Field(2)->isEnabled());
    EXPECT_TRUE(tools.Field(3)->isEnabled());
    EXPECT_TRUE(tools.Units()->isEnabled());
    EXPECT_TRUE(tools.NudgeField(0)->isEnabled());
    EXPECT_FALSE(tools.Field(0)->isEnabled());
    EXPECT_FALSE(tools.AngleEdit()->isEnabled());
    EXPECT_FALSE(tools.ApplyButton()->isEnabled());
    EXPECT_TRUE(tools.Field(2)->text().isEmpty()); // the widths differ

    const int step = view.Undo().Current();
    tools.Field(2)->setFocus();
    TypeText(tools.Field(2), QStringLiteral("1.25"));
    ASSERT_TRUE(tools.ApplyButton()->isEnabled());
    tools.ApplyButton()->click();
    ProcessEvents();
    const std::vector<jvxImage::TJvxFrame> after = frames();
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_DOUBLE_EQ(after[i].width, 1.25) << i;
        EXPECT_DOUBLE_EQ(after[i].height, before[i].height) << i;
        EXPECT_DOUBLE_EQ(after[i].x - after[i].width / 2, before[i].x - before[i].width / 2) << i;
        EXPECT_DOUBLE_EQ(after[i].y, before[i].y) << i;
    }
    jvxImage::TJvxFrame kept;
    Layout()->GetItemFrame(2, &kept);
    EXPECT_EQ(kept.units, 2);
    EXPECT_DOUBLE_EQ(kept.width, 0.2);
    EXPECT_EQ(view.Undo().Current(), (step + 1) % 32);

    // The nudge steps typed for several elements are the ones the arrow keys then use.
    tools.NudgeField(0)->selectAll();
    TypeText(tools.NudgeField(0), QStringLiteral("0.5"));
    EXPECT_DOUBLE_EQ(TheDesignerSettings().nudgeAbsoluteX, 0.5);
    CDesignToolsDlg::SetSeveralElements(false);
}
