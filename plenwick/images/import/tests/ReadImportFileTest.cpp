// Reading an import file: the identification's order of precedence and the bad files.
#include "plenwick/images/import/ReadImportFile.h"

#include "platform/engine/reader/ImageFileReader.h"

#include "plenwick/images/import/tests/ImportFixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
// Writes small picture files, reads them with ReadImportFile and checks the picture, the
// identification texts and the failure codes that come back. Put stores the bytes in the test's
// own folder and returns the path for the read. The identification may come from a barcode in the
// picture, from Exif texts or from the file name, and the switches decide which of these are used.
// The engine classes are registered before each test because reading a picture needs them.
class ReadImportFileTest : public ::testing::Test
{
protected:
    void SetUp() override { jvxImage::RegisterEngineClasses(); }
    QString Put(const char* name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        importfixture::Write(path, bytes);
        return path;
    }
    QTemporaryDir dir;
};
} // namespace

TEST_F(ReadImportFileTest, ExifTextsNameTheImageAndTheAuxiliaryEntryWins)
{
    importfixture::ExifTexts texts;
    // The comment is split at commas and semicolons: the first part becomes the barcode and the
    // others, trimmed, the extra texts.
    texts.userComment = "12345, 678;9";
    const QString comment = Put("a.jpg", importfixture::WithExif(importfixture::JpegOf(64, 48, true), texts));
    // The user comment stays set, so this file carries both texts. 1234 from the auxiliary entry
    // replaces 12345 as the barcode, its bracketed part is dropped, and 77 and 88 follow the
    // comment's own 678 and 9.
    texts.imageDescription = "Auxiliary=1234(class 5),77,88;";
    const QString both = Put("b.jpg", importfixture::WithExif(importfixture::JpegOf(64, 48, true), texts));

    IdentificationSwitches on;
    QString barcode;
    QStringList extra;
    ImportFileResult r = ReadImportFile(comment, &barcode, &extra, on);
    ASSERT_TRUE(r.bitmap);
    EXPECT_EQ(barcode, QStringLiteral("12345"));
    EXPECT_EQ(extra, QStringList({"678", "9"}));

    // Emptied so that the list compared below holds the second file's texts alone.
    extra.clear();
    r = ReadImportFile(both, &barcode, &extra, on);
    EXPECT_EQ(barcode, QStringLiteral("1234"));
    EXPECT_EQ(extra, QStringList({"678", "9", "77", "88"}));

    IdentificationSwitches off;
    off.useExif = false;
    // The list of extra texts is optional, so a null pointer is passed here.
    r = ReadImportFile(both, &barcode, nullptr, off);
    ASSERT_TRUE(r.bitmap);
    EXPECT_TRUE(barcode.isEmpty());
}

TEST_F(ReadImportFileTest, ABarcodeInThePictureComesBeforeExifAndName)
{
    // This file has two identifications, the code in the picture and the number in brackets in its
    // name, so the result shows which source won.
    const QString code = Put("IMG_0001(4711).png", importfixture::BarcodePng("/%S2002"));
    IdentificationSwitches s;
    s.useBarcode = true;
    s.matchTarnoby = true;
    QString barcode;
    ASSERT_TRUE(ReadImportFile(code, &barcode, nullptr, s).bitmap);
    EXPECT_EQ(barcode, QStringLiteral("/%S2002"));
    s.useBarcode = false;
    ReadImportFile(code, &barcode, nullptr, s);
    EXPECT_EQ(barcode, QStringLiteral("4711"));
    // A name without brackets gives no text, and the 4711 left from the read before must be
    // cleared as well.
    const QString plain = Put("IMG_0001.png", importfixture::PngOf(32, 32, true));
    ReadImportFile(plain, &barcode, nullptr, s);
    EXPECT_TRUE(barcode.isEmpty());
}

