// The template files of the export's templates folder: what is listed, what is refused, the
// sizes measured in twips and the versions loaded.
#include "TemplateFixtures.h"

#include "folidex/printing/TemplateFiles.h"
#include "platform/engine/ImageElement.h"
#include "shared/engine/qt/BitmapImage.h"

#include <QImage>
#include <QPainter>

#include <fstream>
#include <set>

using namespace folidex;
using namespace printtest;

namespace
{
// The set makes a comparison independent of the order of the listing; a name listed twice would
// count once.
std::set<std::string> Names(const std::vector<TemplateEntry>& entries)
{
    std::set<std::string> names;
    for (const TemplateEntry& e : entries)
        names.insert(e.name);
    return names;
}

// The stream is a temporary, so the file is written and closed before the function returns.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}
} // namespace

TEST(TemplateFiles, TheFolderListsTheTemplatesTheViewerPrints)
{
    ScratchFolder dir;
    const LayoutSize size{kUnitInch, 3.5, 5, 0};
    SaveTemplate(dir / "Portrait.pit", size, {}, true);
    SaveTemplate(dir / "Class sheet.pit", size);
    SaveTemplate(dir / "Bad marker.pit", size);
    // Header bytes 0 to 4 must hold the expected marker; this file differs from a listed one in
    // nothing else.
    PatchHeader(dir / "Bad marker.pit", 0, "@qvx@");
    SaveTemplate(dir / "Schema two.pit", size);
    // The length is given because the text starts with a zero byte: without it the string would be
    // empty and nothing would be patched.
    PatchHeader(dir / "Schema two.pit", 5, std::string("\x00\x02", 2));
    SaveTemplate(dir / "Schema zero.pit", size);
    PatchHeader(dir / "Schema zero.pit", 5, std::string("\xFF\x00", 2));
    // Kind 0 instead of the default 2: a well-formed file of another kind is not listed.
    SaveTemplate(dir / "Other kind.pit", LayoutSize{kUnitInch, 4, 6, 0}, {}, false, 0);
    SaveTemplate(dir / "Short.pit", size);
    {
        // A header cut after the identifier: the texts are missing.
        ComPtr<IStorage> root =
            OpenDesignStorage(DesignLocation(QString::fromStdString(dir / "Short.pit")), true, true);
        ComPtr<IStream> header;
        root->OpenStream(u"@Header", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                         header.ReleaseAndGetAddressOf());
        ULARGE_INTEGER length{};
        // 31 bytes still hold the marker at offset 0 and the two bytes at offset 5, so the file is
        // refused for what is missing behind them.
        length.QuadPart = 31;
        header->SetSize(length);
        header.Reset();
        // The root is released at the end of this block, so the file is no longer held open when
        // the folder is listed.
        root->Commit(STGC_DEFAULT);
    }
    // The last cases are about the place and not the content: a valid template with a leading dot,
    // a text file, a valid template in a subfolder and a folder whose name ends in .pit.
    SaveTemplate(dir / ".Hidden.pit", size);
    WriteText(dir / "notes.pit", "not a compound file\n");
    std::filesystem::create_directory(dir / "more");
    SaveTemplate(dir / "more/Inner.pit", size);
    std::filesystem::create_directory(dir / "Folder.pit");

    const std::vector<TemplateEntry> entries = ListTemplates(dir.path());
    EXPECT_EQ(Names(entries), (std::set<std::string>{"Portrait", "Class sheet"}));
    // The name is the file name without its extension, and the path is built from the folder as it
    // was passed in.
    for (const TemplateEntry& e : entries)
        EXPECT_EQ(e.path, dir / (e.name + ".pit"));
    EXPECT_TRUE(ListTemplates(dir / "missing").empty());
}

