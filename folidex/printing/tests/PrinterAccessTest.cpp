// The printers of the test run's private CUPS server (two queues of a PDF printer with US
// Letter, A4 and borderless 4 x 6 in papers with margins, two trays, portrait and landscape) and the
// device settings kept as bytes.
#include "PrintOutputFixtures.h"

#include "folidex/printing/PrinterAccess.h"
#include "platform/testsupport/ServiceMissing.h"

using namespace folidex;
using namespace printtest;

namespace
{
// These tests put the printer functions to a live print server and check the byte form in which
// device settings are kept. A PrinterChoice carries a printer's name and its settings bytes:
// EnsureDeviceSettings fills the bytes, the setters rewrite them, and PrinterMetrics or
// DeviceSettings::FromBytes reads the outcome back. The fixture's tests share one queue, taken
// from the environment before each test. The PrintServer tests need no such queue, as they put a
// silent server of their own on a socket in a scratch folder.
class PrinterAccessTest : public testing::Test
{
protected:
    void SetUp() override
    {
        queue = CupsQueue::FromEnvironment();
        if (!queue)
            PW_SERVICE_MISSING("no CUPS server for the tests (scripts/services.sh start_cups)");
    }
    CupsQueue queue;
};

// Joins number and name, as in "1 Top", so that one comparison covers the numbering, the names and
// the order of a list.
std::vector<std::string> Names(const std::vector<PaperEntry>& entries)
{
    std::vector<std::string> names;
    for (const PaperEntry& e : entries)
        names.push_back(std::to_string(e.number) + " " + e.name);
    return names;
}
} // namespace

TEST(DeviceSettings, BytesKeepEveryFieldAndRefuseForeignBlocks)
{
    DeviceSettings s;
    s.fields = kFieldOrientation | kFieldPaperSize | kFieldDefaultSource;
    s.orientation = kOrientationLandscape;
    s.paperSize = 2;
    s.defaultSource = 1;
    s.media = "iso_a4_210x297mm";
    s.source = "upper";
    s.resolution = 300;
    // FromBytes gives an optional, and an empty one is unequal to s, so this also fails when the
    // bytes cannot be read back at all.
    EXPECT_EQ(DeviceSettings::FromBytes(s.toBytes()), s);
    std::vector<uint8_t> windowsBlock(220, 0);
    std::copy_n("HP LaserJet", 11, windowsBlock.begin());
    EXPECT_FALSE(DeviceSettings::FromBytes(windowsBlock)) << "a stored Windows block";
    EXPECT_FALSE(DeviceSettings::FromBytes({}));
    std::vector<uint8_t> bad = s.toBytes();
    const std::string text(bad.begin(), bad.end());
    // The settings are readable text. Everything from the orientation on is cut away and one line
    // with a value out of range takes its place.
    const std::string broken = text.substr(0, text.find("orientation=")) + "orientation=7\n";
    EXPECT_FALSE(DeviceSettings::FromBytes(std::vector<uint8_t>(broken.begin(), broken.end())))
        << "an orientation that is neither portrait nor landscape";
}

TEST_F(PrinterAccessTest, ThePrintersAndTheDefaultComeFromCups)
{
    const std::vector<std::string> printers = ListPrinters();
    EXPECT_NE(std::find(printers.begin(), printers.end(), "Studio_PDF"), printers.end());
    EXPECT_NE(std::find(printers.begin(), printers.end(), "Office_PDF"), printers.end());
    EXPECT_EQ(DefaultPrinter(), queue.name);
}

