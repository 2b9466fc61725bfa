/*
 * Fills templates with records, draws them into a temporary PDF and hands the finished file to the
 * output. PrintRun() checks the layout and lets the output prepare, then makes sure a Qt
 * application exists, because text cannot be painted without one. Pages opens each page with its
 * header and footer and supplies the painter that the templates are rendered on, in the printer's
 * pixels. An exception while drawing, cancelling included, leaves before delivery, and the
 * destructors end the painting and remove the folder.
 */
#include "folidex/printing/PrintRun.h"

#include "folidex/data/TempFile.h"
#include "folidex/printing/TemplateFields.h"
#include "folidex/printing/TemplateFiles.h"

#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace folidex
{
namespace
{
constexpr uint32_t kInvalidParameter = 87;
constexpr char kUnableToLoad[] = "Unable to load template file.";

/// A private folder for the document while it is drawn, removed with everything in it.
class ScratchDocument
{
public:
    ScratchDocument()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "folidex-print-XXXXXX").string();
        // mkdtemp writes the name it chose over the X's in the string itself, so m_folder is set
        // from it only afterwards. The folder is open to its owner alone.
        if (!::mkdtemp(pattern.data()))
            throw win32_error::FromErrno(errno, pattern);
        m_folder = pattern;
    }
    ~ScratchDocument()
    {
        // With an error_code remove_all does not report failures by throwing, which matters in a
        // destructor that may run during another exception.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    std::string path() const { return m_folder + "/document.pdf"; }

private:
    std::string m_folder;
};

/// The pages of one document on a PDF writer whose units are the printer's pixels.
class Pages
{
public:
    Pages(PageLayout& layout, const std::string& path)
        : m_layout(layout), m_writer(QString::fromStdString(path))
    {
        const DeviceMetrics& m = layout.metrics();
        m_writer.setTitle(QString::fromLatin1(kPrintDocumentName));
        m_writer.setCreator(QString::fromLatin1(kPrintDocumentName));
        m_writer.setResolution(m.resolutionX);
        // Pixels become points: 5100 pixels at 600 per inch are 612 points. ExactMatch keeps Qt
        // from swapping the size for a similar standard one. The zero margins below put (0, 0) at
        // the paper's corner, where the layout counts from.
        m_writer.setPageSize(QPageSize(QSizeF(double(m.paper.width()) / m.resolutionX * 72.0,
                                              double(m.paper.height()) / m.resolutionY * 72.0),
                                       QPageSize::Point, QString(), QPageSize::ExactMatch));
        m_writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    }
    ~Pages()
    {
        if (m_painter.isActive())
            m_painter.end();
    }

    /// Starts a page with its header and footer.
    QPainter& start()
    {
        // begin() already opens the first page, so newPage() is only for the later ones.
        if (m_count == 0)
        {
            if (!m_painter.begin(&m_writer))
                throw std::runtime_error("The document could not be started.");
        }
        else if (!m_writer.newPage())
            throw std::runtime_error("A page could not be started.");
        ++m_count;
        m_painter.resetTransform();
        const DeviceMetrics& m = m_layout.metrics();
        // The writer has one resolution, the horizontal one, so vertical pixels are scaled to it:
        // at 600 by 300 the factor is 2. The reset above keeps the factors from multiplying from
        // page to page.
        if (m.resolutionY != m.resolutionX)
            m_painter.scale(1.0, double(m.resolutionX) / m.resolutionY);
        m_layout.drawHeaderAndFooter(m_painter);
        return m_painter;
    }
    /// Ends the document; false when nothing was drawn.
    bool finish()
    {
        if (m_count == 0)
            return false;
        if (!m_painter.end())
            throw std::runtime_error("The document could not be finished.");
        return true;
    }
    int count() const { return m_count; }

private:
    PageLayout& m_layout;
    QPdfWriter m_writer;
    QPainter m_painter;
    int m_count = 0;
};

void DrawStudent(QPainter& painter, PageLayout& layout, const std::string& templatePath, bool horizontal,
                 const std::string& graphicsDir, const SubjectPrintRecord& record, const PixelRect& cell)
{
    // Loaded afresh for each side and record, so nothing filled in for one carries over to the
    // next.
    PrintTemplate version;
    if (!version.load(templatePath, horizontal, true))
        throw std::runtime_error(kUnableToLoad);
    const DeviceMetrics& m = layout.metrics();
    FillTemplate(version, graphicsDir, record, m.resolutionX, TextDrawing::Characters);
    version.render(painter, m.resolutionX, m.resolutionY,
                   QRect(cell.left, cell.top, cell.width(), cell.height()));
}
} // namespace

