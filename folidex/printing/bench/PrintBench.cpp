// A timed comparison, printed as a ratio (best of several rounds each): one page of 2 x 2 filled
// templates at 600 dpi through the print run (every cell loads the template afresh, fills it
// with its student's picture decoded from its file and name, and draws it on the PDF page with
// the header and footer; the document is written to a file), against decoding the same four
// pictures and drawing the four templates, loaded and filled once beforehand, on a 600 dpi PDF
// page alone.
#include "folidex/printing/tests/PrintOutputFixtures.h"

#include "folidex/printing/PrintRun.h"
#include "folidex/printing/TemplateFields.h"
#include "folidex/printing/TemplateFiles.h"
#include "platform/engine/Engine.h"
#include "platform/win/Text.h"
#include "shared/design/elements/DesignElementKinds.h"

#include <QPageSize>
#include <QPdfWriter>

#include <chrono>
#include <cstdio>
#include <functional>

using namespace folidex;
using namespace printtest;

namespace
{
// Builds one card template and four JPEG pictures in a scratch folder, sets up a 2 x 2 page, and
// times two ways of producing that page as a PDF. Both ways go through BestMs, which keeps the
// fastest round so that a single disturbed round does not count. They share the pictures, the
// template file and the page layout, whose cells are usable for the comparison once the template
// has been measured. The second way draws templates that were loaded and filled before its clock
// starts.
double BestMs(int rounds, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    return best;
}

// Each call creates a new bitmap and loads the file into it, so every round pays for the loading
// again. Null when either step fails.
ComPtr<jvxImage::IBitmap> Decode(const std::string& path)
{
    ComPtr<jvxImage::IBitmap> bitmap = jvxImage::CreateBitmap();
    const std::u16string name = Utf8ToUtf16(path);
    if (!bitmap || FAILED(bitmap->LoadFile(name.c_str(), 0)))
        return nullptr;
    return bitmap;
}

/// A photograph-like picture of 1200 x 1600 pixels saved as JPEG.
void SavePicture(const std::string& path, int variant)
{
    QImage image(1200, 1600, QImage::Format_RGB32);
    // The variant shifts red and blue, so the four files differ; the mask wraps each channel into
    // 0 to 255. At x 10, y 20 and variant 1 the colour is 110, 103, 47.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(
                x, y,
                qRgb((x * 7 + variant * 40) & 255, (y * 5 + x / 3) & 255, ((x ^ y) + variant * 17) & 255));
    image.save(QString::fromStdString(path), "JPG", 90);
}

/// Students whose pictures are decoded from their files when the run asks for them.
class PictureFiles final : public Print::Subjects
{
public:
    explicit PictureFiles(std::vector<std::string> paths) : m_paths(std::move(paths)) {}
    // Cannot wrap below zero, as next() stops advancing at the end of the list.
    size_t remaining() const override { return m_paths.size() - m_next; }
    // The returned pointer refers to the one record held here, which the following call
    // overwrites, so a caller must be done with a student before asking for another.
    const SubjectPrintRecord* next() override
    {
        if (m_next >= m_paths.size())
            return nullptr;
        m_record = SubjectPrintRecord{};
        // The index advances here, so the name below counts from one: the first path belongs to
        // "Student 1".
        m_record.picture = Decode(m_paths[m_next++]);
        m_record.studentColumns = {Db::Column{1, vt_str, "Name"}};
        m_record.studentValues = {variant::Str("Student " + std::to_string(m_next))};
        return &m_record;
    }

private:
    std::vector<std::string> m_paths;
    size_t m_next = 0;
    SubjectPrintRecord m_record;
};

// A fixed device in place of a real printer: 5100 x 6600 pixels at 600 dpi are 8.5 x 11 inches.
// The printable area leaves out 150 pixels (0.25 inch) at the sides and 300 (0.5 inch) at top and
// bottom.
DeviceMetrics Letter600()
{
    DeviceMetrics m;
    m.resolutionX = m.resolutionY = 600;
    m.paper = PixelRect{0, 0, 5100, 6600};
    m.printable = PixelRect{150, 300, 4950, 6300};
    return m;
}
} // namespace