TEST_F(PrinterAccessTest, DefaultSettingsGivePapersSourcesAndTheirMetrics)
{
    PrinterChoice choice{queue.name, {}};
    // The second argument asks for quiet: with false an unknown printer throws, with true the call
    // just returns false.
    ASSERT_TRUE(EnsureDeviceSettings(choice, false));
    const std::optional<DeviceSettings> s = DeviceSettings::FromBytes(choice.settings);
    ASSERT_TRUE(s);
    // The mask leaves other field bits free, so a printer may support more than these three.
    EXPECT_EQ(s->fields & (kFieldPaperSize | kFieldDefaultSource | kFieldOrientation),
              kFieldPaperSize | kFieldDefaultSource | kFieldOrientation);
    EXPECT_EQ(s->resolution, 600);
    EXPECT_EQ(s->orientation, kOrientationPortrait);
    const std::vector<PaperEntry> papers = PaperSizes(choice);
    ASSERT_EQ(papers.size(), 3u) << testing::PrintToString(Names(papers));
    // Paper numbers start at 1 and follow the order of the list, hence the minus one for the
    // index.
    EXPECT_EQ(papers[size_t(s->paperSize - 1)].name, "Letter") << testing::PrintToString(Names(papers));
    EXPECT_EQ(Names(PaperSources(choice)), (std::vector<std::string>{"1 Top", "2 Bottom"}));
    EXPECT_EQ(SupportedFields(queue.name) & (kFieldPaperSize | kFieldDefaultSource | kFieldOrientation),
              kFieldPaperSize | kFieldDefaultSource | kFieldOrientation);

    const DeviceMetrics letter = PrinterMetrics(choice);
    EXPECT_EQ(letter.resolutionX, 600);
    // Letter is 8.5 x 11 inches: at 600 pixels per inch that makes 5100 x 6600.
    EXPECT_EQ(letter.paper, (PixelRect{0, 0, 5100, 6600}));
    EXPECT_EQ(letter.printable, (PixelRect{150, 300, 4950, 6300})) << "the quarter and half inch margins";

    // A4 by its number, then turned to landscape and back.
    const auto a4 =
        std::find_if(papers.begin(), papers.end(), [](const PaperEntry& p) { return p.name == "A4"; });
    ASSERT_NE(a4, papers.end());
    SetPaperSize(choice, a4->number);
    // These pixels match A4 in whole points, 595 x 842: 595 * 600 / 72 = 4958.3 and 842 * 600 / 72
    // = 7016.7, each rounded to the nearest pixel.
    EXPECT_EQ(PrinterMetrics(choice).paper, (PixelRect{0, 0, 4958, 7017}));
    ASSERT_TRUE(MakeOrientation(choice, true));
    const DeviceMetrics turned = PrinterMetrics(choice);
    EXPECT_EQ(turned.paper, (PixelRect{0, 0, 7017, 4958}));
    EXPECT_EQ(DeviceSettings::FromBytes(choice.settings)->orientation, kOrientationLandscape);
    // True means that the orientation holds, not that something changed; asking twice must not
    // swap the sides back.
    ASSERT_TRUE(MakeOrientation(choice, true)) << "already landscape";
    EXPECT_EQ(PrinterMetrics(choice).paper, turned.paper);
    ASSERT_TRUE(MakeOrientation(choice, false));
    EXPECT_EQ(PrinterMetrics(choice).paper, (PixelRect{0, 0, 4958, 7017}));

    SetPaperSource(choice, 2);
    EXPECT_EQ(DeviceSettings::FromBytes(choice.settings)->source, "bottom")
        << std::string(choice.settings.begin(), choice.settings.end());
    // Two trays are numbered 1 and 2, so 3 lies past the end, and 0 lies below the first paper.
    // Both throw instead of choosing a neighbour.
    EXPECT_THROW(SetPaperSource(choice, 3), PrinterError);
    EXPECT_THROW(SetPaperSize(choice, 0), PrinterError);
}

TEST_F(PrinterAccessTest, SettingsOfAnotherProgramGiveWayToThePrintersDefaults)
{
    std::vector<uint8_t> windowsBlock(220, 0);
    std::copy_n("HP LaserJet", 11, windowsBlock.begin());
    PrinterChoice stored{queue.name, windowsBlock};
    ASSERT_TRUE(EnsureDeviceSettings(stored, true));
    PrinterChoice fresh{queue.name, {}};
    ASSERT_TRUE(EnsureDeviceSettings(fresh, true));
    // Comparing the raw bytes shows that nothing of the foreign block survives: the result equals
    // that of a choice which started empty.
    EXPECT_EQ(stored.settings, fresh.settings);
    PrinterChoice kept = fresh;
    SetPaperSource(kept, 2);
    const std::vector<uint8_t> own = kept.settings;
    ASSERT_TRUE(EnsureDeviceSettings(kept, true));
    EXPECT_EQ(kept.settings, own) << "the program's own settings stay as they are";
}

