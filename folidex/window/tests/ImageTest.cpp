#include "folidex/data/Image.h"
#include "folidex/data/DbInterface.h"
#include "folidex/data/SqliteDb.h"
#include "folidex/window/tests/WindowTestSupport.h"
#include "platform/engine/Engine.h"
#include "platform/engine/IBitmap.h"
#include "platform/win/Files.h"

#include <gtest/gtest.h>

using fxwtest::Scratch;

namespace
{
// A JPEG file of width × height whose left half is dark and right half light.
void WriteHalvesJpeg(const std::string& path, int width, int height)
{
    ComPtr<jvxImage::IBitmap> bitmap = jvxImage::CreateBitmap();
    std::string bmp(54 + size_t(height) * size_t((width * 3 + 3) & ~3), '\0');
    // A bottom-up 24-bit BMP, loaded by the engine and saved as JPEG.
    auto put32 = [&](size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bmp[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, uint32_t(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    bmp[26] = 1;
    bmp[28] = 24;
    const size_t stride = size_t((width * 3 + 3) & ~3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                bmp[54 + size_t(y) * stride + size_t(x) * 3 + size_t(c)] = char(x < width / 2 ? 30 : 220);
    fxwtest::WriteFile(path + ".bmp", bmp);
    ASSERT_EQ(bitmap->LoadFile(FromNativePath(path + ".bmp").c_str(), 24), S_OK);
    ASSERT_EQ(bitmap->SaveFile(FromNativePath(path).c_str(), 95, 24, 1), S_OK);
}
} // namespace

TEST(FolidexImage, APictureIsFittedAndCentredInTheBox)
{
    const PictureRect area = FitPictureRect(400, 200, PictureRect{10, 10, 100, 100});
    EXPECT_EQ(area.x, 10);
    EXPECT_EQ(area.y, 35);
    EXPECT_EQ(area.width, 100);
    EXPECT_EQ(area.height, 50);
    Image empty;
    const PictureRect none = empty.drawArea(PictureRect{0, 0, 50, 50});
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
}

TEST(FolidexImage, CroppingKeepsTheLargestCentredPartOfTheRatio)
{
    Scratch scratch;
    WriteHalvesJpeg(scratch / "wide.jpg", 3000, 2000);
    Image image;
    ASSERT_TRUE(image.loadFile(scratch / "wide.jpg"));
    EXPECT_TRUE(image.holdsFile());
    EXPECT_FALSE(image.cropToAspect(0));
    ASSERT_TRUE(image.cropToAspect(0.8));
    LONG width = 0, height = 0;
    image.getBitmap()->GetWidth(&width);
    image.getBitmap()->GetHeight(&height);
    EXPECT_EQ(width, 1600);
    EXPECT_EQ(height, 2000);
    // Taken from x = 700: the dark half ends at 1500 - 700 = 800.
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(image.scaledRgb(1600, 2000, rgb));
    EXPECT_LT(rgb[(1000 * 1600 + 780) * 3], 80);
    EXPECT_GT(rgb[(1000 * 1600 + 820) * 3], 170);
    // A failed load keeps the picture.
    EXPECT_FALSE(image.loadFile(scratch / "missing.jpg"));
    EXPECT_FALSE(image.empty());
    EXPECT_EQ(image.path(), scratch / "wide.jpg");
}

TEST(FolidexImage, ASubjectsPictureIsLoadedOnlyFromInsideTheImagesFolder)
{
    Scratch scratch;
    const std::string folder = fxwtest::ExportClasses(scratch);
    if (folder.empty())
        GTEST_SKIP() << "the export's test program is not built in this tree";
    RegisterPictureEngine();
    auto db = std::make_shared<SqliteDb>();
    db->connect(folder + "/school.db");
    DbInterface access(*db, folder + "/images", folder + "/templates", folder + "/graphics");
    ASSERT_TRUE(access.querySubjects(""));
    std::vector<std::string> keys;
    for (const auto& [key, subject] : *access.subjects())
        keys.push_back(key);
    ASSERT_GE(keys.size(), 6u);
    SubjectImageLoader loader(&access);
    std::string error;
    ImagePtr picture = loader.loadImage(keys[0], error, 120, 160);
    ASSERT_TRUE(picture) << error;
    EXPECT_FALSE(picture->empty());
    EXPECT_TRUE(error.empty());

    fxwtest::WriteFile(folder + "/images/text.jpg", "not a picture");
    fxwtest::WriteFile(scratch / "secret.jpg", "outside");
    struct Case
    {
        Db::SubjectImage record;
        std::string error; // empty: an empty Image
    };
    const auto blob = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3});
    const Case cases[] = {
        {Db::SubjectImage(), ""},
        {Db::SubjectImage(std::string("gone.jpg")), "Missing image file '" + folder + "/images/gone.jpg'"},
        {Db::SubjectImage(std::string("text.jpg")),
         "Cannot load image file '" + folder + "/images/text.jpg'"},
        // A name that leaves the folder is never read, though the file is there.
        {Db::SubjectImage(std::string("../../../secret.jpg")),
         "Missing image file '" + folder + "/images/../../../secret.jpg'"},
        {Db::SubjectImage("stored.jpg", 3, blob), "Cannot load image 'stored.jpg' from database"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        db->updateImage(keys[i + 1], cases[i].record);
        picture = loader.loadImage(keys[i + 1], error);
        if (cases[i].error.empty())
        {
            ASSERT_TRUE(picture);
            EXPECT_TRUE(picture->empty());
            EXPECT_TRUE(error.empty());
        }
        else
        {
            EXPECT_FALSE(picture);
            EXPECT_EQ(error, cases[i].error);
        }
    }
    Db::SubjectImage outside(std::string("../../../secret.jpg"));
    EXPECT_FALSE(loader.loadImageFileData(outside, error));
    EXPECT_EQ(outside.kind, 1);
}

TEST(FolidexImage, ACapturedBitmapBecomesThePictureAndABrokenOneChangesNothing)
{
    RegisterPictureEngine();
    // A 24-bit bottom-up packed bitmap of 3 × 2 pixels, rows padded to 12 bytes.
    std::vector<uint8_t> dib(40 + 2 * 12, 0);
    const auto put = [&](size_t at, uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            dib[at + size_t(i)] = uint8_t(value >> (8 * i));
    };
    put(0, 40, 4);
    put(4, 3, 4);
    put(8, 2, 4);
    put(12, 1, 2);
    put(14, 24, 2);
    dib[40] = 200; // the bottom-left pixel blue
    Image picture;
    ASSERT_TRUE(picture.createFromDib(dib));
    int width = 0, height = 0;
    ASSERT_TRUE(picture.size(width, height));
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(3, 2));
    EXPECT_TRUE(picture.path().empty());
    EXPECT_FALSE(picture.holdsFile());

    std::vector<uint8_t> cut(dib.begin(), dib.begin() + 50); // rows the block does not hold
    EXPECT_FALSE(picture.createFromDib(cut));
    ASSERT_TRUE(picture.size(width, height));
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(3, 2)) << "the picture stays";
}
