// The model of one printed page: the printer and its device metrics, the grid of templates with
// its margins and gaps, the one-line header and footer, and the problems of the arrangement.
#pragma once

#include <QPainter>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace folidex
{
/// The printer a layout prints on: its name and its device settings (the program's own option
/// bytes).
struct PrinterChoice
{
    std::string name;
    std::vector<uint8_t> settings;
    friend bool operator==(const PrinterChoice&, const PrinterChoice&) = default;
};

/// A rectangle in device pixels; right and bottom exclusive.
struct PixelRect
{
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

/// The printer's page in device pixels: resolutions, the paper from (0, 0) and the printable
/// area; all zero without a printer.
struct DeviceMetrics
{
    int resolutionX = 0, resolutionY = 0;
    PixelRect paper;
    PixelRect printable;
    friend bool operator==(const DeviceMetrics&, const DeviceMetrics&) = default;
};

/// The arrangement the user chooses: lengths in twips, the text size in points.
struct LayoutSettings
{
    /// Counts of templates across and down are kept within 1 to this; anything at or below 0
    /// makes the layout incomplete.
    static constexpr int kMaxCount = 100;

    int numAcross = 1;
    int numDown = 1;
    int gapAcross = 0;
    int gapDown = 0;
    int leftMargin = 0;
    int topMargin = 0;
    int templateWidth = 0;
    int templateHeight = 0;
    std::string headerText;
    std::string footerText;
    int textSize = 0;
};

/// The problem bits of a complete layout.
enum LayoutProblem : int
{
    kHeaderMovedUp = 0x1,
    kHeaderAbovePaper = 0x2,
    kFooterBelowPrintable = 0x4,
    kFooterMovedOrBelowPaper = 0x8,
    kTopAbovePrintable = 0x10,
    kLeftOfPrintable = 0x20,
    kPastPrintableRight = 0x40,
    kPastPaperRight = 0x80,
    kBelowPrintableBottom = 0x100,
    kBelowPaperBottom = 0x200,
};

/// The printer access a layout asks for the metrics of a chosen printer (the information
/// context): a failure throws a std::runtime_error whose text says why.
using PrinterMetricsSource = std::function<DeviceMetrics(const PrinterChoice&)>;

class PageLayout
{
public:
    explicit PageLayout(PrinterMetricsSource source = {});

    /// Forgets the geometry. An empty name clears the printer and its metrics; otherwise the
    /// metrics are asked of the printer access, and a failure leaves the layout unchanged.
    void setPrinter(const PrinterChoice& printer);
    const PrinterChoice& printer() const { return m_printer; }
    const DeviceMetrics& metrics() const { return m_metrics; }
    bool hasPrinter() const { return m_context; }

    /// Takes everything but the template size.
    void setSettings(const LayoutSettings& settings);
    const LayoutSettings& settings() const { return m_settings; }
    /// Twips.
    void setTemplateSize(int width, int height);

    /// True when the layout is complete (computed once per change).
    bool compute();
    /// The problem bits of a complete layout, else -1.
    int problems();

    /// Valid after compute: device pixels, paper coordinates.
    int headerHeight() { return compute(), m_headerHeight; }
    int footerHeight() { return compute(), m_footerHeight; }
    PixelRect headerRect() { return compute(), m_headerRect; }
    PixelRect footerRect() { return compute(), m_footerRect; }
    int gridWidth() { return compute(), m_gridWidth; }
    int gridHeight() { return compute(), m_gridHeight; }
    /// The cell of a template (column, row from 0) in device pixels.
    PixelRect cellRect(int column, int row);

    /// Twips to device pixels: widths, horizontal gaps and the left margin horizontally,
    /// the rest vertically.
    int toPixelsX(int twips) const;
    int toPixelsY(int twips) const;
    /// A text size in points as a pixel height.
    int textHeight(int points) const;

    /// Draws the header and footer texts, each centred on one line in its rectangle in the
    /// system's default face at its height, on a painter whose units are the printer's pixels.
    void drawHeaderAndFooter(QPainter& painter);

private:
    void forget();

    PrinterMetricsSource m_source;
    PrinterChoice m_printer;
    DeviceMetrics m_metrics;
    bool m_context = false;
    LayoutSettings m_settings;

    bool m_computed = false;
    bool m_complete = false;
    int m_problems = 0;
    int m_headerHeight = 0, m_footerHeight = 0;
    PixelRect m_headerRect, m_footerRect;
    int m_gridWidth = 0, m_gridHeight = 0;
};
} // namespace folidex