int main()
{
    EnsureGuiApplication();
    ScratchFolder dir;
    const std::string card = dir / "card.pit";
    const ComPtr<IUnknown> hole = DesignElementOf(kToolHole, {});
    const ComPtr<IUnknown> name = DesignElementOf(kToolText, {{u"text", u"@name"}});
    [&]
    {
        SaveTemplate(card, LayoutSize{kUnitInch, 2, 2.5, 0},
                     [&](jvxImage::IComposite* layout)
                     {
                         // Centre, then size: the picture covers 0.2 to 1.8 inches across and 0.1
                         // to 2.0 down, the caption below it 2.1 to 2.4 down, so the two do not
                         // overlap on the 2 x 2.5 inch card.
                         const jvxImage::TJvxFrame picture{kUnitInch, 1, 1.05, 1.6, 1.9, 0};
                         const jvxImage::TJvxFrame caption{kUnitInch, 1, 2.25, 1.8, 0.3, 0};
                         layout->Insert(-1, hole.Get(), &picture);
                         layout->Insert(-1, name.Get(), &caption);
                     });
    }();
    std::vector<std::string> pictures;
    for (int i = 0; i < 4; ++i)
    {
        pictures.push_back(dir / ("student" + std::to_string(i) + ".jpg"));
        SavePicture(pictures.back(), i);
    }

    // Whatever printer is chosen, the layout is given the fixed metrics, so the result does not
    // depend on installed printers.
    PageLayout layout([](const PrinterChoice&) { return Letter600(); });
    layout.setPrinter(PrinterChoice{"bench", {}});
    LayoutSettings s;
    s.numAcross = s.numDown = 2;
    s.gapAcross = s.gapDown = 360;
    s.leftMargin = 720;
    s.topMargin = 1440;
    s.headerText = "Lincoln Elementary 2026";
    s.footerText = "Class pictures";
    s.textSize = 12;
    layout.setSettings(s);
    PrintTemplate measured;
    if (!measured.load(card, false, false))
    {
        std::fprintf(stderr, "the template did not load\n");
        return 1;
    }
    // The size is passed in twips, 2880 x 3600 for this card.
    layout.setTemplateSize(measured.width(), measured.height());

    const int rounds = 7;
    const double run = BestMs(rounds,
                              [&]
                              {
                                  // The students are used up by a run, so each round needs a new
                                  // source starting at the first picture.
                                  PictureFiles students(pictures);
                                  PdfFileOutput output(dir / "run.pdf");
                                  PrintRun(layout, card, dir.path(), students, output);
                              });

    // The peer: the templates loaded and filled once, outside the timing.
    std::vector<PrintTemplate> filled(4);
    {
        PictureFiles students(pictures);
        for (PrintTemplate& t : filled)
        {
            // Loaded for printing, unlike the measured copy above.
            t.load(card, true, true);
            // Filled at the page's 600 pixels per inch instead of the default 300.
            FillTemplate(t, dir.path(), *students.next(), 600);
        }
    }
    const double alone = BestMs(rounds,
                                [&]
                                {
                                    // The decoded bitmaps are dropped at once, since the filled
                                    // templates already have their pictures; the loop only adds
                                    // the decoding cost that the print run also bears.
                                    for (const std::string& p : pictures)
                                        if (!Decode(p))
                                            std::fprintf(stderr, "a picture did not decode\n");
                                    QPdfWriter writer(QString::fromStdString(dir / "alone.pdf"));
                                    writer.setResolution(600);
                                    writer.setPageSize(QPageSize(QPageSize::Letter));
                                    // Without margins the painter's origin is the corner of the
                                    // sheet and the page measures the same 5100 x 6600 pixels as
                                    // the layout's paper.
                                    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
                                    QPainter painter(&writer);
                                    for (int i = 0; i < 4; ++i)
                                    {
                                        // Column, then row: 0 to 3 give (0,0), (1,0), (0,1) and
                                        // (1,1).
                                        const PixelRect c = layout.cellRect(i % 2, i / 2);
                                        filled[size_t(i)].render(painter, 600, 600,
                                                                 QRect(c.left, c.top, c.width(), c.height()));
                                    }
                                    // Ending the painter completes the PDF, so that work is timed
                                    // too.
                                    painter.end();
                                });
    // The ratio is only reported: 300 ms against 200 ms prints 1.50, and the exit code stays 0
    // whatever the ratio is.
    std::printf("one page of 2 x 2 filled templates at 600 dpi: print run %.1f ms, decoding the four "
                "pictures and drawing the four templates alone %.1f ms: ratio %.2f (goal <= 1.5)\n",
                run, alone, run / alone);
    return 0;
}
