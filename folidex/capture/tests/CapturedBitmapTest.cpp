/*
 * Checks how a captured bitmap becomes a temporary JPEG file and how devices of several kinds are
 * listed one after another. The saving tests build a picture of red, green and blue bands, save
 * it, and read the file back through the engine, so that size and colours show which part a crop
 * kept. Each works in its own temporary folder, where leftover files can be counted. The listing
 * test uses devices that exist only here and count how often they are asked.
 */
#include "folidex/capture/CapturedBitmap.h"
#include "folidex/capture/ImageDevice.h"
#include "folidex/capture/tests/CaptureTestSupport.h"

#include "platform/engine/IBitmap.h"

#include <gtest/gtest.h>

using namespace capturetest;

namespace
{
// A width × height picture whose rows are red in the top quarter, green in the middle half and
// blue in the bottom quarter.
PackedDib Bands(int width, int height)
{
    // Starts as all zeroes, so setting one channel below gives a pure colour.
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            // For 3000 rows: 0 to 749 are red, 750 to 2249 green, 2250 to 2999 blue. The band's
            // number is also the index of its channel in R, G, B.
            const int band = y < height / 4 ? 0 : y < height * 3 / 4 ? 1 : 2;
            p[band] = 255;
        }
    return MakeDibFromRgb(width, height, rgb.data());
}

// The colour of a pixel of the picture: 0 red, 1 green, 2 blue, -1 other.
int Band(jvxImage::IBitmap* bitmap, int x, int y)
{
    jvxImage::BitmapData data;
    if (bitmap->GetData(&data) != S_OK || data.depth != 24)
        return -1;
    const BYTE* p = data.pixels + size_t(y) * data.stride + size_t(x) * 3; // B, G, R
    // JPEG does not keep colours exactly, so a channel counts as full above 200 and as empty below
    // 60; anything between is no band.
    if (p[2] > 200 && p[1] < 60 && p[0] < 60)
        return 0;
    if (p[1] > 200 && p[2] < 60 && p[0] < 60)
        return 1;
    if (p[0] > 200 && p[1] < 60 && p[2] < 60)
        return 2;
    return -1;
}
} // namespace

TEST(SaveCapturedBitmap, CropsToTheRequestsAspectAroundTheCentreAndSavesAJpegTemporaryFile)
{
    RegisterEngine();
    struct Case
    {
        int width, height;
        double ratio;
        long wantWidth, wantHeight;
    };
    // A ratio is width over height. 3000 × 3000 at 1.5 loses height, 3000 / 1.5 = 2000; 400 × 400
    // at 0.75 loses width, 400 × 0.75 = 300; a ratio of 0 leaves the picture whole.
    for (const Case& c :
         {Case{3000, 3000, 1.5, 3000, 2000}, Case{400, 300, 0, 400, 300}, Case{400, 400, 0.75, 300, 400}})
    {
        TempFolder folder;
        AcquireRequest request{folder.path(), c.ratio, {}};
        TempImageFilePtr file = SaveCapturedBitmap(Bands(c.width, c.height), request,
                                                   SuggestedName{folder.path(), "CAMERA", "BMP"});
        ASSERT_TRUE(file);
        const std::string name = std::filesystem::path(file->path()).filename().string();
        // "~", seven more characters and ".jpg" make 12, so the extension starts at index 8.
        EXPECT_EQ(name.size(), 12u) << name;
        EXPECT_EQ(name.front(), '~');
        EXPECT_EQ(name.substr(8), ".jpg");
        EXPECT_EQ(std::filesystem::path(file->path()).parent_path(), folder.path());
        // The suggested "BMP" gives way to "jpg", the format really written.
        EXPECT_EQ(std::filesystem::path(file->targetPath()).filename(), "CAMERA.jpg");
        ComPtr<jvxImage::IBitmap> saved = ReadPicture(file->path());
        ASSERT_TRUE(saved);
        EXPECT_EQ(PictureSize(saved.Get()), std::make_pair(c.wantWidth, c.wantHeight))
            << c.width << " " << c.ratio;
        if (c.ratio == 1.5)
        {
            // The centred 2000 rows: 250 red ones, 1500 green, 250 blue.
            EXPECT_EQ(Band(saved.Get(), 1500, 100), 0);
            EXPECT_EQ(Band(saved.Get(), 1500, 300), 1);
            EXPECT_EQ(Band(saved.Get(), 1500, 1700), 1);
            EXPECT_EQ(Band(saved.Get(), 1500, 1900), 2);
        }
    }
}

