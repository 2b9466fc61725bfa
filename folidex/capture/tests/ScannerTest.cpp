// Scanners through SANE's own test backend, listed in a private configuration folder.
#include "folidex/capture/TwainDevice.h"
#include "folidex/capture/tests/CaptureTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace capturetest;

namespace
{
// SANE reads its configuration when it starts, so each test starts it over this folder.
class SaneConfig
{
public:
    // Writes dll.conf, which names "test" as the only backend, and `testConf` as that backend's
    // own settings, then points SANE at the folder. The streams are temporaries, closed at the end
    // of their statements, so both files are complete before a test opens SANE.
    explicit SaneConfig(const std::string& testConf)
    {
        std::ofstream(m_folder.path() + "/dll.conf") << "test\n";
        std::ofstream(m_folder.path() + "/test.conf") << testConf;
        ::setenv("SANE_CONFIG_DIR", m_folder.path().c_str(), 1);
    }
    // The variable is cleared before the member `m_folder` is destroyed, so it does not name a
    // folder that is gone.
    ~SaneConfig() { ::unsetenv("SANE_CONFIG_DIR"); }

private:
    TempFolder m_folder;
};

// One round of the enumerator, up to its null, each device as "device name|shown name".
std::vector<std::string> Listed(TwainDeviceEnumerator& scanners)
{
    std::vector<std::string> names;
    while (ImageDevicePtr device = scanners.next())
    {
        EXPECT_EQ(device->kind(), "SANE");
        names.push_back(std::static_pointer_cast<TwainDevice>(device)->deviceName() + "|" + device->name());
    }
    return names;
}
} // namespace

TEST(Scanners, TheTestBackendsDevicesAreListedAndListedAgainOnTheNextRound)
{
    SaneConfig config("number_of_devices 2\n");
    TwainDeviceEnumerator scanners("libsane.so.1");
    const std::vector<std::string> want{"test:0|Noname frontend-tester (test:0)",
                                        "test:1|Noname frontend-tester (test:1)"};
    EXPECT_EQ(Listed(scanners), want);
    // The same enumerator is asked again after its null: that null ends a round, not the
    // enumerator, and the next call starts over.
    EXPECT_EQ(Listed(scanners), want);
}

// A missing SANE library is a normal state, not an error: the list is empty and `Open` gives null
// instead of throwing.
TEST(Scanners, WithoutTheLibraryNoScannerIsListed)
{
    TwainDeviceEnumerator scanners("libsane-not-installed.so.1");
    EXPECT_EQ(scanners.next(), nullptr);
    EXPECT_EQ(TwainDSM::Open("libsane-not-installed.so.1"), nullptr);
}

TEST(Scanners, AScanInEachModeBecomesAJpegSuggestedAsTwainCroppedToTheAspect)
{
    // 80 × 100 mm at 100 dpi: 315 × 393 pixels.
    SaneConfig config("number_of_devices 1\nresolution 100\ntest-picture \"Color pattern\"\n");
    // Comes after `config`, as SANE reads its files at the start. Locals are destroyed in reverse
    // order, so `source` and `dsm` go while the configuration folder is still there.
    TwainDSMPtr dsm = TwainDSM::Open("libsane.so.1");
    ASSERT_TRUE(dsm);
    TwainDS source(dsm, "test:0");
    const std::vector<std::string> modes = source.modes();
    ASSERT_FALSE(modes.empty());
    EXPECT_NE(std::find(modes.begin(), modes.end(), "Color"), modes.end());
    // The value from the configuration above, so the private folder is the one SANE read.
    EXPECT_EQ(source.resolution(), 100);
    for (const std::string& mode : modes)
    {
        SCOPED_TRACE(mode);
        source.setMode(mode);
        EXPECT_EQ(source.mode(), mode);
        TempFolder folder;
        // Below any percentage, so a first report of 0 passes the comparison in the callback.
        int lastPercent = -1;
        // The callback's result decides whether the scan goes on: true here continues it. Reports
        // may repeat a percentage but not fall back, and the last one must be 100.
        TempImageFilePtr file = ScanToFile(source, AcquireRequest{folder.path(), 0.75, {}},
                                           [&](int percent)
                                           {
                                               EXPECT_GE(percent, lastPercent);
                                               lastPercent = percent;
                                               return true;
                                           });
        ASSERT_TRUE(file);
        EXPECT_EQ(lastPercent, 100);
        EXPECT_EQ(std::filesystem::path(file->targetPath()).filename(), "TWAIN.jpg");
        ComPtr<jvxImage::IBitmap> saved = ReadPicture(file->path());
        ASSERT_TRUE(saved);
        // 393 × 0.75 = 294.75: the full height, 294 columns.
        EXPECT_EQ(PictureSize(saved.Get()), std::make_pair(294L, 393L));
        // Counted while `file` is alive: its temporary file is there, and nothing else is left in
        // the folder.
        EXPECT_EQ(folder.files().size(), 1u);
    }
}

