// The page layout: the printer arithmetic, the grid, header and footer rectangles with every
// problem bit, the incomplete layouts and the bounded counts.
#include "folidex/printing/PageLayout.h"
#include "TemplateFixtures.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

using namespace folidex;

namespace
{
// The paper starts at pixel 0,0, so paperW and paperH are also its right and bottom edges. The
// printable rectangle is given by its four edges too, not by a width and a height.
DeviceMetrics Metrics(int rx, int ry, int paperW, int paperH, PixelRect printable)
{
    return DeviceMetrics{rx, ry, PixelRect{0, 0, paperW, paperH}, printable};
}

// Returns a layout that already has a printer, so a test only adds settings and a template size
// before it computes. setPrinter gets the metrics by calling the function handed to the
// constructor, which is how a test replaces the real device.
PageLayout LayoutOn(const DeviceMetrics& metrics)
{
    // The metrics are captured by value because tests set another printer after this function has
    // returned, and the layout then calls the lambda again.
    PageLayout layout(
        [metrics](const PrinterChoice& choice)
        {
            // Only this name fails; any other name, even an empty one, would be answered with the
            // metrics.
            if (choice.name == "broken")
                throw std::runtime_error("The printer is not available.");
            return metrics;
        });
    layout.setPrinter(PrinterChoice{"office", {}});
    return layout;
}
} // namespace

// Letter paper at 600 and 300 dpi, all of it printable, and at 600 dpi with an unprintable band of
// 100 pixels on every side.
class PageLayoutTest : public ::testing::Test
{
protected:
    const DeviceMetrics m_letter600 = Metrics(600, 600, 5100, 6600, PixelRect{0, 0, 5100, 6600});
    // The band keeps the printable edges apart from the paper's, so the problem bits for the two
    // can be told apart: a grid that ends at 6600 is past the printable 6500 but still on the
    // paper.
    const DeviceMetrics m_inset600 = Metrics(600, 600, 5100, 6600, PixelRect{100, 100, 5000, 6500});
    const DeviceMetrics m_letter300 = Metrics(300, 300, 2550, 3300, PixelRect{0, 0, 2550, 3300});
};

