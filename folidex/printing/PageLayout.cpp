// The page layout: conversions, the grid, header and footer rectangles and the problem bits.
#include "folidex/printing/PageLayout.h"

#include "platform/win/Geometry.h"

#include <QFont>

#include <algorithm>

namespace folidex
{
PageLayout::PageLayout(PrinterMetricsSource source) : m_source(std::move(source)) {}

// Each setter calls this first: with m_computed cleared, the next compute() works the geometry out
// again. The printer, its metrics and the settings are kept.
void PageLayout::forget()
{
    m_computed = m_complete = false;
    m_problems = 0;
    m_headerHeight = m_footerHeight = 0;
    m_headerRect = m_footerRect = PixelRect{};
    m_gridWidth = m_gridHeight = 0;
}

void PageLayout::setPrinter(const PrinterChoice& printer)
{
    forget();
    if (printer.name.empty())
    {
        m_printer = printer;
        m_context = false;
        m_metrics = DeviceMetrics{};
        return;
    }
    if (!m_source)
        throw std::runtime_error("No printer access is available.");
    const DeviceMetrics metrics = m_source(printer); // throws: the layout stays as it was
    // Assigned only once the new metrics are in hand, so after a throw the old printer and metrics
    // still belong together and compute() rebuilds the old geometry.
    m_metrics = metrics;
    m_printer = printer;
    m_context = true;
}

void PageLayout::setSettings(const LayoutSettings& settings)
{
    forget();
    // The template size is saved here and put back below, because the assignment overwrites the
    // whole struct; only setTemplateSize() changes it.
    const int width = m_settings.templateWidth, height = m_settings.templateHeight;
    m_settings = settings;
    // A count typed or spun past any sheet would print blank pages without end.
    m_settings.numAcross = std::min(settings.numAcross, LayoutSettings::kMaxCount);
    m_settings.numDown = std::min(settings.numDown, LayoutSettings::kMaxCount);
    m_settings.templateWidth = width;
    m_settings.templateHeight = height;
}

void PageLayout::setTemplateSize(int width, int height)
{
    forget();
    m_settings.templateWidth = width;
    m_settings.templateHeight = height;
}

int PageLayout::toPixelsX(int twips) const
{
    // A twip is 1/1440 inch: 720 twips at 600 pixels per inch give 300 pixels.
    return ::MulDiv(twips, m_metrics.resolutionX, 1440);
}
int PageLayout::toPixelsY(int twips) const
{
    return ::MulDiv(twips, m_metrics.resolutionY, 1440);
}
int PageLayout::textHeight(int points) const
{
    // A point is 1/72 inch: 12 points at 600 pixels per inch are 100 pixels high.
    return ::MulDiv(points, m_metrics.resolutionY, 72);
}

bool PageLayout::compute()
{
    if (m_computed)
        return m_complete;
    const DeviceMetrics& m = m_metrics;
    const LayoutSettings& s = m_settings;
    m_complete = m_context && m.resolutionX > 0 && m.resolutionY > 0 && m.paper.width() > 0 &&
                 m.paper.height() > 0 && m.printable.width() > 0 && m.printable.height() > 0 &&
                 s.numAcross > 0 && s.numDown > 0 && s.templateWidth > 0 && s.templateHeight > 0;
    const int gapX = toPixelsX(s.gapAcross), gapY = toPixelsY(s.gapDown);
    const int left = toPixelsX(s.leftMargin), top = toPixelsY(s.topMargin);
    m_headerHeight = s.headerText.empty() ? 0 : textHeight(s.textSize);
    m_footerHeight = s.footerText.empty() ? 0 : textHeight(s.textSize);
    m_problems = 0;
    if (m_complete)
    {
        const PixelRect& pr = m.printable;
        if (top < pr.top)
            m_problems |= kTopAbovePrintable;
        if (left < pr.left)
            m_problems |= kLeftOfPrintable;
        const int64_t width = toPixelsX(s.templateWidth), height = toPixelsY(s.templateHeight);
        // n templates have n - 1 gaps between them: 3 of 500 pixels with gaps of 20 take 1540. The
        // sum is made in 64 bits because a long length times up to 100 can exceed an int.
        const int64_t gridW = s.numAcross * width + int64_t(gapX) * (s.numAcross - 1);
        const int64_t gridH = s.numDown * height + int64_t(gapY) * (s.numDown - 1);
        // Only the stored sizes are clamped; the tests below use the 64-bit sums, so a grid beyond
        // the limits still sets its bits. Negative gaps can make a sum negative, hence the lower
        // limit.
        m_gridWidth = int(std::clamp<int64_t>(gridW, INT32_MIN / 4, INT32_MAX / 4));
        m_gridHeight = int(std::clamp<int64_t>(gridH, INT32_MIN / 4, INT32_MAX / 4));
        if (left + gridW > pr.right)
            m_problems |= kPastPrintableRight;
        if (left + gridW > m.paper.width())
            m_problems |= kPastPaperRight;
        if (top + gridH > pr.bottom)
            m_problems |= kBelowPrintableBottom;
        if (top + gridH > m.paper.height())
            m_problems |= kBelowPaperBottom;

        // The header is centred between the paper's top edge and the grid, pushed down into the
        // printable area, then moved up again if it would run into the grid. With top 200, height
        // 100 and printable top 120 it goes from 50..150 to 120..220 and ends at 100..200 with
        // kHeaderMovedUp.
        PixelRect header{pr.left, (top - m_headerHeight) / 2, pr.right, 0};
        header.bottom = header.top + m_headerHeight;
        if (header.top < pr.top)
        {
            header.top = pr.top;
            header.bottom = header.top + m_headerHeight;
        }
        if (header.bottom > top)
        {
            header.bottom = top;
            header.top = top - m_headerHeight;
            m_problems |= kHeaderMovedUp;
        }
        if (header.top < 0)
            m_problems |= kHeaderAbovePaper;
        m_headerRect = header;

        // The footer is centred between the grid's end and the paper's bottom edge: grid end 3000,
        // paper height 3300 and footer height 100 give 3100..3200.
        const int g = top + m_gridHeight;
        PixelRect footer{pr.left, g + (m.paper.height() - m_footerHeight - g) / 2, pr.right, 0};
        footer.bottom = footer.top + m_footerHeight;
        if (footer.bottom > m.paper.height())
        {
            const int excess = footer.bottom - m.paper.height();
            footer.top += excess;
            footer.bottom += excess;
        }
        if (footer.top < g)
        {
            footer.top = g;
            footer.bottom = g + m_footerHeight;
            m_problems |= kFooterMovedOrBelowPaper;
        }
        if (footer.bottom > pr.bottom)
            m_problems |= kFooterBelowPrintable;
        if (footer.bottom > m.paper.height())
            m_problems |= kFooterMovedOrBelowPaper;
        m_footerRect = footer;
    }
    // Also set for an incomplete layout, so that a false result is remembered too until a setter
    // calls forget().
    m_computed = true;
    return m_complete;
}

int PageLayout::problems()
{
    return compute() ? m_problems : -1;
}

PixelRect PageLayout::cellRect(int column, int row)
{
    compute();
    const int width = toPixelsX(m_settings.templateWidth), height = toPixelsY(m_settings.templateHeight);
    // Size and gap are each rounded to pixels before they are multiplied, as in compute(), so the
    // cells are evenly spaced and the last one ends where the grid does.
    const int left = toPixelsX(m_settings.leftMargin) + column * (width + toPixelsX(m_settings.gapAcross));
    const int top = toPixelsY(m_settings.topMargin) + row * (height + toPixelsY(m_settings.gapDown));
    return PixelRect{left, top, left + width, top + height};
}

void PageLayout::drawHeaderAndFooter(QPainter& painter)
{
    compute();
    const QFont remembered = painter.font();
    const auto draw = [&](int height, const PixelRect& r, const std::string& text)
    {
        if (height == 0)
            return;
        QFont font; // the system's default face, normal weight, no italic, underline or strike-out
        // Sized in pixels, not points, because the painter's units are the printer's pixels and
        // the device's resolution must not scale the text again.
        font.setPixelSize(std::max(1, std::abs(height)));
        painter.setFont(font);
        const QRect rect(r.left, r.top, r.width(), r.height());
        painter.drawText(rect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                         QString::fromStdString(text));
    };
    draw(m_headerHeight, m_headerRect, m_settings.headerText);
    draw(m_footerHeight, m_footerRect, m_settings.footerText);
    painter.setFont(remembered);
}
} // namespace folidex
