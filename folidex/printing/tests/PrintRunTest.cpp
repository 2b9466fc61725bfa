// The print run: pages and cells of a document read back through poppler, through the PDF
// file output and through a real CUPS queue, and the failures that print nothing.
#include "PrintOutputFixtures.h"

#include "folidex/data/TempFile.h"
#include "folidex/data/Variant.h"
#include "folidex/printing/PrintRun.h"
#include "folidex/printing/TemplateFiles.h"
#include "platform/testsupport/ServiceMissing.h"
#include "shared/design/elements/DesignElementKinds.h"

using namespace folidex;
using namespace printtest;

namespace
{
const std::vector<QRgb> kColours = {qRgb(220, 30, 30), qRgb(30, 160, 30), qRgb(30, 30, 220),
                                    qRgb(230, 200, 20), qRgb(200, 30, 200)};

/// US Letter at 600 dpi with a quarter inch unprintable band at the sides and half an inch at
/// the top and bottom.
DeviceMetrics Letter600()
{
    DeviceMetrics m;
    m.resolutionX = m.resolutionY = 600;
    m.paper = PixelRect{0, 0, 5100, 6600};
    m.printable = PixelRect{150, 300, 4950, 6300};
    return m;
}

/// A 2 x 2.5 inch template that is one picture hole; with `orientations` it has its Horizontal
/// and Vertical versions.
std::string PictureTemplate(const ScratchFolder& dir, bool orientations = false)
{
    const std::string path = dir / (orientations ? "both.pit" : "card.pit");
    const ComPtr<IUnknown> hole = DesignElementOf(kToolHole, {});
    SaveTemplate(
        path, LayoutSize{kUnitInch, 2, 2.5, 0},
        [&](jvxImage::IComposite* layout)
        {
            const jvxImage::TJvxFrame frame{kUnitInch, 1, 1.25, 2, 2.5, 0};
            layout->Insert(-1, hole.Get(), &frame);
        },
        orientations);
    return path;
}

/// 2 x 2 cards from (0.5 in, 1 in) with quarter-inch gaps, a header and a footer.
void Arrange(PageLayout& layout, int across, int down, const std::string& templatePath)
{
    if (!layout.hasPrinter())
        layout.setPrinter(PrinterChoice{"Studio", {}});
    LayoutSettings s;
    s.numAcross = across;
    s.numDown = down;
    s.gapAcross = s.gapDown = 360;
    s.leftMargin = 720;
    s.topMargin = 1440;
    s.headerText = "Lincoln Elementary 2026";
    s.footerText = "Class pictures";
    s.textSize = 24;
    layout.setSettings(s);
    PrintTemplate measured;
    ASSERT_TRUE(measured.load(templatePath, false, false));
    layout.setTemplateSize(measured.width(), measured.height());
}

/// Students of whom the third has a picture file that cannot be loaded.
class BrokenThird final : public Print::Subjects
{
public:
    size_t remaining() const override { return 5 - m_next; }
    const SubjectPrintRecord* next() override
    {
        if (++m_next == 3)
            throw std::runtime_error("Cannot load image file '103.jpg'");
        m_record.picture = SolidPicture(4, 5, qRgb(10, 10, 10));
        return &m_record;
    }

private:
    size_t m_next = 0;
    SubjectPrintRecord m_record;
};

class CountingOutput final : public PrintOutput
{
public:
    void deliver(const std::string&, const PrinterChoice&, const std::string&) override { ++deliveries; }
    int deliveries = 0;
};

/// The pictures of the 5-students-at-2-x-2 document: four cards on page 1 in reading order,
/// the fifth top left on page 2, and the header and footer on both.
void ExpectFiveCards(const std::string& pdf, const std::string& prefix)
{
    ASSERT_EQ(PdfPages(pdf), 2);
    EXPECT_NE(RunCommand("pdfinfo '" + pdf + "'").find("612 x 792 pts"), std::string::npos)
        << "US Letter pages";
    const std::vector<QImage> pages = PdfPictures(pdf, 50, prefix);
    ASSERT_EQ(pages.size(), 2u);
    // At 50 dpi the cells are 100 x 125 pixels from (25, 50), 12.5 pixels apart.
    const QPoint centres[] = {{75, 112}, {187, 112}, {75, 250}, {187, 250}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Near(pages[0].pixel(centres[i]), kColours[size_t(i)]))
            << "page 1 cell " << i << ": " << std::hex << pages[0].pixel(centres[i]);
    EXPECT_TRUE(Near(pages[1].pixel(centres[0]), kColours[4])) << "page 2 top left";
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(Near(pages[1].pixel(centres[i]), qRgb(255, 255, 255)))
            << "page 2 cell " << i << " stays blank";
    // Just outside a card the page is white: the cards sit where the layout puts them.
    EXPECT_TRUE(Near(pages[0].pixel(22, 112), qRgb(255, 255, 255)));
    EXPECT_TRUE(Near(pages[0].pixel(131, 112), qRgb(255, 255, 255))) << "the gap between the columns";
    for (const QImage& page : pages)
    {
        // The header in the printable band above the cards (0.5 to 0.83 in), the footer centred
        // below them (8.46 to 8.79 in).
        EXPECT_GT(InkIn(page, QRect(60, 25, 150, 17)), 40) << "header";
        EXPECT_GT(InkIn(page, QRect(60, 423, 150, 17)), 40) << "footer";
        EXPECT_EQ(InkIn(page, QRect(0, 0, 425, 24)), 0) << "nothing above the header";
    }
}
} // namespace