TEST(SaveCapturedBitmap, ABitmapThatIsNoPictureIsRefusedAndLeavesNoFile)
{
    RegisterEngine();
    TempFolder folder;
    AcquireRequest request{folder.path(), 1.5, {}};
    PackedDib broken = Bands(64, 64);
    // A 64 × 64 picture of 24 bits needs 64 × 64 × 3 = 12288 bytes of rows alone, far more than
    // the 100 kept.
    broken.resize(100); // the rows are missing
    try
    {
        SaveCapturedBitmap(std::move(broken), request, SuggestedName{folder.path(), "TWAIN", "BMP"});
        FAIL() << "no error";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Sorry, there was a problem saving the image.");
    }
    EXPECT_TRUE(folder.files().empty());
}

TEST(SaveCapturedBitmap, AnUnsavedPictureIsDeletedWithItsFile)
{
    RegisterEngine();
    TempFolder folder;
    {
        // The inner block ends the life of `file`, and with it that of the temporary file: present
        // inside the block, gone after it.
        TempImageFilePtr file = SaveCapturedBitmap(Bands(32, 32), AcquireRequest{folder.path(), 0, {}},
                                                   SuggestedName{folder.path(), "TWAIN", "BMP"});
        EXPECT_EQ(folder.files().size(), 1u);
    }
    EXPECT_TRUE(folder.files().empty());
}

namespace
{
class ListedDevice : public ImageDevice
{
public:
    explicit ListedDevice(std::string name) : m_name(std::move(name)) {}
    std::string name() const override { return m_name; }
    // Does nothing, as the listing test asks devices only for their names.
    void acquire(AcquireResult&, wxWindow*, const AcquireRequest&) override {}
    std::string kind() const override { return "test"; }

private:
    std::string m_name;
};

// A kind of device with a fixed list of names. `asked` counts every call of `next`, also those
// answered with null, and `m_next` stops at the end, so later calls keep giving null.
class ListedKind : public ImageDeviceEnum
{
public:
    explicit ListedKind(std::vector<std::string> names) : m_names(std::move(names)) {}
    ImageDevicePtr next() override
    {
        ++asked;
        return m_next < m_names.size() ? std::make_shared<ListedDevice>(m_names[m_next++]) : nullptr;
    }
    int asked = 0;

private:
    std::vector<std::string> m_names;
    size_t m_next = 0;
};
} // namespace

TEST(ImageDeviceEnumeratorImpl, ListsEveryKindInTurnAndSkipsKindsWithoutDevices)
{
    auto scanners = std::make_shared<ListedKind>(std::vector<std::string>{"scanner 1", "scanner 2"});
    auto video = std::make_shared<ListedKind>(std::vector<std::string>{});
    auto cameras = std::make_shared<ListedKind>(std::vector<std::string>{"camera"});
    // The kind without devices stands in the middle: its null must lead on to the cameras and not
    // end the whole list.
    ImageDeviceEnumeratorImpl all({scanners, video, cameras});
    std::vector<std::string> names;
    while (ImageDevicePtr device = all.next())
        names.push_back(device->name());
    EXPECT_EQ(names, (std::vector<std::string>{"scanner 1", "scanner 2", "camera"}));
    EXPECT_EQ(all.next(), nullptr);
    // Each kind was asked until it had no more, and never again.
    EXPECT_EQ(scanners->asked, 3);
    // Each count is the kind's devices plus the one null that ended it: 2 + 1, 0 + 1 and 1 + 1.
    // The extra `all.next()` above adds to none of them.
    EXPECT_EQ(video->asked, 1);
    EXPECT_EQ(cameras->asked, 2);
}