TEST(Scanners, AScanStoppedFromItsProgressGivesNoPictureAndNoFile)
{
    SaneConfig config("number_of_devices 1\nresolution 100\n");
    TwainDSMPtr dsm = TwainDSM::Open("libsane.so.1");
    ASSERT_TRUE(dsm);
    TwainDS source(dsm, "test:0");
    TempFolder folder;
    // Returning false at the first report stops the scan. That gives a null file and no exception,
    // unlike a device's failure.
    EXPECT_EQ(ScanToFile(source, AcquireRequest{folder.path(), 0, {}}, [](int) { return false; }), nullptr);
    EXPECT_TRUE(folder.files().empty());
    // The device can scan again afterwards.
    EXPECT_TRUE(ScanToFile(source, AcquireRequest{folder.path(), 0, {}}));
}

TEST(Scanners, ADeviceFailingMidScanThrowsItsErrorAndLeavesNoFile)
{
    SaneConfig config("number_of_devices 1\n");
    ::setenv("PW_SCANNER_FAILS", "1", 1);
    // This library passes calls on to the real SANE, but while the variable is set a scan's first
    // read succeeds and the next gives an I/O error. The failure thus comes when part of the
    // picture has already arrived.
    TwainDSMPtr dsm = TwainDSM::Open(FOLIDEX_FAILING_SCANNER);
    ASSERT_TRUE(dsm);
    TwainDS source(dsm, "test:0");
    TempFolder folder;
    try
    {
        ScanToFile(source, AcquireRequest{folder.path(), 1.5, {}});
        FAIL() << "no error";
    }
    catch (const TwainError& error)
    {
        EXPECT_EQ(error.status(), 9); // SANE_STATUS_IO_ERROR
        // The text ends with the call that failed, "(read)", so an error in opening or starting
        // the scanner would not match.
        EXPECT_STREQ(error.what(), "Scanner error: Error during device I/O (read)");
    }
    ::unsetenv("PW_SCANNER_FAILS");
    EXPECT_TRUE(folder.files().empty());
}

TEST(Scanners, OpeningAMissingDeviceThrows)
{
    SaneConfig config("number_of_devices 1\n");
    TwainDSMPtr dsm = TwainDSM::Open("libsane.so.1");
    ASSERT_TRUE(dsm);
    // With one device configured only "test:0" exists. The library itself opens; the constructor
    // of `TwainDS` is what throws.
    EXPECT_THROW(TwainDS(dsm, "test:7"), TwainError);
}

// Scans plain black and plain white in each layout of samples and expects true black and white in
// the file. In SANE a set bit is black in one-bit grey but full intensity in one-bit colour, so
// the two need opposite treatment, and a mix-up would swap 0 and 255.
TEST(Scanners, EveryDepthAndModeGivesThePicturesTrueBlackAndWhite)
{
    struct Case
    {
        const char* mode;
        int depth;
        const char* picture;
        int value; // of every channel
        // Red, green and blue come as three separate frames that have to be put together into one
        // picture.
        bool threePass = false;
    };
    for (const Case& c : {Case{"Gray", 1, "Solid black", 0}, Case{"Gray", 1, "Solid white", 255},
                          Case{"Gray", 8, "Solid black", 0}, Case{"Gray", 16, "Solid white", 255},
                          Case{"Color", 1, "Solid white", 255}, Case{"Color", 8, "Solid black", 0},
                          Case{"Color", 16, "Solid white", 255}, Case{"Color", 8, "Solid white", 255, true},
                          Case{"Color", 16, "Solid white", 255, true}})
    {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.depth) + " " + c.picture +
                     (c.threePass ? " in three passes" : ""));
        // Each case writes its own configuration and opens SANE anew, since the settings are read
        // only at the start. At the end of the round `source` and `dsm` are destroyed before
        // `config`.
        SaneConfig config("number_of_devices 1\nresolution 50\nmode " + std::string(c.mode) + "\ndepth " +
                          std::to_string(c.depth) + "\ntest-picture \"" + c.picture + "\"\n" +
                          (c.threePass ? "three-pass true\n" : ""));
        TwainDSMPtr dsm = TwainDSM::Open("libsane.so.1");
        ASSERT_TRUE(dsm);
        TwainDS source(dsm, "test:0");
        TempFolder folder;
        TempImageFilePtr file = ScanToFile(source, AcquireRequest{folder.path(), 0, {}});
        ASSERT_TRUE(file);
        ComPtr<jvxImage::IBitmap> saved = ReadPicture(file->path());
        ASSERT_TRUE(saved);
        // 80 × 100 mm at 50 dpi.
        EXPECT_EQ(PictureSize(saved.Get()), std::make_pair(157L, 196L));
        jvxImage::BitmapData data;
        ASSERT_EQ(saved->GetData(&data), S_OK);
        // The first pixel, the middle one and the last, (156, 195) in a picture of 157 × 196, so
        // rows or columns missing at the end would show.
        for (const auto& [x, y] : {std::make_pair(0, 0), std::make_pair(78, 98), std::make_pair(156, 195)})
        {
            const BYTE* p = data.pixels + size_t(y) * data.stride + size_t(x) * 3;
            // White has to reach 255 from 1, 8 and 16 bits alike; the tolerance of 3 leaves room
            // for JPEG's rounding.
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(int(p[channel]), c.value, 3) << x << "," << y;
        }
    }
}

