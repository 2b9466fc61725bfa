// Graphics that the back-end base loads straight from picture files: the extensions tried,
// and the cache that a file's last-write time keeps or renews.
#include "platform/engine/Engine.h"
#include "plenwick/document/tests/TestDocumentImpl.h"
#include "shared/testsupport/TestBitmaps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

namespace
{
// Finds names in one folder, matching them exactly as this system's file names do.
class FolderBackEnd : public TestDocumentImpl
{
public:
    explicit FolderBackEnd(const QString& folder) : TestDocumentImpl(nullptr), m_folder(folder) {}
    QString FindGraphicFile(const QString& name) const override
    {
        ++lookups;
        const QString path = QDir(m_folder).filePath(name);
        return QFileInfo(path).isFile() ? path : QString();
    }
    mutable int lookups = 0;

private:
    QString m_folder;
};

void WriteBmp(const QString& path, int width, uint8_t shade)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(testsupport::BmpFile(width, 2, shade));
}

void SetModified(const QString& path, time_t seconds)
{
    const utimbuf times{seconds, seconds};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

LONG WidthOf(const GraphicValue& value)
{
    LONG width = 0;
    EXPECT_TRUE(value.Bitmap());
    if (value.Bitmap())
        value.Bitmap()->GetWidth(&width);
    return width;
}
} // namespace

class GraphicFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        jvxImage::RegisterEngineClasses();
        ASSERT_TRUE(m_dir.isValid());
    }
    QString File(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

TEST_F(GraphicFilesTest, ExtensionsAreTriedInOrderWithoutRegardToCase)
{
    FolderBackEnd backEnd(m_dir.path());
    WriteBmp(File("logo.jpeg"), 3, 10);
    WriteBmp(File("logo.PNG"), 4, 20);
    WriteBmp(File("crest.tif"), 5, 30);
    struct Case
    {
        const char* name;
        const char* found;
    };
    const Case cases[] = {
        {"logo", "logo.jpeg"},    // JPEG comes before PNG; its file is in lower case
        {"logo.PNG", "logo.PNG"}, // the name itself first
        {"crest", "crest.tif"},   {"missing", ""}, {"", ""},
    };
    for (const Case& c : cases)
    {
        const QString found = backEnd.FindGraphicFileWithExtensions(QString::fromLatin1(c.name));
        EXPECT_EQ(QFileInfo(found).fileName(), QString::fromLatin1(c.found)) << c.name;
    }
}

TEST_F(GraphicFilesTest, AFileIsCachedUntilItsLastWriteTimeChanges)
{
    FolderBackEnd backEnd(m_dir.path());
    const QString path = File("badge.bmp");
    WriteBmp(path, 3, 10);
    SetModified(path, 1000000000);

    const GraphicValue first = backEnd.GetGraphic(QStringLiteral("badge.bmp"), 1);
    ASSERT_EQ(first.GetKind(), GraphicValue::kBitmap);
    EXPECT_EQ(WidthOf(first), 3);
    EXPECT_FALSE(IsZeroKey(first.StoredKey()));

    // Same time: the cached value, even though the bytes changed.
    WriteBmp(path, 6, 40);
    SetModified(path, 1000000000);
    const GraphicValue cached = backEnd.GetGraphic(QStringLiteral("badge.bmp"), 1);
    EXPECT_EQ(cached.Bitmap().Get(), first.Bitmap().Get());

    // The screen quality has a cache of its own.
    EXPECT_EQ(WidthOf(backEnd.GetGraphic(QStringLiteral("badge.bmp"), 0)), 6);

    // A new time reloads the file; the key names the path, so it stays.
    SetModified(path, 1000000500);
    const GraphicValue reloaded = backEnd.GetGraphic(QStringLiteral("badge.bmp"), 1);
    EXPECT_EQ(WidthOf(reloaded), 6);
    EXPECT_EQ(reloaded.StoredKey(), first.StoredKey());
}

TEST_F(GraphicFilesTest, NamesThatFindNoPictureGiveAnEmptyValue)
{
    FolderBackEnd backEnd(m_dir.path());
    QFile text(File("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    EXPECT_TRUE(backEnd.GetGraphic(QStringLiteral("notes.png"), 1).IsEmpty());
    EXPECT_TRUE(backEnd.GetGraphic(QStringLiteral("absent"), 0).IsEmpty());
}