void EnsureDrawingApplication()
{
    if (QGuiApplication::instance())
        return;
    // Kept for the whole process: the fonts and pictures drawn later belong to it.
    qputenv("QT_NO_GLIB", "1");
    // QGuiApplication keeps references to argc and argv, so these must live as long as it does.
    static int argc = 3;
    static char name[] = "Folidex", option[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    (void)application;
}

int PrintRun(PageLayout& layout, const std::string& templatePath, const std::string& graphicsDir,
             Print::Subjects& subjects, PrintOutput& output, const std::atomic<bool>* cancel)
{
    if (!layout.compute())
        throw win32_error(kInvalidParameter);
    // Where the document goes is known before it is drawn (a print server that does not
    // answer is said at once).
    output.prepare(layout.printer());
    // Asked before each record and once more before the document is finished; a null pointer means
    // the run cannot be cancelled.
    const auto checkCancel = [cancel]
    {
        if (cancel && cancel->load())
            throw PrintCancelled();
    };
    EnsureDrawingApplication();
    const ScratchDocument scratch;
    int pages = 0;
    {
        // The inner block ends the writer's life before deliver(), so the file is complete and
        // closed when it is handed over.
        Pages document(layout, scratch.path());
        const LayoutSettings& s = layout.settings();
        const PixelRect first = layout.cellRect(0, 0);
        // With one cell per page and both versions at hand, each record takes two pages in a row,
        // so 3 records give 6 pages.
        if (s.numAcross == 1 && s.numDown == 1 && HasBothVersions(templatePath))
        {
            while (subjects.remaining() > 0)
            {
                checkCancel();
                const SubjectPrintRecord* record = subjects.next();
                if (!record)
                    break;
                DrawStudent(document.start(), layout, templatePath, true, graphicsDir, *record, first);
                QPainter& back = document.start();
                DrawStudent(back, layout, templatePath, false, graphicsDir, *record, first);
                layout.drawHeaderAndFooter(back);
            }
        }
        else
        {
            bool more = subjects.remaining() > 0;
            while (more)
            {
                QPainter& painter = document.start();
                for (int row = 0; row < s.numDown && more; ++row)
                    for (int column = 0; column < s.numAcross && more; ++column)
                    {
                        checkCancel();
                        PrintTemplate version;
                        if (!version.load(templatePath, true, true))
                            throw std::runtime_error(kUnableToLoad);
                        const SubjectPrintRecord* record = subjects.next();
                        if (!record)
                        {
                            more = false;
                            break;
                        }
                        const DeviceMetrics& m = layout.metrics();
                        FillTemplate(version, graphicsDir, *record, m.resolutionX, TextDrawing::Characters);
                        const PixelRect cell = layout.cellRect(column, row);
                        version.render(painter, m.resolutionX, m.resolutionY,
                                       QRect(cell.left, cell.top, cell.width(), cell.height()));
                    }
                // Asked before another page is started: 12 records on a grid of 2 by 3 end after 2
                // pages, without a blank third.
                more = more && subjects.remaining() > 0;
            }
        }
        checkCancel();
        if (!document.finish())
            return 0;
        pages = document.count();
    }
    // The scratch folder still exists here but goes when this function returns, so the output must
    // be done with the path by the end of deliver().
    output.deliver(scratch.path(), layout.printer(), kPrintDocumentName);
    return pages;
}
} // namespace folidex
