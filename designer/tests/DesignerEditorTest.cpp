// The design editor as Designer has it: the Angle edit of the tools bar and the hole dialog
// with Pose and View and without the image-background option.
#include "DesignerTestSupport.h"

#include "shared/design/editor/DesignEditHolderDlg.h"
#include "shared/design/editor/DesignToolsDlg.h"
#include "shared/design/elements/DesignElements.h"

#include <QLabel>
#include <QLineEdit>

#include <cmath>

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
}
