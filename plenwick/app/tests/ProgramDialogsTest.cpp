// The dialogs the program gives its libraries: the template-file dialog starts in the folder of
// the template chosen last and on the filter chosen last, and "Mask &file ..." of the graphic
// value dialog is there.
#include "plenwick/app/ProgramDialogs.h"

#include "platform/engine/Engine.h"
#include "plenwick/settings/Options.h"
#include "shared/design/Design.h"
#include "shared/design/dialogs/GraphicDlg.h"
#include "shared/testsupport/TestBitmaps.h"
#include "shared/window/testing/WindowTest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace
{
// Drives the installed dialog hooks through real dialogs. The fixture copies the options on
// construction; its destructor empties both hooks and puts the copy back, so no test leaves
// process-wide state changed. The first test opens the file dialog twice, the second opening
// showing what the first one stored, while the other test only builds its dialog and reads a
// button.
class ProgramDialogsTest : public WindowTest
{
protected:
    ProgramDialogsTest() : m_oldOptions(GetOptions()) {}
    ~ProgramDialogsTest() override
    {
        SetDesignFileDialog({});
        CGraphicDlg::SetMaskDialog({});
        GetOptions() = m_oldOptions;
    }
    QString Template(const QString& folder, const QString& name)
    {
        QDir().mkpath(dir.filePath(folder));
        const QString path = dir.filePath(folder + u'/' + name);
        // Opening for writing creates an empty file, so the dialog is later given a path that
        // exists.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    QTemporaryDir dir;

private:
    Options m_oldOptions;
};
} // namespace

TEST_F(ProgramDialogsTest, TheTemplateDialogStartsInTheLastFolderOnTheLastFilter)
{
    const QString first = Template(QStringLiteral("start"), QStringLiteral("a.pit"));
    const QString chosen = Template(QStringLiteral("classes"), QStringLiteral("Class photo.pit"));
    // The stored folder ends in a slash, while the dialog's absolutePath() has none; the
    // comparisons below differ accordingly.
    GetOptions().paths.designFiles = dir.filePath(QStringLiteral("start")) + u'/';
    InstallProgramDesignFileDialog();

    struct Seen
    {
        QString folder;
        QString filter;
    };
    const auto choose = [&](const QString& path, int filter, Seen& seen)
    {
        // Queued before the call below, which blocks in the dialog's own event loop; the timer
        // fires inside that loop.
        QTimer::singleShot(0,
                           [&, path, filter]
                           {
                               auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                               ASSERT_NE(dialog, nullptr);
                               // Read before anything is selected, so both values show how the
                               // dialog opened.
                               seen.folder = dialog->directory().absolutePath();
                               seen.filter = dialog->selectedNameFilter();
                               // A negative index keeps the filter the dialog opened with.
                               if (filter >= 0)
                                   dialog->selectNameFilter(dialog->nameFilters().at(filter));
                               dialog->selectFile(path);
                               // QFileDialog's accept is protected, hence the call by name.
                               QMetaObject::invokeMethod(dialog, "accept");
                           });
        DesignLocation location;
        EXPECT_TRUE(ChooseDesignFile(nullptr, QStringLiteral("Open"), -1, false, location));
    };
    Seen seen;
    choose(chosen, 1, seen);
    EXPECT_EQ(seen.folder, dir.filePath(QStringLiteral("start")));
    EXPECT_TRUE(seen.filter.startsWith(QStringLiteral("All templates"))) << seen.filter.toStdString();
    EXPECT_EQ(GetOptions().paths.designFiles, dir.filePath(QStringLiteral("classes")) + u'/');

    // Filter 1 and classes/ were chosen above, so this opening must show both without selecting a
    // filter.
    choose(first, -1, seen);
    EXPECT_EQ(seen.folder, dir.filePath(QStringLiteral("classes")));
    EXPECT_TRUE(seen.filter.startsWith(QStringLiteral("Item templates"))) << seen.filter.toStdString();
}

TEST_F(ProgramDialogsTest, TheGraphicDialogOffersTheMaskFileForABitmap)
{
    jvxImage::RegisterEngineClasses();
    // Installed before the dialog is built, as the button is read right after construction.
    InstallGraphicMaskDialog();
    const GraphicValue bitmap(testsupport::MakeBitmap(20, 10).Get(), GraphicContentKey{});
    CGraphicDlg dialog(NamedGraphicValue(bitmap), Host());
    EXPECT_TRUE(dialog.Button(CGraphicDlg::IDC_MASK_FILE)->isEnabled());
}