TEST_F(ReadImportFileTest, BadFilesGiveNoPictureAndAReason)
{
    const QByteArray jpeg = importfixture::JpegOf(200, 150, true);
    // A PNG begins with an 8-byte signature, then the IHDR chunk's length and type, 4 bytes each.
    // The width is therefore at bytes 16 to 19 and the height at 20 to 23, high byte first:
    // 0x0000C350 is 50,000. That makes 2,500 megapixels, far above the 150 named in the failure
    // text, though the file itself stays tiny.
    QByteArray huge = importfixture::PngOf(8, 8, true);
    // Announce 50,000 × 50,000 pixels in the IHDR of a small file.
    huge[16] = 0;
    huge[17] = 0;
    huge[18] = char(0xC3);
    huge[19] = 0x50;
    huge[20] = 0;
    huge[21] = 0;
    huge[22] = char(0xC3);
    huge[23] = 0x50;
    struct Case
    {
        const char* name;
        QByteArray bytes;
        HRESULT result;
    };
    // The first three fail as no picture at all: plain text, a JPEG cut to a third of its length,
    // and no bytes. Only the last has its own code, so that the user can be told about the size.
    const Case cases[] = {
        {"text.jpg", "this is not a picture", jvxImage::E_NOT_A_PICTURE},
        {"truncated.jpg", jpeg.left(jpeg.size() / 3), jvxImage::E_NOT_A_PICTURE},
        {"empty.jpg", QByteArray(), jvxImage::E_NOT_A_PICTURE},
        {"huge.png", huge, jvxImage::E_PICTURE_TOO_LARGE},
    };
    for (const Case& c : cases)
    {
        QString barcode = QStringLiteral("stale");
        const ImportFileResult r =
            ReadImportFile(Put(c.name, c.bytes), &barcode, nullptr, IdentificationSwitches());
        EXPECT_FALSE(r.bitmap) << c.name;
        EXPECT_EQ(r.result, c.result) << c.name;
        EXPECT_FALSE(ImportFailureText(r.result).isEmpty());
    }
    EXPECT_TRUE(ImportFailureText(jvxImage::E_PICTURE_TOO_LARGE).contains(QStringLiteral("150 megapixels")));
}

TEST_F(ReadImportFileTest, ProgressComesPerBlockOfLargeFilesOnly)
{
    std::vector<int> small, large;
    // A file this small makes no progress call at all, so a caller must not count on one to learn
    // that reading is over.
    ReadImportFile(Put("small.png", importfixture::PngOf(8, 8, true)), nullptr, nullptr,
                   IdentificationSwitches(), [&](int p) { small.push_back(p); });
    EXPECT_TRUE(small.empty());
    QByteArray big = importfixture::PngOf(8, 8, true);
    big.append(QByteArray(70000, '\0')); // trailing bytes after the picture: three blocks
    ReadImportFile(Put("big.png", big), nullptr, nullptr, IdentificationSwitches(),
                   [&](int p) { large.push_back(p); });
    ASSERT_EQ(large.size(), 3u);
    // The last call reports 100 although the picture ends long before the trailing bytes: progress
    // follows the file's bytes.
    EXPECT_EQ(large.back(), 100);
}

TEST_F(ReadImportFileTest, TheLargestPageOfAMultiPageFileIsLoaded)
{
    const QString path = dir.filePath(QStringLiteral("pages.tif"));
    // The pages hold 1,200, 10,800 and 2,400 pixels. The largest stands in the middle, so taking
    // simply the first or the last page would fail.
    importfixture::TiffOf(path, {{40, 30}, {120, 90}, {60, 40}});
    const ImportFileResult r = ReadImportFile(path, nullptr, nullptr, IdentificationSwitches());
    ASSERT_TRUE(r.bitmap);
    EXPECT_EQ(testsupport::SizeOf(r.bitmap), std::make_pair(LONG(120), LONG(90)));
    jvxImage::BitmapData data;
    // The size alone could come from the page's header; the pixel values show that the contents
    // are also those of the second page.
    r.bitmap->GetData(&data);
    EXPECT_EQ(data.pixels[2], 200 - 50); // red of the second page, not of the first
    EXPECT_EQ(data.pixels[0], 60 + 60);
    const QString one = dir.filePath(QStringLiteral("one.tif"));
    importfixture::TiffOf(one, {{48, 32}});
    EXPECT_EQ(testsupport::SizeOf(ReadImportFile(one, nullptr, nullptr, IdentificationSwitches()).bitmap),
              std::make_pair(LONG(48), LONG(32)));
}
