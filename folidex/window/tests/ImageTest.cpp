/*
 * Tests how pictures are fitted, cropped, loaded and replaced, and how the image name stored for a
 * student leads to picture bytes. The plain tests work on one Image each. The fixture tests open
 * an export, overwrite the image records of some students and check what comes out of the loader,
 * the student copy and the phone database. Their shared state is the key list: case i is written
 * to keys[i + 1], while keys[0] keeps its own picture to show that normal loading still works.
 * Calls that could block on a FIFO run under a time limit.
 */
#include "folidex/data/Image.h"
#include "folidex/data/DbInterface.h"
#include "folidex/data/SqliteDb.h"
#include "folidex/mobile/MobileDbFactory.h"
#include "folidex/window/SubjectTransfer.h"
#include "folidex/window/tests/WindowTestSupport.h"
#include "platform/engine/Engine.h"
#include "platform/engine/IBitmap.h"
#include "platform/win/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using fxwtest::Scratch;

namespace
{
// A JPEG file of width × height whose left half is dark and right half light.
void WriteHalvesJpeg(const std::string& path, int width, int height)
{
    ComPtr<jvxImage::IBitmap> bitmap = jvxImage::CreateBitmap();
    // The 54 bytes are a 14-byte file header and a 40-byte info header. Rows are rounded up to a
    // multiple of four bytes: width 3 needs 9 and takes 12, width 3000 takes exactly 9000. The
    // zero fill also supplies the header fields that are not set below.
    std::string bmp(54 + size_t(height) * size_t((width * 3 + 3) & ~3), '\0');
    // A bottom-up 24-bit BMP, loaded by the engine and saved as JPEG.
    auto put32 = [&](size_t at, uint32_t v)
    {
        // BMP header fields are little-endian, so the lowest byte goes first whatever the byte
        // order of the host.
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
    // This field and the next are two bytes wide; one store each is enough because the upper byte
    // is already zero.
    bmp[26] = 1;
    bmp[28] = 24;
    const size_t stride = size_t((width * 3 + 3) & ~3);
    // All rows are equal and the three channels of a pixel share one value, so neither the
    // bottom-up row order nor the blue-green-red byte order can affect the result.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                bmp[54 + size_t(y) * stride + size_t(x) * 3 + size_t(c)] = char(x < width / 2 ? 30 : 220);
    fxwtest::WriteFile(path + ".bmp", bmp);
    // A failed ASSERT here leaves only this helper, not the calling test, so the caller has to
    // check the JPEG itself, as the crop test does by asserting its load.
    ASSERT_EQ(bitmap->LoadFile(FromNativePath(path + ".bmp").c_str(), 24), S_OK);
    ASSERT_EQ(bitmap->SaveFile(FromNativePath(path).c_str(), 95, 24, 1), S_OK);
}
} // namespace

TEST(FolidexImage, APictureIsFittedAndCentredInTheBox)
{
    // The width is the tighter limit: 400 shrinks to 100, a factor of 0.25, which makes the height
    // 50. The 50 rows left over are split evenly, so y is 10 + 25 = 35.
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
    // A ratio of 0 is refused. The sizes checked below also depend on the picture still being 3000
    // × 2000 after this call.
    EXPECT_FALSE(image.cropToAspect(0));
    // At ratio 0.8 the full height of 2000 allows a width of 1600, and the 1400 columns removed
    // are split into 700 on each side.
    ASSERT_TRUE(image.cropToAspect(0.8));
    LONG width = 0, height = 0;
    image.getBitmap()->GetWidth(&width);
    image.getBitmap()->GetHeight(&height);
    EXPECT_EQ(width, 1600);
    EXPECT_EQ(height, 2000);
    // Taken from x = 700: the dark half ends at 1500 - 700 = 800.
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(image.scaledRgb(1600, 2000, rgb));
    // The samples lie 20 pixels to either side of the edge at 800, in row 1000 of a tightly packed
    // RGB buffer. The limits 80 and 170 leave room around the drawn values 30 and 220 for JPEG
    // loss.
    EXPECT_LT(rgb[(1000 * 1600 + 780) * 3], 80);
    EXPECT_GT(rgb[(1000 * 1600 + 820) * 3], 170);
    // A failed load keeps the picture.
    EXPECT_FALSE(image.loadFile(scratch / "missing.jpg"));
    EXPECT_FALSE(image.empty());
    EXPECT_EQ(image.path(), scratch / "wide.jpg");
}

namespace
{
/// The export of 60 students in three classes with the keys of its students.
class ExportPictures : public fxwtest::OpenedExport
{
protected:
    void SetUp() override
    {
        OpenedExport::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it must be
        // tested here before db is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(db->querySubjects(""));
        for (const auto& [key, subject] : *db->subjects())
            keys.push_back(key);
    }

