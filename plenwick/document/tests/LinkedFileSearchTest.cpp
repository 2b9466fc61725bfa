// The case-insensitive search of linked picture files, with real files.
#include "plenwick/document/LinkedFileSearch.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{
// Checks the search on real files in a temporary folder that goes away with the fixture. Each test
// creates files through Make, with a chosen age where that matters, and compares the path found
// with the one Make returned. Full paths go straight to the case-insensitive search; the two
// extension searches get a stored name and the callback from Finder, which leads back to that same
// search.
class LinkedFileSearchTest : public ::testing::Test
{
protected:
    QString Make(const QString& name, int ageSeconds = 0)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        const QDateTime time = QDateTime::currentDateTime().addSecs(-ageSeconds);
        // The file is closed and opened again so that the written byte is flushed before the time
        // is set; a later flush could replace the time. ReadWrite keeps the content.
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
        return path;
    }
    QString In(const QString& name) const { return folder.filePath(name); }
    // Finds a name in the folder by its file name, as a back end's search does.
    LinkedFileFinder Finder() const
    {
        // Only the part after the last slash is used. The callback holds `this`, so it must not
        // outlive the fixture.
        return [this](const QString& name)
        { return FindExistingFileIgnoringCase(In(name.section(QLatin1Char('/'), -1))); };
    }

    QTemporaryDir folder;
};

TEST_F(LinkedFileSearchTest, NamesMatchWithoutRegardToCase)
{
    const QString upper = Make(QStringLiteral("Photo.JPG"));
    struct Case
    {
        QString asked;
        QString found;
    };
    for (const Case& c :
         {Case{In(QStringLiteral("Photo.JPG")), upper}, Case{In(QStringLiteral("photo.jpg")), upper},
          Case{In(QStringLiteral("PHOTO.jpg")), upper}, Case{In(QStringLiteral("photo.png")), QString()},
          Case{QString(), QString()}, Case{folder.path() + QLatin1Char('/'), QString()}})
        EXPECT_EQ(FindExistingFileIgnoringCase(c.asked), c.found) << c.asked.toStdString();
    // A Windows separator counts as one of this system.
    EXPECT_EQ(FindExistingFileIgnoringCase(folder.path() + QStringLiteral("\\photo.jpg")), upper);
}

TEST_F(LinkedFileSearchTest, AnotherExtensionIsFoundByTitleSkippingTheOwnOne)
{
    const QString png = Make(QStringLiteral("a.png"));
    const QString jpeg = Make(QStringLiteral("b.JPEG"));
    Make(QStringLiteral("c.jpg"));
    struct Case
    {
        const char* stored;
        QString found;
    };
    // For "c.JPG" the only file is "c.jpg", which is the stored extension in other case and so
    // does not count as another one.
    for (const Case& c : {Case{"a.jpg", png}, Case{"a.tif", png}, Case{"b.png", jpeg},
                          Case{"c.JPG", QString()}, Case{"d.jpg", QString()}})
        EXPECT_EQ(FindWithOtherPictureExtension(QString::fromLatin1(c.stored), Finder()), c.found)
            << c.stored;
}

TEST_F(LinkedFileSearchTest, ANewerFileUnderAnotherExtensionWins)
{
    Make(QStringLiteral("old.jpg"), 100);
    const QString newer = Make(QStringLiteral("old.PNG"), 10);
    EXPECT_EQ(FindNewerPictureExtension(QStringLiteral("old.jpg"), Finder()), newer);

    // The ages are the other way round here: the png is 90 seconds older, so nothing is found.
    Make(QStringLiteral("new.jpg"), 10);
    Make(QStringLiteral("new.png"), 100);
    EXPECT_EQ(FindNewerPictureExtension(QStringLiteral("new.jpg"), Finder()), QString());

    // No stored file: any candidate is newer than none.
    const QString only = Make(QStringLiteral("gone.jpeg"), 1000);
    EXPECT_EQ(FindNewerPictureExtension(QStringLiteral("gone.jpg"), Finder()), only);
}
} // namespace