TEST(TemplateFiles, SizesAreMeasuredInTwipsFromEveryUnit)
{
    ScratchFolder dir;
    // An inch has 1440 twips: 3.5 x 1440 = 5040 and 5 x 1440 = 7200. 88.9 mm / 25.4 is 3.5 inches
    // and 127 mm is 5. The twip case shows rounding to the nearest: 5040.4 goes down and 7199.6
    // goes up. The abstract unit has no physical length, so the load fails and both sizes stay 0.
    const struct
    {
        const char* file;
        LayoutSize size;
        bool loads;
        int width, height;
    } cases[] = {
        {"inch.pit", {kUnitInch, 3.5, 5, 0}, true, 5040, 7200},
        {"mm.pit", {kUnitMillimetre, 88.9, 127, 0}, true, 5040, 7200},
        {"twip.pit", {kUnitTwip, 5040.4, 7199.6, 0}, true, 5040, 7200},
        {"abstract.pit", {kUnitAbstract, 3.5, 5, 0}, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        SaveTemplate(dir / c.file, c.size);
        PrintTemplate version;
        EXPECT_EQ(version.load(dir / c.file, true, false), c.loads);
        EXPECT_EQ(version.width(), c.width);
        EXPECT_EQ(version.height(), c.height);
        EXPECT_FALSE(version.printing());
    }
}

TEST(TemplateFiles, VersionsFallBackToDefaultAndBothOrientationsAreFound)
{
    ScratchFolder dir;
    const LayoutSize size{kUnitInch, 3.5, 5, 0};
    SaveTemplate(dir / "two.pit", size, {}, true);
    SaveTemplate(dir / "one.pit", size);
    WriteText(dir / "text.pit", "@qvk@");
    EXPECT_TRUE(HasBothVersions(dir / "two.pit"));
    EXPECT_FALSE(HasBothVersions(dir / "one.pit"));
    EXPECT_FALSE(HasBothVersions(dir / "text.pit"));
    EXPECT_FALSE(HasBothVersions(dir / "none.pit"));

    // One object serves all the loads below, so each load has to replace what the one before left.
    PrintTemplate version;
    for (bool horizontal : {true, false})
    {
        ASSERT_TRUE(version.load(dir / "one.pit", horizontal, true)) << "Default for both";
        EXPECT_EQ(version.width(), 5040);
        EXPECT_EQ(version.height(), 7200);
        EXPECT_TRUE(version.printing());
    }
    ASSERT_TRUE(version.load(dir / "two.pit", true, true));
    // This load leaves a version in the object, which the failing load after it must release.
    ASSERT_TRUE(version.load(dir / "two.pit", false, true));
    EXPECT_FALSE(version.load(dir / "text.pit", true, true));
    EXPECT_FALSE(version.loaded()) << "a failed load releases the version it had";
    EXPECT_EQ(version.width(), 0);
}

TEST(TemplateFiles, AVersionIsDrawnAtItsPhysicalSizeCentredInItsCell)
{
    printtest::EnsureGuiApplication();
    ScratchFolder dir;
    SaveTemplate(dir / "red.pit", LayoutSize{kUnitInch, 3.5, 5, 0},
                 [](jvxImage::IComposite* layout)
                 {
                     QImage red(4, 4, QImage::Format_RGB32);
                     red.fill(qRgb(255, 0, 0));
                     ComPtr<jvxImage::IImage> element(
                         static_cast<jvxImage::IImage*>(new jvxImage::ImageElement));
                     element->SetContent(jvxImage::BitmapFromImage(red).Get());
                     // The first two numbers are the centre of the frame: 1.75 and 2.5 are half of
                     // 3.5 and 5, so the element covers the whole layout.
                     const jvxImage::TJvxFrame frame{kUnitInch, 1.75, 2.5, 3.5, 5, 0};
                     layout->Insert(-1, element.Get(), &frame);
                 });
    PrintTemplate version;
    ASSERT_TRUE(version.load(dir / "red.pit", false, true));
    // At 100 dots per inch, 3.5 x 5 inches are 350 x 500 pixels. In the second cell the spare 100
    // x 100 pixels are halved: 50 + 50 = 100 and 20 + 50 = 70. In the third, 200 dots per inch
    // across double the width only.
    const struct
    {
        int rx, ry;
        QRect cell, drawn;
    } cases[] = {
        {100, 100, QRect(0, 0, 350, 500), QRect(0, 0, 350, 500)},
        {100, 100, QRect(50, 20, 450, 600), QRect(100, 70, 350, 500)}, // centred in a larger cell
        {200, 100, QRect(0, 0, 700, 500), QRect(0, 0, 700, 500)},      // two resolutions
    };
    for (const auto& c : cases)
    {
        QImage page(800, 700, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            // The painter must end before the pixels are read, hence the block around it.
            QPainter painter(&page);
            version.render(painter, c.rx, c.ry, c.cell);
        }
        // Grows to the bounding box of the red pixels. White is left out by its green of 255, and
        // the limits tolerate slightly blended edges.
        QRect red;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qRed(page.pixel(x, y)) > 200 && qGreen(page.pixel(x, y)) < 50)
                    red |= QRect(x, y, 1, 1);
        EXPECT_EQ(red, c.drawn) << c.rx << " x " << c.ry;
    }
}