    // Copied once in SetUp, so the list stays the same when a test later adds students and queries
    // again.
    std::vector<std::string> keys;
};
} // namespace

TEST_F(ExportPictures, ASubjectsPictureIsLoadedOnlyFromInsideTheImagesFolder)
{
    // Five cases use keys[1] to keys[5], and keys[0] is loaded unchanged first.
    ASSERT_GE(keys.size(), 6u);
    SubjectImageLoader loader(db.get());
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
        sqlite->updateImage(keys[i + 1], cases[i].record);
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
    // The refused read must leave the record with kind 1.
    EXPECT_EQ(outside.kind, 1);
}

namespace
{
/// Runs `work` and says whether it ended within `limit`; a FIFO's writer end is opened when it
/// did not, so that a reader blocked on it comes back.
bool EndsWithin(std::chrono::seconds limit, const std::function<void()>& work, const std::string& fifo)
{
    // The work gets a thread of its own, and both paths wait for it to end before returning, so
    // callers may capture their locals by reference. On the timely path get() also rethrows an
    // exception thrown by the work.
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(limit) == std::future_status::ready)
    {
        done.get();
        return true;
    }
    // Without O_NONBLOCK this open would itself block when nobody has the FIFO open for reading;
    // with it, the call fails and writer is negative.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    done.wait();
    if (writer >= 0)
        ::close(writer);
    return false;
}

// Stands in for the callback that create() takes: it ignores its arguments and returns true.
struct NoProgress : MobileDbFactory::Callback
{
    bool progress(const std::string&, unsigned) override { return true; }
};
} // namespace