// The rows fix the meaning of each bit. 0x1 and 0x2 are a header above the printable area and
// above the paper; 0x4 and 0x8 are the same for a footer at the bottom. 0x10 and 0x20 are a grid
// starting in the unprintable band at the top and at the left. 0x40 and 0x80 are its right edge
// past the printable area and past the paper, 0x100 and 0x200 its bottom edge.
TEST_F(PageLayoutTest, GeometryAndProblemBits)
{
    struct Case
    {
        const char* what;
        DeviceMetrics metrics;
        // Margins, gaps and the template size are in twips, 1440 to the inch, and textSize is in
        // points; the expected grid and rectangles are device pixels.
        LayoutSettings settings;
        int templateWidth, templateHeight;
        int problems, gridW, gridH;
        PixelRect header, footer;
    };
    // A case in one call, so that each stays on a line or two.
    const auto Row = [](const char* what, const DeviceMetrics& metrics, const LayoutSettings& settings,
                        int templateWidth, int templateHeight, int problems, int gridW, int gridH,
                        PixelRect header, PixelRect footer)
    {
        // The fields are filled by position, so this list must keep the order of Case's members;
        // two swapped ints would still compile.
        return Case{what,     metrics, settings, templateWidth, templateHeight,
                    problems, gridW,   gridH,    header,        footer};
    };
    // In the first row 2880 twips are 1200 pixels and a gap is 300, so the grid is 3 * 1200 + 2 *
    // 300 = 4200 wide. The empty header has no height and sits at 300, the middle of the 600 pixel
    // top margin. The grid ends at 1200, and the footer lies halfway from there to the paper's
    // 6600, at 3900. With text, 10 points at 300 dpi are 42 pixels high, and (150 - 42) / 2 puts
    // that header at 54.
    const Case cases[] = {
        Row("three across with gaps at 600 dpi: nothing wrong", m_letter600,
            {.numAcross = 3, .gapAcross = 720, .leftMargin = 720, .topMargin = 1440}, 2880, 1440, 0, 4200,
            600, {0, 300, 5100, 300}, {0, 3900, 5100, 3900}),
        Row("600 x 300 dpi: heights and vertical gaps at 300",
            Metrics(600, 300, 5100, 3300, PixelRect{0, 0, 5100, 3300}),
            {.numDown = 2, .gapDown = 720, .leftMargin = 1440, .topMargin = 1440}, 1440, 1440, 0, 600, 750,
            {0, 150, 5100, 150}, {0, 2175, 5100, 2175}),
        Row("margins in the unprintable band; an empty header pushed up to the top margin", m_inset600, {},
            1440, 1440, 0x31, 600, 600, {100, 0, 5000, 0}, {100, 3600, 5000, 3600}),
        Row("a header above a top margin of 0 leaves the paper", m_letter600,
            {.leftMargin = 720, .headerText = "Class photographs", .textSize = 10}, 1440, 1440, 0x3, 600, 600,
            {0, -83, 5100, 0}, {0, 3600, 5100, 3600}),
        Row("... and with an unprintable band at the top", m_inset600,
            {.leftMargin = 720, .headerText = "Class photographs", .textSize = 10}, 1440, 1440, 0x13, 600,
            600, {100, -83, 5000, 0}, {100, 3600, 5000, 3600}),
        Row("a header that fits in the middle of the top margin", m_letter300,
            {.topMargin = 720, .headerText = "Lincoln", .textSize = 10}, 1440, 1440, 0, 300, 300,
            {0, 54, 2550, 96}, {0, 1875, 2550, 1875}),
        Row("a grid that ends at the paper's bottom: the footer below it, off the paper", m_letter300,
            {.numDown = 2, .footerText = "Page", .textSize = 11}, 1440, 7920, 0xC, 300, 3300, {0, 0, 2550, 0},
            {0, 3300, 2550, 3346}),
        Row("... with an odd footer height one pixel lower", m_letter300,
            {.numDown = 2, .footerText = "Page", .textSize = 7}, 1440, 7920, 0xC, 300, 3300, {0, 0, 2550, 0},
            {0, 3301, 2550, 3330}),
        Row("past the printable right edge and the paper's, and the printable bottom", m_inset600,
            {.numAcross = 2, .numDown = 3, .leftMargin = 720, .topMargin = 720}, 7200, 5040, 0x1C4, 6000,
            6300, {100, 150, 5000, 150}, {100, 6600, 5000, 6600}),
        Row("below the paper's bottom", m_inset600,
            {.numAcross = 2, .numDown = 4, .leftMargin = 720, .topMargin = 720}, 7200, 5040, 0x3CC, 6000,
            8400, {100, 150, 5000, 150}, {100, 8700, 5000, 8700}),
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PageLayout layout = LayoutOn(c.metrics);
        layout.setSettings(c.settings);
        layout.setTemplateSize(c.templateWidth, c.templateHeight);
        ASSERT_TRUE(layout.compute());
        // The whole mask is compared, so a surplus bit fails as well as a missing one: a grid that
        // ends exactly at the paper's 6600 must not set 0x200.
        EXPECT_EQ(layout.problems(), c.problems);
        EXPECT_EQ(layout.gridWidth(), c.gridW);
        EXPECT_EQ(layout.gridHeight(), c.gridH);
        EXPECT_EQ(layout.headerRect(), c.header);
        EXPECT_EQ(layout.footerRect(), c.footer);
    }
}