TEST(PrintRun, FiveStudentsAtTwoByTwoGiveTwoPagesThroughThePdfOutput)
{
    EnsureGuiApplication();
    ScratchFolder dir;
    const std::string card = PictureTemplate(dir);
    PageLayout layout([](const PrinterChoice&) { return Letter600(); });
    Arrange(layout, 2, 2, card);
    ASSERT_EQ(layout.problems(), 0);
    Students students(kColours);
    PdfFileOutput output(dir / "out.pdf");
    EXPECT_EQ(PrintRun(layout, card, dir / "graphics", students, output), 2);
    ExpectFiveCards(dir / "out.pdf", dir / "page");
}

TEST(PrintRun, NamesArePrintedAsTextAPdfReaderFindsInTheirPlaces)
{
    EnsureGuiApplication();
    ScratchFolder dir;
    // A 2 x 2.5 inch card: the student's name in a 2 x 0.4 inch band at the top (the last one
    // turned a quarter), the picture below it.
    const std::string card = dir / "named.pit";
    const ComPtr<IUnknown> name = DesignElementOf(
        kToolText,
        {{u"text", u"@firstname @lastname"}, {u"face", u"DejaVu Sans"}, {u"fit", u"1"}, {u"scale", u"1.0"}});
    const ComPtr<IUnknown> hole = DesignElementOf(kToolHole, {});
    SaveTemplate(card, LayoutSize{kUnitInch, 2, 2.5, 0},
                 [&](jvxImage::IComposite* layout)
                 {
                     const jvxImage::TJvxFrame top{kUnitInch, 1, 0.25, 2, 0.4, 0},
                         below{kUnitInch, 1, 1.5, 2, 2, 0};
                     layout->Insert(-1, name.Get(), &top);
                     layout->Insert(-1, hole.Get(), &below);
                 });
    PageLayout layout([](const PrinterChoice&) { return Letter600(); });
    Arrange(layout, 1, 1, card);
    const char* names[][2] = {{"Ann", "Adams"}, {"Zoë", "O'Brien"}, {"Łukasz", "Żak"}};
    Students students(std::vector<QRgb>(kColours.begin(), kColours.begin() + 3));
    for (size_t i = 0; i < 3; ++i)
    {
        SubjectPrintRecord& r = students.at(i);
        r.studentColumns = {Db::Column{2, vt_str, "First"}, Db::Column{4, vt_str, "Last"}};
        r.studentValues = {variant::Str(names[i][0]), variant::Str(names[i][1])};
    }
    PdfFileOutput output(dir / "named.pdf");
    ASSERT_EQ(PrintRun(layout, card, dir / "graphics", students, output), 3);

    // Page by page the text reader finds that page's student, and the name's ink lies in its
    // band (at 50 dpi the card starts at (25, 50): the band is 100 x 20 pixels from (25, 52)).
    const std::string text = RunCommand("pdftotext -enc UTF-8 '" + std::string(dir / "named.pdf") + "' -");
    const std::vector<QImage> pages = PdfPictures(dir / "named.pdf", 50, dir / "page");
    ASSERT_EQ(pages.size(), 3u);
    size_t at = 0;
    for (size_t i = 0; i < 3; ++i)
    {
        const std::string whole = std::string(names[i][0]) + " " + names[i][1];
        const size_t page = text.find('\f', at);
        const size_t found = text.find(whole, at);
        EXPECT_TRUE(found != std::string::npos && found < page) << whole << " on page " << i + 1 << ":\n"
                                                                << text;
        at = page == std::string::npos ? text.size() : page + 1;
        EXPECT_GT(InkIn(pages[i], QRect(25, 52, 100, 20)), 60) << "page " << i + 1;
        EXPECT_EQ(InkIn(pages[i], QRect(25, 44, 100, 7)), 0)
            << "nothing between the header and the band on page " << i + 1;
        EXPECT_TRUE(Near(pages[i].pixel(75, 125), kColours[i])) << "the picture below the name";
    }
}

TEST(PrintRun, FiveStudentsAtTwoByTwoGiveTwoPagesThroughCups)
{
    const CupsQueue queue = CupsQueue::FromEnvironment();
    if (!queue)
        PW_SERVICE_MISSING("no CUPS server for the tests (scripts/services.sh start_cups)");
    EnsureGuiApplication();
    ScratchFolder dir;
    const std::string card = PictureTemplate(dir);
    std::filesystem::remove(queue.out);
    PageLayout layout(PrinterMetrics);
    PrinterChoice choice{queue.name, {}};
    ASSERT_TRUE(EnsureDeviceSettings(choice, false));
    layout.setPrinter(choice);
    ASSERT_EQ(layout.metrics(), Letter600()) << "the queue's default paper, US Letter with its margins";
    Arrange(layout, 2, 2, card);
    Students students(kColours);
    CupsOutput output;
    EXPECT_EQ(PrintRun(layout, card, dir / "graphics", students, output), 2);
    EXPECT_GT(output.jobId(), 0);
    ASSERT_TRUE(WaitForPdf(queue.out, 2)) << queue.out;
    ExpectFiveCards(queue.out, dir / "page");
}

