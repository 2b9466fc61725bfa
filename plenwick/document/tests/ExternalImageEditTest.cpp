// Editing images in the external image editor: the files it gets, how it is started and what
// comes back.
#include "shared/imageeditor/ExternalImageEdit.h"

#include "ImageOpsTestSupport.h"
#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "plenwick/settings/Options.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace
{
BitmapPtr Bitmap(int width, int height, bool grey = false)
{
    return grey ? testsupport::MakeGreyBitmap(width, height) : testsupport::MakeBitmap(width, height);
}

QSize SizeOf(const BitmapPtr& bitmap)
{
    LONG w = 0;
    LONG h = 0;
    bitmap->GetWidth(&w);
    bitmap->GetHeight(&h);
    return QSize(int(w), int(h));
}

// Opening for writing empties an existing file. The QFile closes when the function returns, so the
// bytes are there for the loader or the editor that opens the path next.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that does not exist gives an empty list. Skipping empty parts drops the piece after the
// last line break, so the list has one entry for each line the script wrote.
QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}
} // namespace

TEST(ExternalImageEdit, TiffOfABitmapReadsBackWithItsPixels)
{
    for (bool grey : {false, true})
    {
        const BitmapPtr source = Bitmap(5, 3, grey);
        jvxImage::BitmapData data;
        ASSERT_EQ(source->GetData(&data), S_OK);
        // A known pixel: BGR (10, 20, 30) at (1, 2), or grey 77.
        BYTE* pixel = const_cast<BYTE*>(data.pixels) + 2 * data.stride + (grey ? 1 : 3);
        // The offset is two rows of stride plus one pixel, 3 bytes in colour and 1 in grey. The
        // pixel lies in the last of three rows and its three channels differ, so flipped rows or
        // swapped channels would show up after reading back.
        pixel[0] = grey ? 77 : 10;
        if (!grey)
        {
            pixel[1] = 20;
            pixel[2] = 30;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("p.tif");
        ASSERT_TRUE(WriteFile(path, EncodeBitmapAsTiff(source)));
        BitmapPtr back = jvxImage::CreateBitmap();
        ASSERT_EQ(back->LoadFile(path.toStdU16String().c_str(), 0), S_OK) << grey;
        jvxImage::BitmapData read;
        ASSERT_EQ(back->GetData(&read), S_OK);
        EXPECT_EQ(read.width, 5);
        EXPECT_EQ(read.height, 3);
        EXPECT_EQ(read.depth, grey ? 8 : 24);
        // The offset is worked out again from the stride of the bitmap that was read, since its
        // rows need not be padded like those of the source.
        const BYTE* got = read.pixels + 2 * read.stride + (grey ? 1 : 3);
        EXPECT_EQ(got[0], grey ? 77 : 10);
        if (!grey)
        {
            EXPECT_EQ(got[1], 20);
            EXPECT_EQ(got[2], 30);
        }
    }
}

// Puts a shell script in the place of the configured image editor. The setting is shared by the
// whole process, so TearDown restores it, also after an ASSERT has ended the test body.
class ExternalEdit : public ImageOpsFixture
{
protected:
    void SetUp() override
    {
        ImageOpsFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_savedEditor = GetOptions().imageEditor;
        // The stand-in editor writes its arguments, the modes of the files and of their
        // folders, then overwrites every file except "keep.png" with another picture.
        ASSERT_TRUE(WriteFile(m_dir.filePath("edited.tif"), EncodeBitmapAsTiff(Bitmap(7, 2))));
        // The script finds its own folder from $0 and keeps its logs there. Line n of args.txt,
        // modes.txt and folders.txt belongs to argument n. The modes are taken before the file is
        // overwritten, and "cat >" writes into the existing file instead of replacing it.
        const QString script = m_dir.filePath("editor.sh");
        ASSERT_TRUE(WriteFile(script,
                              "#!/bin/sh\n"
                              "here=$(dirname \"$0\")\n"
                              "for f in \"$@\"; do\n"
                              "  printf '%s\\n' \"$f\" >> \"$here/args.txt\"\n"
                              "  stat -c '%a' \"$f\" >> \"$here/modes.txt\"\n"
                              "  stat -c '%a' \"$(dirname \"$f\")\" >> \"$here/folders.txt\"\n"
                              "  case \"$f\" in *keep.png) ;; *) cat \"$here/edited.tif\" > \"$f\" ;; esac\n"
                              "done\n"));
        // WriteFile does not make the script executable, and without that permission it could not
        // be started as a program.
        QFile::setPermissions(script,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GetOptions().imageEditor = script;
    }
    void TearDown() override
    {
        GetOptions().imageEditor = m_savedEditor;
        ImageOpsFixture::TearDown();
    }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    // GoogleTest builds a new fixture for each test, so each one starts with an empty folder and
    // without logs from the test before.
    QTemporaryDir m_dir;
    QString m_savedEditor;
};

TEST_F(ExternalEdit, FilesGoAsArgumentsAndChangedPicturesComeBack)
{
    auto& b = BackEnd();
    // A stored image whose id holds "/" and "+", a linked file whose name a shell would run,
    // and a linked file the editor leaves alone.
    const ObjectID stored(QStringLiteral("a/+1"));
    b.bitmaps[stored] = Bitmap(4, 4);
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("with space"));
    const QString tricky = Path("with space/$(touch pwned) `touch pwned2`;x.tif");
    ASSERT_TRUE(WriteFile(tricky, EncodeBitmapAsTiff(Bitmap(3, 3))));
    b.linkedPaths["linked"] = tricky;
    const QString keep = Path("keep.png");
    ASSERT_TRUE(WriteFile(keep, "not edited"));
    b.linkedPaths["keep"] = keep;
    EXPECT_TRUE(Document().HasExternalEditor());

    // The call has to return after the editor has ended and the pictures have been taken back,
    // because the logs of the script and of the back end are read straight after it.
    Document().EditImages({stored, ObjectID("linked"), ObjectID("keep")});

    const QStringList args = ReadLines(Path("args.txt"));
    ASSERT_EQ(args.size(), 3);
    // Name order of the edit set: "a/+1", "keep", "linked".
    EXPECT_TRUE(args[0].endsWith(".tif"));
    // The id must not be used as a file name as it stands: its "/" would point into a subfolder.
    EXPECT_FALSE(args[0].contains("a/+1"));
    EXPECT_FALSE(QFileInfo::exists(args[0])) << "the temporary file outlives the edit set";
    EXPECT_EQ(args[1], keep);
    EXPECT_EQ(args[2], tricky);
    // A shell that ran the commands in the file name would leave these files behind. The folder of
    // the script, the folder of the picture and the current folder are looked at.
    EXPECT_FALSE(QFileInfo::exists(Path("pwned")));
    EXPECT_FALSE(QFileInfo::exists(Path("with space/pwned")));
    EXPECT_FALSE(QFileInfo::exists("pwned2"));
    // The temporary picture was private: mode 600 in a folder of mode 700.
    EXPECT_EQ(ReadLines(Path("modes.txt")).value(0), QStringLiteral("600"));
    EXPECT_EQ(ReadLines(Path("folders.txt")).value(0), QStringLiteral("700"));

    // "keep" is missing from the log because its file was not changed. The two others are each
    // replaced and then reported as retouched, one picture after the other in name order.
    EXPECT_EQ(b.log, (std::vector<std::string>{"replace bitmap a/+1", "retouched a/+1",
                                               "replace bitmap linked", "retouched linked"}));
    // 7 x 2 is the size of edited.tif; the stored picture was 4 x 4, so the back end got the
    // edited one.
    EXPECT_EQ(SizeOf(b.replaced.value(stored)), QSize(7, 2));
    EXPECT_TRUE(QFileInfo::exists(tricky)) << "a linked file is the user's and stays";
}

// Image "1" could be edited, yet the missing file of "2" stops the whole set: the script leaves no
// args.txt and the back end logs no change.
TEST_F(ExternalEdit, MissingLinkedFileStopsBeforeAnythingIsEdited)
{
    ScriptedAnswers ui;
    ui.answers = {IDOK};
    auto& b = BackEnd();
    b.bitmaps["1"] = Bitmap(4, 4);
    b.linkedPaths["2"] = QString(); // linked, but the file is not found
    b.names["2"] = "IMG_0002.JPG";
    Document().EditImages({ObjectID("1"), ObjectID("2")});
    EXPECT_EQ(ui.messages, QStringList{"Cannot find bitmap image file IMG_0002.JPG"});
    EXPECT_FALSE(QFileInfo::exists(Path("args.txt")));
    EXPECT_TRUE(b.log.empty());
}

TEST_F(ExternalEdit, AnEditorThatCannotStartIsReportedAndChangesNothing)
{
    ScriptedAnswers ui;
    ui.answers = {IDOK};
    GetOptions().imageEditor = Path("no-such-editor");
    BackEnd().bitmaps["1"] = Bitmap(4, 4);
    Document().EditImage("1");
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith("Cannot start the image editor"));
    EXPECT_TRUE(BackEnd().log.empty());

    // An empty setting means that there is no external editor at all.
    GetOptions().imageEditor.clear();
    EXPECT_FALSE(Document().HasExternalEditor());
}

// The refused image must not leave an entry behind, so the id is looked up again after the
// exception.
TEST_F(ExternalEdit, NullBitmapIsRefused)
{
    CExternalImageEdit edit(GetOptions().imageEditor);
    EXPECT_THROW(edit.AddImage("x", BitmapPtr()), _com_error);
    EXPECT_FALSE(edit.Contains("x"));
}