// An incomplete layout reports -1, which keeps it apart from 0, a complete layout with nothing
// wrong.
TEST_F(PageLayoutTest, IncompleteLayoutsHaveNoProblemsToReport)
{
    const DeviceMetrics& good = m_letter600;
    // Each row spoils one input and leaves the rest usable. Printable edges of 100 and 100, for
    // instance, leave no width although the paper is fine.
    const struct Case
    {
        const char* what;
        DeviceMetrics metrics;
        int across, down, width, height;
    } cases[] = {
        {"no horizontal resolution", Metrics(0, 600, 5100, 6600, {0, 0, 5100, 6600}), 1, 1, 1440, 1440},
        {"no paper height", Metrics(600, 600, 5100, 0, {0, 0, 5100, 6600}), 1, 1, 1440, 1440},
        {"no printable width", Metrics(600, 600, 5100, 6600, {100, 0, 100, 6600}), 1, 1, 1440, 1440},
        {"no templates across", good, 0, 1, 1440, 1440},
        {"a count read past 2^31 is negative", good, 1, int(4294967295u), 1440, 1440},
        {"no template width", good, 1, 1, 0, 1440},
        {"no template height", good, 1, 1, 1440, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PageLayout layout = LayoutOn(c.metrics);
        LayoutSettings settings;
        settings.numAcross = c.across;
        settings.numDown = c.down;
        layout.setSettings(settings);
        layout.setTemplateSize(c.width, c.height);
        EXPECT_FALSE(layout.compute());
        EXPECT_EQ(layout.problems(), -1);
    }
    // No printer was ever set here, so there are no metrics, and a valid template size alone does
    // not complete the layout.
    PageLayout none;
    none.setTemplateSize(1440, 1440);
    EXPECT_EQ(none.problems(), -1) << "without a printer";
}

TEST_F(PageLayoutTest, CountsAreBoundedAndTheTemplateSizeIsSetApart)
{
    PageLayout layout = LayoutOn(m_letter600);
    layout.setTemplateSize(1440, 720);
    LayoutSettings settings;
    settings.numAcross = 1000000;
    settings.numDown = 2;
    // The template size comes from setTemplateSize alone, so the 1440 x 720 set earlier must
    // survive this call.
    settings.templateWidth = 99; // not taken by setSettings
    layout.setSettings(settings);
    EXPECT_EQ(layout.settings().numAcross, LayoutSettings::kMaxCount);
    EXPECT_EQ(layout.settings().templateWidth, 1440);
    EXPECT_EQ(layout.settings().templateHeight, 720);
    ASSERT_TRUE(layout.compute());
    // The million is cut to 100 columns, each 1440 twips or 600 pixels wide, with no gaps between
    // them.
    EXPECT_EQ(layout.gridWidth(), 100 * 600);
    // The arguments are column, then row, both from zero: column 2 starts at 2 * 600 = 1200 and
    // row 1 at 300, as 720 twips are 300 pixels.
    EXPECT_EQ(layout.cellRect(2, 1), (PixelRect{1200, 300, 1800, 600}));
}

TEST_F(PageLayoutTest, APrinterThatFailsLeavesTheLayoutAsItWasAndAnEmptyNameClearsIt)
{
    const DeviceMetrics& metrics = m_letter600;
    PageLayout layout = LayoutOn(metrics);
    layout.setTemplateSize(1440, 1440);
    ASSERT_TRUE(layout.compute());
    // A failed change must not leave the new name with the old metrics: both stay those of
    // "office", and the layout still computes.
    EXPECT_THROW(layout.setPrinter(PrinterChoice{"broken", {}}), std::runtime_error);
    EXPECT_EQ(layout.printer().name, "office");
    EXPECT_EQ(layout.metrics(), metrics);
    EXPECT_TRUE(layout.compute());
    // The lambda would answer an empty name with the usual metrics, so cleared metrics show that
    // its answer is not used here.
    layout.setPrinter(PrinterChoice{});
    EXPECT_EQ(layout.metrics(), DeviceMetrics{});
    EXPECT_FALSE(layout.compute());
    // The template size outlives the cleared printer; setting a printer again is enough to
    // complete the layout.
    layout.setPrinter(PrinterChoice{"office", {}});
    EXPECT_TRUE(layout.compute());
}

TEST_F(PageLayoutTest, HeaderAndFooterAreDrawnInTheirRectangles)
{
    // Qt needs its application object before text can be drawn.
    printtest::EnsureGuiApplication();
    PageLayout layout = LayoutOn(Metrics(100, 100, 850, 1100, PixelRect{0, 0, 850, 1100}));
    LayoutSettings settings;
    settings.topMargin = 1440;
    settings.headerText = "HEADER";
    settings.footerText = "FOOTER";
    settings.textSize = 24;
    layout.setSettings(settings);
    layout.setTemplateSize(1440 * 5, 1440 * 5);
    ASSERT_EQ(layout.problems(), 0);
    // The image has the paper's size in pixels, so the layout's rectangles can be used on it
    // unchanged.
    QImage page(850, 1100, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    layout.drawHeaderAndFooter(painter);
    painter.end();
    // Counts dark pixels with the right and bottom edges excluded. Rows are clamped to the image
    // but columns are not, so a rectangle must stay within its width.
    const auto inked = [&](const PixelRect& r)
    {
        int dark = 0;
        for (int y = std::max(0, r.top); y < std::min(page.height(), r.bottom); ++y)
            for (int x = r.left; x < r.right; ++x)
                dark += qGray(page.pixel(x, y)) < 128;
        return dark;
    };
    const PixelRect header = layout.headerRect(), footer = layout.footerRect();
    // 24 points at 100 dpi are 33.3 pixels, rounded to 33.
    EXPECT_EQ(header.height(), 33);
    EXPECT_GT(inked(header), 50);
    EXPECT_GT(inked(footer), 50);
    // Five pixels next to each text are left out; everything between them, the grid's area
    // included, must stay white.
    EXPECT_EQ(inked(PixelRect{0, header.bottom + 5, 850, footer.top - 5}), 0);
}

// The font library keeps its configuration for the process's whole life; the sanitizer tree's
// leak check is told so (only in these tests, which draw texts).
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this function by its C name. The pattern drops leaks whose allocation
    // stack passes through that library; others are still reported.
    return "leak:libfontconfig.so\n";
}