TEST(PrintRun, PagesFollowTheStudentsTheGridAndTheTemplatesVersions)
{
    EnsureGuiApplication();
    ScratchFolder dir;
    const std::string single = PictureTemplate(dir), both = PictureTemplate(dir, true);
    struct Case
    {
        size_t students;
        int across, down;
        bool bothVersions;
        int pages;
    } cases[] = {
        {5, 2, 2, false, 2}, // the second page holds one card; no empty page follows
        {4, 2, 2, false, 1}, // exactly one page
        {3, 1, 1, true, 6},  // a Horizontal and a Vertical page per student
        {3, 1, 1, false, 3}, // only Default: one page each
        {3, 2, 1, true, 2},  // the grid form whenever there is more than one per page
        {0, 2, 2, false, 0}, // nothing to print sends nothing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.students << " students at " << c.across << " x " << c.down
                                        << (c.bothVersions ? " with both versions" : ""));
        const std::string& card = c.bothVersions ? both : single;
        PageLayout layout([](const PrinterChoice&) { return Letter600(); });
        Arrange(layout, c.across, c.down, card);
        Students students(std::vector<QRgb>(kColours.begin(), kColours.begin() + long(c.students)));
        const std::string out = dir / "out.pdf";
        std::filesystem::remove(out);
        PdfFileOutput output(out);
        EXPECT_EQ(PrintRun(layout, card, dir / "graphics", students, output), c.pages);
        EXPECT_EQ(PdfPages(out), c.pages == 0 ? -1 : c.pages);
        EXPECT_EQ(students.remaining(), 0u);
    }
}

TEST(PrintRun, FailuresPrintNothing)
{
    EnsureGuiApplication();
    ScratchFolder dir;
    const std::string card = PictureTemplate(dir);
    {
        PageLayout layout([](const PrinterChoice&) { return Letter600(); });
        Arrange(layout, 2, 2, card);
        layout.setTemplateSize(0, 0);
        Students students(kColours);
        CountingOutput output;
        try
        {
            PrintRun(layout, card, dir.path(), students, output);
            ADD_FAILURE() << "an incomplete layout printed";
        }
        catch (const win32_error& e)
        {
            EXPECT_EQ(e.code(), 87u);
        }
        EXPECT_EQ(output.deliveries, 0);
        EXPECT_EQ(students.remaining(), 5u) << "no student was taken";
    }
    {
        PageLayout layout([](const PrinterChoice&) { return Letter600(); });
        Arrange(layout, 2, 2, card);
        Students students(kColours);
        CountingOutput output;
        BrokenThird broken;
        try
        {
            PrintRun(layout, card, dir.path(), broken, output);
            ADD_FAILURE() << "a student without his picture printed";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), "Cannot load image file '103.jpg'");
        }
        EXPECT_EQ(output.deliveries, 0) << "the document is dropped whole";
        std::filesystem::rename(card, dir / "moved.pit");
        try
        {
            PrintRun(layout, card, dir.path(), students, output);
            ADD_FAILURE() << "a missing template printed";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), "Unable to load template file.");
        }
        EXPECT_EQ(output.deliveries, 0);
    }
}

TEST(PrintRun, APrintServerThatDoesNotAnswerIsSaidBeforeAnythingIsDrawn)
{
    EnsureGuiApplication();
    ScratchFolder dir;
    const std::string card = PictureTemplate(dir);
    PageLayout layout([](const PrinterChoice&) { return Letter600(); });
    Arrange(layout, 2, 2, card);
    const SilentPrintServer server(dir / "cups.sock", true);
    Students students(kColours);
    CupsOutput output;
    const auto started = std::chrono::steady_clock::now();
    try
    {
        PrintRun(layout, card, dir / "graphics", students, output);
        ADD_FAILURE() << "no error";
    }
    catch (const PrinterError& e)
    {
        EXPECT_EQ(std::string(e.what()), "The print server " + (dir / "cups.sock") + " does not answer.");
    }
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
              kPrintServerWait + 1.5);
    EXPECT_EQ(students.remaining(), kColours.size()) << "no student was drawn";
}

TEST(PrintRun, ACancelledRunSendsNothing)
{
    EnsureGuiApplication();
    ScratchFolder dir;
    const std::string card = PictureTemplate(dir);
    PageLayout layout([](const PrinterChoice&) { return Letter600(); });
    Arrange(layout, 1, 1, card);
    Students students(kColours);
    CountingOutput output;
    std::atomic<bool> cancel{true};
    EXPECT_THROW(PrintRun(layout, card, dir / "graphics", students, output, &cancel), PrintCancelled);
    EXPECT_EQ(output.deliveries, 0);
}
