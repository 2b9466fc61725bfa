// The numbered run of files found by a file-name mask.
#include "plenwick/images/import/MaskedAdd.h"

#include "plenwick/images/import/ImportSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
// Creates real files in a temporary folder, runs the mask search over them and compares the names
// and numbers found. Names turns the result into short texts such as "IMG_0005.JPG=5", so one
// comparison covers order, name and number. The second test needs no files, as it only builds the
// sample name for a mask.
QStringList Names(const std::vector<MaskedFile>& files, bool withNumbers)
{
    QStringList out;
    for (const MaskedFile& f : files)
        out << QFileInfo(f.path).fileName() + (withNumbers ? QStringLiteral("=%1").arg(f.number) : QString());
    return out;
}
} // namespace

TEST(MaskedAddTest, TheMaskFindsTheRunWithinItsRange)
{
    QTemporaryDir dir;
    // IMG_0005.JPG shows that the extension's case does not matter. The .png, the name with a
    // leading dot, scan.jpg and the folder made below must stay out.
    for (const char* name : {"IMG_0004.jpg", "IMG_0005.JPG", "IMG_0006.jpg", "IMG_0007.jpg", "IMG_0008.jpg",
                             "IMG_0009.jpg", "img_0006.png", ".IMG_0005.jpg", "scan.jpg"})
        QFile(dir.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    QDir().mkdir(dir.filePath(QStringLiteral("IMG_0006x.jpg")));
    ImportFromDiskSettings s;
    s.path = dir.path() + u'/';
    s.filenamePre = QStringLiteral("IMG_");
    s.filenameWidth = 4;
    s.filenameExt = QStringLiteral("jpg");
    s.fromNumber = 5;
    s.toNumber = 7;
    EXPECT_EQ(Names(FindMaskedFiles(s), true),
              QStringList({"IMG_0005.JPG=5", "IMG_0006.jpg=6", "IMG_0007.jpg=7"}));
    // From 5 upwards there are the files 5 to 9, hence five.
    s.toNumber = 0; // no upper limit
    EXPECT_EQ(FindMaskedFiles(s).size(), 5u);
    // With every number 0, a start of 5 shuts out all files, while a start of 0 lets in all six
    // .jpg files, 4 to 9.
    s.filenameWidth = 0; // no numbers: every name counts as 0
    EXPECT_TRUE(FindMaskedFiles(s).empty());
    s.fromNumber = 0;
    EXPECT_EQ(Names(FindMaskedFiles(s), true).first(), QStringLiteral("IMG_0004.jpg=0"));
    EXPECT_EQ(FindMaskedFiles(s).size(), 6u);
}

TEST(MaskedAddTest, TheExampleName)
{
    // The sample number is 3, padded to the width: "0003" for 4, "03" for 2. Width 0 shows a
    // placeholder instead.
    EXPECT_EQ(MaskedExample(QStringLiteral("IMG_"), 4, QString(), QStringLiteral("jpg")),
              QStringLiteral("IMG_0003.jpg"));
    EXPECT_EQ(MaskedExample(QStringLiteral("IMG_"), 0, QString(), QStringLiteral("jpg")),
              QStringLiteral("IMG_<xxx>.jpg"));
    EXPECT_EQ(MaskedExample(QStringLiteral("a"), 2, QStringLiteral("_b"), QStringLiteral("tif")),
              QStringLiteral("a03_b.tif"));
}
