// The external image editor with a stand-in editor: a small script that records its arguments,
// replaces the first picture it is given and leaves the others alone.
#include "shared/controls/EditImage.h"

#include "platform/com/ComError.h"
#include "platform/engine/Bitmap.h"
#include "platform/engine/Engine.h"
#include "shared/foundation/PathFunctions.h"
#include "shared/imageeditor/ExternalImageEdit.h"
#include "shared/testsupport/TestBitmaps.h"
#include "shared/window/testing/WindowTest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace
{
using testsupport::MakeBitmap;
using testsupport::WidthOf;

// False if the file can't be opened or the write falls short. The file closes on return, so a
// script written here is complete before it is started.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Clicks "Continue" in the wait window once `ready` is true, polling the event loop.
void ContinueWhen(std::function<bool()> ready)
{
    // On the heap because this function returns before the edit begins. The timer then fires
    // inside the loop that runs while DoIt waits; if the condition never comes true, nobody
    // presses the button.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout,
                     [timer, ready]
                     {
                         if (!ready())
                             return;
                         for (QWidget* w : QApplication::topLevelWidgets())
                             if (auto* wait = qobject_cast<QDialog*>(w);
                                 wait && wait->objectName() == "dialog680" && wait->isVisible())
                                 if (auto* button = wait->findChild<QPushButton*>("button1"))
                                 {
                                     button->click();
                                     timer->stop();
                                     // Deferred, because the timer is still in the middle of its
                                     // own timeout signal here.
                                     timer->deleteLater();
                                 }
                     });
    timer->start(20);
}

class EditImageTest : public WindowTest
{
protected:
    QTemporaryDir dir;

    // The stand-in editor: writes its working folder and arguments to a log, copies the
    // replacement picture over its first argument with a later modification time, then marks
    // that it is done.
    QString Editor()
    {
        // The fixed time given to touch sets the picture's date apart even if the copy follows its
        // creation within one tick of the file clock. The done mark comes last, so whoever sees it
        // can rely on the log and the copy being finished.
        const QString script = dir.filePath("editor.sh");
        const QString text = QStringLiteral("#!/bin/sh\n"
                                            "pwd > '%1/log'\n"
                                            "for a in \"$@\"; do echo \"$a\" >> '%1/log'; done\n"
                                            "cp '%1/replacement.tif' \"$1\"\n"
                                            "touch -d '@4000000000' \"$1\"\n"
                                            "touch '%1/done'\n")
                                 .arg(dir.path());
        EXPECT_TRUE(WriteFile(script, text.toUtf8()));
        // The script is started as a program, which needs the execute permission that a newly
        // written file lacks.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return script;
    }

    // The first entry is the editor's working folder, followed by one entry for each argument. The
    // list is empty if the editor never ran.
    QStringList Log()
    {
        QFile file(dir.filePath("log"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
};

} // namespace

// Gives the editor one bitmap, which needs a temporary file, and one file that already exists.
// Only the first is overwritten, so its width goes from 5 to 9, while the second must yield no
// image and survive on disk.
TEST_F(EditImageTest, TheChangedPictureReloadsTheOtherDoesNotAndTemporaryFilesGo)
{
    ASSERT_TRUE(WriteFile(dir.filePath("replacement.tif"), EncodeBitmapAsTiff(MakeBitmap(9, 4))));
    const QString kept = dir.filePath("own file.tif");
    ASSERT_TRUE(WriteFile(kept, EncodeBitmapAsTiff(MakeBitmap(3, 3))));
    QWidget* parent = Host();
    QString temporary;
    {
        // The inner block ends the editor object's life early: its destructor removes the
        // temporary file and the folder around it, which is checked after the brace.
        CEditImage edit(Editor());
        edit.AddImage("a", MakeBitmap(5, 2)); // first in name order: the editor changes it
        edit.AddFile("b", kept);
        temporary = edit.GetPath("a");
        EXPECT_TRUE(QFileInfo::exists(temporary));
        // The temporary picture must not be readable by the group or by other users.
        EXPECT_EQ(QFileInfo(temporary).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

        bool parentDisabledWhileEditing = false;
        ContinueWhen(
            [&]
            {
                // Sampled on every poll, so the value that remains comes from the moment just
                // before Continue is pressed.
                parentDisabledWhileEditing = !parent->isEnabled();
                return QFileInfo::exists(dir.filePath("done"));
            });
        ASSERT_TRUE(edit.DoIt(parent));
        EXPECT_TRUE(parentDisabledWhileEditing);
        EXPECT_TRUE(parent->isEnabled());

        const QStringList log = Log();
        // One line for the working folder and two for the pictures. A path split at its blank
        // would make it four.
        ASSERT_EQ(log.size(), 3);
        EXPECT_EQ(log[1], temporary);
        EXPECT_EQ(log[2], kept); // the blank in the name reaches the editor unsplit
        // Both sides are resolved first, as the shell may print the same folder by another path,
        // such as through a symbolic link.
        EXPECT_EQ(QDir(log[0]).canonicalPath(), QDir(ProgramFolder()).canonicalPath());

        const CEditImage::BitmapPtr changed = edit.GetChangedImage("a");
        ASSERT_TRUE(changed);
        EXPECT_EQ(WidthOf(changed), 9);
        EXPECT_FALSE(edit.GetChangedImage("b"));
        EXPECT_FALSE(edit.GetChangedImage("not there"));
        EXPECT_TRUE(QFileInfo::exists(temporary));
    }
    EXPECT_FALSE(QFileInfo::exists(temporary));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(temporary).absolutePath()));
    EXPECT_TRUE(QFileInfo::exists(kept));
}

// DoIt must put back the state it found and not simply enable the parent when it ends.
TEST_F(EditImageTest, ADisabledParentStaysDisabled)
{
    ASSERT_TRUE(WriteFile(dir.filePath("replacement.tif"), EncodeBitmapAsTiff(MakeBitmap(9, 4))));
    QWidget* parent = Host();
    parent->setEnabled(false);
    CEditImage edit(Editor());
    edit.AddImage("a", MakeBitmap(5, 2));
    ContinueWhen([&] { return QFileInfo::exists(dir.filePath("done")); });
    ASSERT_TRUE(edit.DoIt(parent));
    EXPECT_FALSE(parent->isEnabled());
}

// No ContinueWhen is set up here, so a failed start has to return by itself without waiting for
// Continue. The parent must be usable again afterwards and no image counts as changed.
TEST_F(EditImageTest, AProgramThatCannotStartIsReported)
{
    const QString missing = dir.filePath("no such editor");
    ui.ExpectMessageBox(IDOK, QStringLiteral("Application: %1\nError: ").arg(missing));
    CEditImage edit(missing);
    edit.AddImage("a", MakeBitmap(5, 2));
    QWidget* parent = Host();
    EXPECT_FALSE(edit.DoIt(parent));
    EXPECT_TRUE(parent->isEnabled());
    EXPECT_FALSE(edit.GetChangedImage("a"));
}

// The error must come before the name is entered, so Contains stays false. The program named here
// is not run, because DoIt isn't called.
TEST_F(EditImageTest, ANullBitmapIsRefused)
{
    CEditImage edit(QStringLiteral("/bin/true"));
    try
    {
        edit.AddImage("a", nullptr);
        FAIL() << "no error";
    }
    catch (const _com_error& e)
    {
        EXPECT_EQ(e.Error(), E_POINTER);
    }
    EXPECT_FALSE(edit.Contains("a"));
}
