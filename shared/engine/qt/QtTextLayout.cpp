#include "shared/engine/qt/QtTextLayout.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QTextLayout>

#include <cmath>
#include <memory>

namespace jvxImage
{
namespace
{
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
    if (line.isValid())
        line.setLineWidth(1e7);
    laid.layout->endLayout();
    const double width = line.isValid() ? line.naturalTextWidth() : 0;
    laid.x = input.left + paragraph.indent;
    const double room = input.width - paragraph.indent - width;
    if (paragraph.alignment == 1)
        laid.x += room / 2;
    else if (paragraph.alignment == 2)
        laid.x += room;
    return laid;
}

QPaintDevice* DeviceOf(TextDevice dc)
{
    auto* painter = static_cast<QPainter*>(dc);
    return painter && painter->isActive() ? painter->device() : nullptr;
}
} // namespace

TextLayoutResult QtTextLayout::Layout(const TextLayoutInput& input, TextDevice dc)
{
    TextLayoutResult result;
    QPaintDevice* device = DeviceOf(dc);
    double top = input.top;
    for (const TextParagraphInput& paragraph : input.paragraphs)
    {
        const LaidParagraph laid = LayOutParagraph(input, paragraph, device);
        const QTextLine line = laid.layout->lineAt(0);
        TextLineResult lineResult;
        lineResult.top = top;
        lineResult.bottom = top + (line.isValid() ? line.height() : 0);
        lineResult.baseline = top + (line.isValid() ? line.ascent() : 0);
        for (int i = 0; i <= int(paragraph.text.size()); ++i)
            lineResult.caretX.push_back(laid.x + (line.isValid() ? line.cursorToX(i) : 0));
        top = lineResult.bottom;
        result.lines.push_back(std::move(lineResult));
    }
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
        start += length + 1;
    }
    painter->restore();
}

void InstallQtTextLayout()
{
    static QtTextLayout layout;
    SetTextLayoutEngine(&layout);
}
} // namespace jvxImage
