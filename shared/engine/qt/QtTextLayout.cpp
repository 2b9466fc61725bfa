/*
 * Lays out and paints the engine's text with one unwrapped QTextLayout per paragraph. Layout turns
 * each paragraph into a line with its top, bottom, baseline and caret positions, and keeps the
 * paragraphs' shapes in a process-wide cache behind a mutex, so unchanged paragraphs are not
 * measured again. Draw lays the paragraphs out once more and paints them at the tops found by
 * Layout, so it needs the result that belongs to the same input. InvertSelection works from that
 * result alone. The device handle in all three is a QPainter pointer.
 */
#include "shared/engine/qt/QtTextLayout.h"

#include <QFont>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPalette>
#include <QTextLayout>

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace jvxImage
{
namespace
{
// An empty face keeps the application's default family. Sizes are rounded to whole pixels and held
// at 1 or more, since Qt refuses a pixel size of 0: 12.6 gives 13 and 0.3 gives 1.
QFont FontOf(const TextStyle& style)
{
    QFont font;
    if (!style.face.empty())
        font.setFamily(QString::fromStdU16String(style.face));
    font.setPixelSize(std::max(1, int(std::lround(style.pixelSize))));
    font.setBold(style.effects & CFE_BOLD);
    font.setItalic(style.effects & CFE_ITALIC);
    font.setUnderline(style.effects & CFE_UNDERLINE);
    return font;
}

// A COLORREF holds red in its lowest byte, the reverse of Qt's packed colours: 0xFF8040 is red
// 0x40, green 0x80, blue 0xFF.
QColor ColourOf(COLORREF colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

/// One paragraph laid out on one unwrapped line; `x` is where the line starts.
struct LaidParagraph
{
    std::unique_ptr<QTextLayout> layout;
    double x = 0;
};

// The mark's style is the base font: it applies to characters that no run covers and gives an
// empty paragraph its line height. Without a device Qt measures for the screen.
LaidParagraph LayOutParagraph(const TextLayoutInput& input, const TextParagraphInput& paragraph,
                              QPaintDevice* device)
{
    LaidParagraph laid;
    const QString text = QString::fromStdU16String(paragraph.text);
    laid.layout = device ? std::make_unique<QTextLayout>(text, FontOf(paragraph.markStyle), device)
                         : std::make_unique<QTextLayout>(text, FontOf(paragraph.markStyle));
    QVector<QTextLayout::FormatRange> formats;
    for (const TextParagraphInput::Run& run : paragraph.runs)
    {
        QTextLayout::FormatRange range;
        range.start = run.start;
        range.length = run.count;
        range.format.setFont(FontOf(run.style));
        range.format.setForeground(ColourOf(run.style.colour));
        formats.push_back(range);
    }
    laid.layout->setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    laid.layout->setTextOption(option);
    laid.layout->beginLayout();
    QTextLine line = laid.layout->createLine();
    // Wide enough that the line is not limited by the frame. Alignment is therefore worked out
    // below from the natural width, as Qt would align within these ten million pixels.
    if (line.isValid())
        line.setLineWidth(1e7);
    laid.layout->endLayout();
    const double width = line.isValid() ? line.naturalTextWidth() : 0;
    laid.x = input.left + paragraph.indent;
    // With a width of 200, an indent of 20 and text 80 wide, the room is 100: centring adds 50 and
    // right alignment 100. Text wider than the frame makes the room negative, so centred text juts
    // out on both sides.
    const double room = input.width - paragraph.indent - width;
    if (paragraph.alignment == 1)
        laid.x += room / 2;
    else if (paragraph.alignment == 2)
        laid.x += room;
    return laid;
}

// An inactive painter counts as no device, so the text is measured for the screen.
QPaintDevice* DeviceOf(TextDevice dc)
{
    auto* painter = static_cast<QPainter*>(dc);
    return painter && painter->isActive() ? painter->device() : nullptr;
}

// Colour counts too, so a recoloured run is laid out again although its widths are the same.
bool SameStyle(const TextStyle& a, const TextStyle& b)
{
    return a.face == b.face && a.pixelSize == b.pixelSize && a.effects == b.effects && a.colour == b.colour;
}

/// The same characters in the same fonts: laid out alike (their place aside).
bool SameShape(const TextParagraphInput& a, const TextParagraphInput& b)
{
    // Indent and alignment are left out on purpose of the comparison: Layout applies them after
    // the shape is found, so moving a paragraph keeps its shape.
    if (a.text != b.text || a.runs.size() != b.runs.size() || !SameStyle(a.markStyle, b.markStyle))
        return false;
    for (size_t i = 0; i < a.runs.size(); ++i)
        if (a.runs[i].start != b.runs[i].start || a.runs[i].count != b.runs[i].count ||
            !SameStyle(a.runs[i].style, b.runs[i].style))
            return false;
    return true;
}

/// One paragraph's shape: its line's height, ascent and width, and the caret's x before each
/// character and after the last, from the line's start.
struct ParagraphShape
{
    // The paragraph this shape was made from, kept for SameShape to compare with the next one.
    TextParagraphInput input;
    double height = 0;
    double ascent = 0;
    double width = 0;
    std::vector<double> caretX;
};

// Lays the paragraph out with a default input, because only measures relative to the line's start
// are kept and the start itself is ignored.
ParagraphShape ShapeOf(const TextParagraphInput& paragraph, QPaintDevice* device)
{
    TextLayoutInput alone;
    const LaidParagraph laid = LayOutParagraph(alone, paragraph, device);
    const QTextLine line = laid.layout->lineAt(0);
    ParagraphShape shape;
    shape.input = paragraph;
    shape.height = line.isValid() ? line.height() : 0;
    shape.ascent = line.isValid() ? line.ascent() : 0;
    shape.width = line.isValid() ? line.naturalTextWidth() : 0;
    // Runs one past the last character, so "ab" gives three positions and an empty paragraph gives
    // one.
    for (int i = 0; i <= int(paragraph.text.size()); ++i)
        shape.caretX.push_back(line.isValid() ? line.cursorToX(i) : 0);
    return shape;
}

/// The shapes of the last layout, by paragraph: measuring the same text again (the caret's
/// place, its line, the hit tests of one keystroke) lays out only the paragraphs that changed.
struct ShapeCache
{
    std::mutex mutex;
    // Zero matches neither a real resolution nor the -1 that Layout uses for no device, so the
    // first call records its own.
    int dpiX = 0;
    int dpiY = 0;
    std::vector<ParagraphShape> shapes;
};

ShapeCache& Shapes()
{
    static ShapeCache cache;
    return cache;
}
} // namespace

TextLayoutResult QtTextLayout::Layout(const TextLayoutInput& input, TextDevice dc)
{
    TextLayoutResult result;
    QPaintDevice* device = DeviceOf(dc);
    const int dpiX = device ? device->logicalDpiX() : -1;
    const int dpiY = device ? device->logicalDpiY() : -1;
    ShapeCache& cache = Shapes();
    // Held to the end of the call: shapes are moved out of the cache in the loop and put back
    // after it, and another thread must not see the emptied entries.
    std::lock_guard lock(cache.mutex);
    // Widths depend on the device's resolution, so a change of it, or a switch between a device
    // and the screen, drops the shapes.
    if (cache.dpiX != dpiX || cache.dpiY != dpiY)
    {
        cache.shapes.clear();
        cache.dpiX = dpiX;
        cache.dpiY = dpiY;
    }
    std::vector<ParagraphShape> shapes;
    shapes.reserve(input.paragraphs.size());
    double top = input.top;
    for (size_t p = 0; p < input.paragraphs.size(); ++p)
    {
        const TextParagraphInput& paragraph = input.paragraphs[p];
        // Paragraphs are matched by position. One inserted at the front shifts those after it, and
        // they are laid out again unless they equal their former neighbour. Each entry is visited
        // once, so it can be moved instead of copied.
        if (p < cache.shapes.size() && SameShape(cache.shapes[p].input, paragraph))
            shapes.push_back(std::move(cache.shapes[p]));
        else
            shapes.push_back(ShapeOf(paragraph, device));
        const ParagraphShape& shape = shapes.back();
        // The same placing as in LayOutParagraph, which Draw uses. The two must change together,
        // or the carets part from the painted text.
        double x = input.left + paragraph.indent;
        const double room = input.width - paragraph.indent - shape.width;
        if (paragraph.alignment == 1)
            x += room / 2;
        else if (paragraph.alignment == 2)
            x += room;
        TextLineResult lineResult;
        lineResult.top = top;
        lineResult.bottom = top + shape.height;
        lineResult.baseline = top + shape.ascent;
        lineResult.caretX.reserve(shape.caretX.size());
        for (double cx : shape.caretX)
            lineResult.caretX.push_back(x + cx);
        top = lineResult.bottom;
        result.lines.push_back(std::move(lineResult));
    }
    // Replaces the whole cache, so shapes of paragraphs that are no longer there are dropped.
    cache.shapes = std::move(shapes);
    return result;
}

void QtTextLayout::Draw(const TextLayoutInput& input, const TextLayoutResult& layout, TextDevice dc,
                        LONG selStart, LONG selEnd, const RECT& clip)
{
    auto* painter = static_cast<QPainter*>(dc);
    if (!painter || !painter->isActive())
        return;
    painter->save();
    painter->setClipRect(QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top),
                         Qt::IntersectClip);
    const QPalette palette = QGuiApplication::palette();
    LONG start = 0;
    for (size_t i = 0; i < input.paragraphs.size() && i < layout.lines.size(); ++i)
    {
        const TextParagraphInput& paragraph = input.paragraphs[i];
        const LaidParagraph laid = LayOutParagraph(input, paragraph, painter->device());
        QVector<QTextLayout::FormatRange> selections;
        const LONG length = LONG(paragraph.text.size());
        // Brings the selection into this paragraph's own positions. With paragraphs of 5 and 7
        // characters the second starts at 6, so a selection from 3 to 8 covers 3 to 5 in the first
        // and 0 to 2 in the second.
        const LONG from = std::max(selStart - start, LONG(0));
        const LONG to = std::min(selEnd - start, length);
        if (to > from)
        {
            QTextLayout::FormatRange range;
            range.start = int(from);
            range.length = int(to - from);
            range.format.setBackground(palette.brush(QPalette::Highlight));
            range.format.setForeground(palette.brush(QPalette::HighlightedText));
            selections.push_back(range);
        }
        laid.layout->draw(painter, QPointF(laid.x, layout.lines[i].top), selections);
        // The break between two paragraphs takes one position of its own.
        start += length + 1;
    }
    painter->restore();
}

void QtTextLayout::InvertSelection(const TextLayoutResult& layout, TextDevice dc, LONG selStart, LONG selEnd,
                                   LONG style, const RECT& clip)
{
    auto* painter = static_cast<QPainter*>(dc);
    if (!painter || !painter->isActive() ||
        (style != kSelectionInvertedRect && style != kSelectionInvertedBorder))
        return;
    QPaintEngine* device = painter->paintEngine();
    if (!device)
        return;
    const bool rasterOp = device->hasFeature(QPaintEngine::RasterOpModes);
    if (!rasterOp && !device->hasFeature(QPaintEngine::BlendModes))
        return;
    painter->save();
    painter->setClipRect(QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top),
                         Qt::IntersectClip);
    // Difference with white gives 255 minus each channel, so 200 becomes 55. Either mode restores
    // the pixels when the same selection is inverted again.
    painter->setCompositionMode(rasterOp ? QPainter::RasterOp_NotDestination
                                         : QPainter::CompositionMode_Difference);
    const QBrush white(Qt::white);
    for (const RECT& r : SelectionRects(layout, selStart, selEnd))
    {
        const int w = int(r.right - r.left);
        const int h = int(r.bottom - r.top);
        if (w <= 0 || h <= 0)
            continue;
        if (style == kSelectionInvertedRect)
        {
            painter->fillRect(QRect(r.left, r.top, w, h), white);
            continue;
        }
        // A one-pixel border, each pixel inverted once.
        painter->fillRect(QRect(r.left, r.top, w, 1), white);
        if (h > 1)
            painter->fillRect(QRect(r.left, r.bottom - 1, w, 1), white);
        // The sides leave out the first and last rows, which are done already; a corner inverted
        // twice would show its old colour. A 10 x 4 rectangle inverts 10 + 10 + 2 + 2 = 24 pixels.
        if (h > 2)
        {
            painter->fillRect(QRect(r.left, r.top + 1, 1, h - 2), white);
            if (w > 1)
                painter->fillRect(QRect(r.right - 1, r.top + 1, 1, h - 2), white);
        }
    }
    painter->restore();
}

// The engine is given the address of a static object, so it stays valid after this returns and a
// repeated call sets the same one.
void InstallQtTextLayout()
{
    static QtTextLayout layout;
    SetTextLayoutEngine(&layout);
}
} // namespace jvxImage