TEST_F(PrinterAccessTest, AnUnknownPrinterIsRefusedOrPassedOverQuietly)
{
    PrinterChoice gone{"Gone_Printer", {}};
    EXPECT_FALSE(EnsureDeviceSettings(gone, true));
    EXPECT_TRUE(gone.settings.empty());
    try
    {
        EnsureDeviceSettings(gone, false);
        ADD_FAILURE() << "no error";
    }
    catch (const PrinterError& e)
    {
        EXPECT_STREQ(e.what(), "The printer name is invalid.");
    }
    // With no printer name there is nothing to report: the call returns false even when errors are
    // asked for, unlike the unknown name above.
    PrinterChoice empty;
    EXPECT_FALSE(EnsureDeviceSettings(empty, false));
    EXPECT_EQ(SupportedFields("Gone_Printer"), 0u);
    EXPECT_TRUE(PaperSizes(gone).empty());
    EXPECT_TRUE(PaperSources(gone).empty());
    EXPECT_FALSE(MakeOrientation(gone, true)) << "no device settings";
    // The metrics have no quiet form and no empty answer, so callers must be ready for the
    // exception.
    EXPECT_THROW(PrinterMetrics(gone), PrinterError);
}

TEST(PrintServer, AServerThatDoesNotAnswerIsNamedWithinTheWait)
{
    ScratchFolder dir;
    struct Case
    {
        const char* what;
        bool listening;
    } cases[] = {
        {"a server that takes the connection and never answers (a stopped cupsd)", true},
        {"no server at all", false},
    };
    for (const Case& c : cases)
    {
        const std::string socket = dir / "cups.sock";
        // Lives for one pass of the loop, so the second case can use the same socket path again.
        const SilentPrintServer server(socket, c.listening);
        EXPECT_EQ(PrintServerName(), socket) << c.what;
        const auto started = std::chrono::steady_clock::now();
        try
        {
            CheckPrintServer();
            ADD_FAILURE() << c.what << ": no error";
        }
        catch (const PrinterError& e)
        {
            EXPECT_EQ(std::string(e.what()), "The print server " + socket + " does not answer.") << c.what;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // The 1.5 seconds on top of the wait are slack for a busy machine.
        EXPECT_LT(seconds, kPrintServerWait + 1.5) << c.what;
        // The dialog's quiet questions give nothing, no error (each within its own wait).
        const PrintServerWait shorter(0.5);
        EXPECT_TRUE(ListPrinters().empty()) << c.what;
        PrinterChoice choice{"Studio_PDF", {}};
        EXPECT_FALSE(EnsureDeviceSettings(choice, true)) << c.what;
        EXPECT_THROW(EnsureDeviceSettings(choice, false), PrinterError) << c.what;
    }
}

TEST(PrintServer, ACancelEndsTheWaitAtOnce)
{
    ScratchFolder dir;
    const SilentPrintServer server(dir / "cups.sock", true);
    std::atomic<bool> cancel{false};
    // Not atomic: the thread writes it and this test reads it only after join(), which orders the
    // two.
    std::chrono::steady_clock::time_point cancelled;
    std::thread user(
        [&]
        {
            // Gives the main thread time to be waiting inside CheckPrintServer before the cancel
            // comes.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // Taken before the flag is set, so the measured time covers the whole reaction.
            cancelled = std::chrono::steady_clock::now();
            cancel = true;
        });
    {
        // A wait of 60 seconds cannot run out within the half second allowed below, so only the
        // cancel can end it in time.
        const PrintServerWait wait(60, &cancel);
        EXPECT_THROW(CheckPrintServer(), PrintCancelled);
    }
    user.join();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - cancelled).count(), 0.5);
}