TEST(Scanners, AScannerThatCannotBeOpenedAcquiresNothing)
{
    SaneConfig config("number_of_devices 1\n");
    TempFolder folder;
    // Built by hand with a device name that the configuration does not have, as if the scanner had
    // gone after it was listed.
    TwainDevice gone("libsane.so.1",
                     TwainDSM::DeviceInfo{"test:7", "Noname", "frontend-tester", "virtual device"});
    AcquireResult result;
    // Set to the wrong value on purpose: `acquire` has to reset the result itself, not merely
    // leave it alone.
    result.status = AcquireResult::Acquired;
    // `TwainDS` throws for such a device, as the test above shows, but `acquire` lets no exception
    // out and reports the failure by a status of Nothing.
    EXPECT_NO_THROW(gone.acquire(result, nullptr, AcquireRequest{folder.path(), 0, {}}));
    EXPECT_EQ(result.status, AcquireResult::Nothing);
    EXPECT_FALSE(result.file);
    EXPECT_TRUE(folder.files().empty());
}

TEST(Scanners, TheScanDialogStartsAtTheDevicesResolutionOrNear300Dpi)
{
    const std::vector<int> range{1, 75, 100, 150, 200, 300, 400, 600, 1200};
    struct Case
    {
        const char* what;
        std::vector<int> offered;
        int current;
        // The resolution in dpi expected at the start, whereas `choice.start` is an index into the
        // offered list.
        int start;
        size_t count;
    } cases[] = {
        {"the device's own resolution between the range's steps is added", range, 50, 50, range.size() + 1},
        {"the device's own resolution among the steps", range, 600, 600, range.size()},
        {"a device that tells none starts at 300 dpi", range, 0, 300, range.size()},
        {"without 300 dpi the nearest", {75, 150, 600}, 0, 150, 3},
        {"a resolution outside the list is not offered", {75, 150, 600}, 2400, 600, 3},
    };
    // 50 lies between 1 and 75, so it is added and the count grows by one. Without 300 in the
    // list, 150 wins: it is 150 away, 75 is 225 away and 600 is 300 away. 2400 lies above the last
    // entry, so it is not added, and the start is 600, the nearest to it.
    for (const Case& c : cases)
    {
        const ScanResolutionChoice choice = ScanResolutions(c.offered, c.current);
        ASSERT_EQ(choice.offered.size(), c.count) << c.what;
        // The added resolution has to go in at its place, not at the end.
        EXPECT_TRUE(std::is_sorted(choice.offered.begin(), choice.offered.end())) << c.what;
        EXPECT_EQ(choice.offered[choice.start], c.start) << c.what;
    }
    // With nothing offered the list stays empty, even though a current resolution is given, so
    // there is no entry for `start` to point at.
    EXPECT_TRUE(ScanResolutions({}, 300).offered.empty());

    // SANE's test scanner offers 1 to 1200 dpi: the dialog starts at the resolution it is set
    // to, or at 300 dpi where it tells none, never at the range's 1 dpi.
    for (const auto& [conf, start] : {std::pair<const char*, int>{"number_of_devices 1\n", 300},
                                      {"number_of_devices 1\nresolution 100\n", 100}})
    {
        SaneConfig config(conf);
        TwainDSMPtr dsm = TwainDSM::Open("libsane.so.1");
        ASSERT_TRUE(dsm);
        TwainDS source(dsm, "test:0");
        const ScanResolutionChoice choice = ScanResolutions(source.resolutions(), source.resolution());
        ASSERT_FALSE(choice.offered.empty());
        // The range's lowest value is the first entry, so a start index left at 0 would mean a
        // scan at 1 dpi.
        EXPECT_EQ(choice.offered.front(), 1);
        EXPECT_EQ(choice.offered[choice.start], source.resolution() > 0 ? source.resolution() : 300) << conf;
        // The line above compares with what the device reports; this one pins the number itself,
        // so a device reporting a wrong resolution is noticed too.
        EXPECT_EQ(choice.offered[choice.start], start) << conf;
    }
}