TEST_F(ExportPictures, ACraftedExportGetsNothingFromOutsideItsImagesFolderAndNeverBlocks)
{
    SubjectImageLoader loader(db.get());

    // Outside the export: a secret text and a picture, which nothing may read.
    const std::string secret = "root:x:0:0:outside the images folder";
    fxwtest::WriteFile(scratch / "passwd", secret);
    const std::string picture = fxwtest::Run("cat '" + images + "/S101.jpg'");
    ASSERT_FALSE(picture.empty());
    // The secret follows the JPEG data, so bytes copied from this file can be found later by
    // searching the phone database for that text.
    fxwtest::WriteFile(scratch / "outside.jpg", picture + secret);
    const std::string inside = images + "/";
    const std::string fifo = inside + "fifo.jpg";
    ASSERT_EQ(::symlink((scratch / "passwd").c_str(), (inside + "passwd.jpg").c_str()), 0);
    ASSERT_EQ(::symlink((scratch / "outside.jpg").c_str(), (inside + "picture.jpg").c_str()), 0);
    // A relative link target is resolved from the folder holding the link, so this climbs three
    // levels from the images folder.
    ASSERT_EQ(::symlink("../../../outside.jpg", (inside + "chain.jpg").c_str()), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Creating a device node usually needs extra rights, so failure is accepted and only drops
    // that case.
    const bool device = ::mknod((inside + "device.jpg").c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    ASSERT_EQ(::mkdir((inside + "folder.jpg").c_str(), 0700), 0);
    {
        const int fd = ::open((inside + "sparse.jpg").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // Sets a length of 6 GiB without writing data. The cast comes before the shift because 6
        // << 30 does not fit in a 32-bit int.
        ASSERT_EQ(::ftruncate(fd, off_t(6) << 30), 0);
        ::close(fd);
    }
    // Names that only C strings or Windows would read as other files that are there.
    fxwtest::WriteFile(inside + "nul", picture);
    // On Linux a backslash is an ordinary character, so this is one file directly in the images
    // folder, yet its name must be reported as missing.
    fxwtest::WriteFile(inside + "..\\..\\..\\outside.jpg", picture);

    const std::string cannot = "Cannot load image file '", missing = "Missing image file '";
    struct Case
    {
        std::string name, error;
    };
    // Entries that exist in the folder but are not acceptable pictures expect the "Cannot load"
    // text; names that are themselves refused expect "Missing", even where a file is there. The
    // explicit length 8 keeps the zero byte and the suffix in the string, while the expected
    // message ends at "nul".
    std::vector<Case> cases = {
        {"passwd.jpg", cannot + inside + "passwd.jpg'"},
        {"picture.jpg", cannot + inside + "picture.jpg'"},
        {"chain.jpg", cannot + inside + "chain.jpg'"},
        {"../../../outside.jpg", missing + inside + "../../../outside.jpg'"},
        {"fifo.jpg", cannot + inside + "fifo.jpg'"},
        {"folder.jpg", cannot + inside + "folder.jpg'"},
        {"sparse.jpg", cannot + inside + "sparse.jpg'"},
        {std::string("nul\0.jpg", 8), missing + inside + "nul'"},
        {"..\\..\\..\\outside.jpg", missing + inside + "..\\..\\..\\outside.jpg'"},
    };
    if (device)
        cases.push_back({"device.jpg", cannot + inside + "device.jpg'"});
    else
        std::printf("no device node made here (not allowed): that case is left out\n");
    ASSERT_LT(cases.size() + 1, keys.size());

    // Taken after the crafted entries are made, so any later difference comes from the copying in
    // the loop.
    const auto filesBefore = fxwtest::Run("ls -A '" + images + "' | sort");
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        const std::string& key = keys[i + 1];
        SCOPED_TRACE(c.name);
        sqlite->updateImage(key, Db::SubjectImage(c.name));
        // The pane.
        ImagePtr shown;
        std::string error;
        EXPECT_TRUE(EndsWithin(
            std::chrono::seconds(1), [&] { shown = loader.loadImage(key, error, 120, 160); }, fifo));
        EXPECT_FALSE(shown);
        EXPECT_EQ(error, c.error);
        // The picture read for the phone.
        Db::SubjectImage record(c.name);
        // Starts as true so that the check below fails if the call never sets it.
        bool read = true;
        EXPECT_TRUE(EndsWithin(
            std::chrono::seconds(1), [&] { read = loader.loadImageFileData(record, error); }, fifo));
        EXPECT_FALSE(read);
        EXPECT_EQ(record.kind, 1);
        EXPECT_EQ(error, c.error);
        // The student copied by drag and drop: without a picture, no file added.
        const size_t students = db->subjects()->size();
        EXPECT_TRUE(EndsWithin(
            std::chrono::seconds(1), [&] { CopySubject(*db, key, ""); }, fifo));
        // The list has to be queried again before the added student is counted.
        db->querySubjects("");
        EXPECT_EQ(db->subjects()->size(), students + 1);
        EXPECT_EQ(fxwtest::Run("ls -A '" + images + "' | sort"), filesBefore);
    }

    // The phone copy: every crafted picture is asked about and skipped, none of their bytes
    // gets in, and it does not wait on the FIFO.
    const std::string copy = scratch / "phone.db";
    std::vector<std::string> asked;
    MobileDbFactory factory(
        *db,
        [&loader](Db::SubjectImage& image, std::string& error)
        { return loader.loadImageFileData(image, error); },
        [&](const std::string&, const std::string& error)
        {
            asked.push_back(error);
            return true;
        });
    NoProgress progress;
    bool made = false;
    EXPECT_TRUE(EndsWithin(
        std::chrono::seconds(10), [&] { made = factory.create(copy, "", progress); }, fifo));
    EXPECT_TRUE(made);
    std::vector<std::string> expected;
    for (const Case& c : cases)
        expected.push_back(c.error);
    // Sorting makes the comparison independent of the order in which students are copied, while
    // still counting duplicates. One error per case also shows that the students added by
    // CopySubject did not inherit the crafted names.
    std::sort(expected.begin(), expected.end());
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, expected);
    const std::string bytes = fxwtest::Run("cat '" + copy + "'");
    EXPECT_EQ(bytes.find(secret), std::string::npos);
    // quote() prints a null as the word NULL, whereas the shell tool would otherwise print an
    // empty line. A student with no row in Images gives no output and fails too.
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(fxwtest::Run("sqlite3 '" + copy + "' \"select quote(_image_) from Images where _key_='" +
                               keys[i + 1] + "'\""),
                  "NULL\n")
            << cases[i].name;
    // The untouched student must have a picture in the copy; otherwise the null checks above would
    // also pass if no pictures were copied at all.
    EXPECT_EQ(fxwtest::Run("sqlite3 '" + copy + "' \"select _image_ is not null from Images where _key_='" +
                           keys[0] + "'\""),
              "1\n");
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

    // The header still announces 3 × 2 pixels, which need 24 bytes of rows, but only 10 remain
    // after the 40 header bytes.
    std::vector<uint8_t> cut(dib.begin(), dib.begin() + 50); // rows the block does not hold
    EXPECT_FALSE(picture.createFromDib(cut));
    ASSERT_TRUE(picture.size(width, height));
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(3, 2)) << "the picture stays";
}
