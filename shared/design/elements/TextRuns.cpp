/*
 * Keeps a complete format for each UTF-16 unit of a text, stores it compactly, and draws the text
 * with it. Load takes a base format from the element's single properties and merges the "runs"
 * over it; Store makes the first character's format the new base and writes only the differences.
 * Between the two, Insert and Remove have to follow each change of the text, or the formats slide
 * off their characters. DrawTextRuns reloads both character and paragraph formats from the
 * element, so it shows what was stored, not unsaved changes in another object.
 */
#include "shared/design/elements/TextRuns.h"

#include "shared/design/elements/DesignElements.h"
#include "shared/design/elements/TextParagraphs.h"

#include <QPainter>
#include <QStringList>
#include <QTextLayout>
#include <memory>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Pairs each mask bit with its bit in effects; the two are numbered differently, for instance
// underline is 8 in the mask and 4 in the effects.
constexpr uint32_t kEffectMasks[3][2] = {
    {TextFormatMask::Bold, 1}, {TextFormatMask::Italic, 2}, {TextFormatMask::Underline, 4}};

/// The mask bits of the fields in which a and b differ.
uint32_t Differences(const CharFormat& a, const CharFormat& b, bool opacity)
{
    // The mask and raw bytes of the two formats are not compared, so formats that differ only
    // there count as alike.
    uint32_t mask = 0;
    if (a.size != b.size)
        mask |= TextFormatMask::Size;
    for (const auto& [bit, effect] : kEffectMasks)
        if ((a.effects & effect) != (b.effects & effect))
            mask |= bit;
    if (a.colour != b.colour)
        mask |= TextFormatMask::Colour;
    if (opacity && a.opacity != b.opacity)
        mask |= TextFormatMask::Opacity;
    if (a.face != b.face)
        mask |= TextFormatMask::Face;
    return mask;
}

QString SizeText(double size)
{
    // 15 digits keep a size such as 0.85 as "0.85", without the binary rounding tail that 17
    // digits would show.
    return QString::number(size, 'g', 15);
}
} // namespace

// Takes over just the fields named in the mask of the incoming format; the target's own mask and
// raw bytes stay.
void MergeFormat(CharFormat& target, const CharFormat& format)
{
    if (format.mask & TextFormatMask::Size)
        target.size = format.size;
    for (const auto& [bit, effect] : kEffectMasks)
        if (format.mask & bit)
            target.effects = (target.effects & ~effect) | (format.effects & effect);
    if (format.mask & TextFormatMask::Colour)
        target.colour = format.colour;
    if (format.mask & TextFormatMask::Opacity)
        target.opacity = format.opacity;
    // Cut to the length that fits the record, so the face compares equal after it is stored and
    // read again.
    if (format.mask & TextFormatMask::Face)
        target.face = format.face.left(31);
}

std::vector<TextRun> ReadTextRuns(jvxImage::IDesignElement* element)
{
    std::vector<TextRun> runs;
    const QStringList entries = ElementProperty(element, "runs").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& entry : entries)
    {
        const QStringList parts = entry.split(QLatin1Char(':'));
        if (parts.size() != 3)
            continue;
        bool startOk = false, lengthOk = false;
        const int start = parts[0].toInt(&startOk);
        const int length = parts[1].toInt(&lengthOk);
        const QByteArray bytes = QByteArray::fromBase64(parts[2].toLatin1());
        // The record is copied whole below, so any other decoded length is refused. The range is
        // not held against the text here, as its length is unknown; Load cuts it.
        if (!startOk || !lengthOk || start < 0 || length <= 0 || bytes.size() != 96)
            continue;
        std::array<uint8_t, 96> record{};
        std::memcpy(record.data(), bytes.constData(), record.size());
        if (std::optional<CharFormat> format = CharFormat::FromBytes(record))
            runs.push_back(TextRun{start, length, *format});
    }
    return runs;
}

QString WriteTextRuns(const std::vector<TextRun>& runs)
{
    QStringList entries;
    for (const TextRun& run : runs)
    {
        const std::array<uint8_t, 96> record = run.format.ToBytes();
        const QByteArray bytes(reinterpret_cast<const char*>(record.data()), int(record.size()));
        entries.append(QStringLiteral("%1:%2:%3")
                           .arg(run.start)
                           .arg(run.length)
                           .arg(QString::fromLatin1(bytes.toBase64())));
    }
    // No runs give an empty text, which Store takes as the sign to remove the property.
    return entries.join(QLatin1Char(';'));
}

void CharacterFormats::Load(jvxImage::IDesignElement* element, int length)
{
    m_base = CharFormat{};
    const double size = ElementProperty(element, "size").toDouble();
    // A missing or unreadable size converts to 0 and, like a negative or infinite one, becomes
    // 1.0.
    m_base.size = size > 0 && std::isfinite(size) ? size : 1.0;
    m_base.effects = ElementProperty(element, "effects").toUInt() & 7;
    m_base.colour = ElementProperty(element, "colour").toUInt();
    const QString opacity = ElementProperty(element, "opacity");
    m_hasOpacity = !opacity.isEmpty();
    m_base.opacity = uint16_t(m_hasOpacity ? std::clamp(opacity.toInt(), 0, 255) : 255);
    m_base.face = ElementProperty(element, "face");
    // Without an "opacity" property the mask is 0x13F instead of 0x53F, so Range does not report
    // an opacity for such an element.
    m_base.mask = TextFormatMask::All & ~(m_hasOpacity ? 0u : TextFormatMask::Opacity);
    m_chars.assign(size_t(std::max(length, 0)), m_base);
    for (const TextRun& run : ReadTextRuns(element))
    {
        // The sum is made in 64 bits against overflow and cut to the text; a run that starts past
        // the end does nothing. Runs merge in their order, so a later one wins where they overlap.
        const int end = int(std::min<qint64>(qint64(run.start) + run.length, length));
        for (int i = run.start; i < end; ++i)
            MergeFormat(m_chars[size_t(i)], run.format);
    }
}

void CharacterFormats::Store(jvxImage::IDesignElement* element)
{
    // An empty text has no first character, so the base stays and no property is rewritten.
    const CharFormat base = m_chars.empty() ? m_base : m_chars.front();
    // Opacity is compared only if the element had the property at Load; an element without one
    // does not gain it here.
    const uint32_t changed = Differences(base, m_base, m_hasOpacity);
    if (changed & TextFormatMask::Size)
        SetElementProperty(element, QStringLiteral("size"), SizeText(base.size));
    if (changed & (TextFormatMask::Bold | TextFormatMask::Italic | TextFormatMask::Underline))
        SetElementProperty(element, QStringLiteral("effects"), QString::number(base.effects));
    if (changed & TextFormatMask::Colour)
        SetElementProperty(element, QStringLiteral("colour"), QString::number(base.colour));
    if (changed & TextFormatMask::Opacity)
        SetElementProperty(element, QStringLiteral("opacity"), QString::number(base.opacity));
    if (changed & TextFormatMask::Face)
        SetElementProperty(element, QStringLiteral("face"), base.face);
    m_base = base;
    // The copied format may carry a narrower mask from an inserted character, and the base needs
    // the full one again.
    m_base.mask = TextFormatMask::All & ~(m_hasOpacity ? 0u : TextFormatMask::Opacity);

    // The characters formatted otherwise, in ranges formatted alike.
    std::vector<TextRun> runs;
    for (int i = 0; i < Length();)
    {
        // With four characters and only the third bold, the base is plain and one run 2:1 masks
        // bold. With the first two bold, the base is bold and run 2:2 masks bold with the effect
        // off.
        const uint32_t differs = Differences(At(i), m_base, m_hasOpacity);
        int j = i + 1;
        while (j < Length() && Differences(At(j), At(i), m_hasOpacity) == 0)
            ++j;
        if (differs)
        {
            CharFormat run = At(i);
            run.raw = {};
            // Masking only the fields that differ lets the run take all others from the base when
            // it is loaded.
            run.mask = differs;
            runs.push_back(TextRun{i, j - i, run});
        }
        i = j;
    }
    const QString text = WriteTextRuns(runs);
    if (text.isEmpty())
        element->SetProperty(reinterpret_cast<const OLECHAR*>(QStringLiteral("runs").utf16()), nullptr);
    else
        SetElementProperty(element, QStringLiteral("runs"), text);
}

CharFormat CharacterFormats::Range(int start, int end) const
{
    start = std::clamp(start, 0, Length());
    end = std::clamp(end, start, Length());
    if (start == end)
        return start > 0 ? At(start - 1) : Length() > 0 ? At(0) : m_base;
    CharFormat format = At(start);
    format.mask = m_base.mask;
    // Each character is compared with the first of the span. A field that differs loses its mask
    // bit for good, though its value remains the first character's.
    for (int i = start + 1; i < end; ++i)
        format.mask &= ~Differences(At(i), format, m_hasOpacity);
    return format;
}

void CharacterFormats::Apply(int start, int end, const CharFormat& format)
{
    start = std::clamp(start, 0, Length());
    end = std::clamp(end, start, Length());
    for (int i = start; i < end; ++i)
        MergeFormat(m_chars[size_t(i)], format);
}

void CharacterFormats::StepSizes(int start, int end, double step)
{
    start = std::clamp(start, 0, Length());
    end = std::clamp(end, start, Length());
    // Each character steps from its own size, so mixed sizes stay mixed: 1 and 2 with step 0.5
    // become 1.5 and 2.5.
    for (int i = start; i < end; ++i)
        m_chars[size_t(i)].size = StepSize(m_chars[size_t(i)].size, step);
}

void CharacterFormats::Remove(int at, int count)
{
    at = std::clamp(at, 0, Length());
    // Limited to the characters after the position, so the erased range cannot pass the end.
    count = std::clamp(count, 0, Length() - at);
    m_chars.erase(m_chars.begin() + at, m_chars.begin() + at + count);
}

void CharacterFormats::Insert(int at, int count, const CharFormat& format)
{
    at = std::clamp(at, 0, Length());
    // A position past the end appends, and a negative count inserts nothing.
    m_chars.insert(m_chars.begin() + at, size_t(std::max(count, 0)), format);
}

void DrawTextRuns(QPainter& painter, const QRect& area, jvxImage::IDesignElement* element,
                  double pixelsPerSize, int valign, bool wrap, bool fit)
{
    QString text = ElementProperty(element, "text");
    CharacterFormats formats;
    formats.Load(element, int(text.size()));
    ParagraphFormats paragraphs;
    paragraphs.Load(element, text);
    bool alike = true;
    for (int i = 1; i < paragraphs.Count(); ++i)
        alike &= paragraphs.At(i) == paragraphs.At(0);
    // The copy keeps the newlines that ParagraphOf counts. The layout breaks lines at the
    // separator character instead, and since one unit replaces one unit, positions are the same in
    // both texts.
    const QString paragraphText = text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);

    auto charFormat = [&](const CharFormat& f)
    {
        QTextCharFormat c;
        QFont font(f.face);
        // A pixel size has to be above zero, so it is held between 1 and 4000: size 0.85 at 100
        // pixels per size gives 85.
        font.setPixelSize(std::max(1, int(std::lround(std::min(f.size * pixelsPerSize, 4000.0)))));
        font.setBold(f.effects & 1);
        font.setItalic(f.effects & 2);
        font.setUnderline(f.effects & 4);
        c.setFont(font);
        // Red is the low byte: 0x0000FF is pure red and 0xFF0000 pure blue.
        QColor colour(int(f.colour & 0xFF), int((f.colour >> 8) & 0xFF), int((f.colour >> 16) & 0xFF));
        colour.setAlpha(f.opacity);
        c.setForeground(colour);
        return c;
    };
    // A fitted text is laid out at the size its frame's height gives and, where its widest line
    // or its lines together would reach past the frame, again at the size that fits both ways.
    std::unique_ptr<QTextLayout> laid;
    qreal height = 0;
    for (int round = 0; round < 4; ++round)
    {
        // Built anew in each round because the font sizes depend on pixelsPerSize, which the end
        // of the loop reduces.
        QVector<QTextLayout::FormatRange> ranges;
        for (int i = 0; i < formats.Length();)
        {
            int j = i + 1;
            // Opacity is always compared here, since each range is painted with a single colour
            // and alpha.
            while (j < formats.Length() && Differences(formats.At(j), formats.At(i), true) == 0)
                ++j;
            ranges.append(QTextLayout::FormatRange{i, j - i, charFormat(formats.At(i))});
            i = j;
        }
        laid = std::make_unique<QTextLayout>(text, charFormat(formats.Base()).font());
        QTextLayout& layout = *laid;
        // One alignment for the whole text is the layout's own; otherwise each line is placed by the
        // alignment of its paragraph.
        const uint32_t align = alike ? paragraphs.At(0) : 0;
        QTextOption option(align == 0 ? Qt::AlignLeft : align == 2 ? Qt::AlignRight : Qt::AlignHCenter);
        option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.setFormats(ranges);
        layout.beginLayout();
        height = 0;
        qreal widest = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        {
            // The width is also the wrapping limit, so it must be set before the natural width and
            // height of the line are read.
            line.setLineWidth(area.width());
            double x = 0;
            if (!alike)
            {
                // Lines wrapped from one paragraph all find that paragraph through their start,
                // and so share its alignment.
                const uint32_t own = paragraphs.At(
                    std::min(ParagraphOf(paragraphText, line.textStart()), paragraphs.Count() - 1));
                const double room = area.width() - line.naturalTextWidth();
                // In an area 200 wide, a line of 120 leaves room 80: right aligned it starts at
                // 80, centred at 40. A line wider than the area has negative room and begins left
                // of it.
                x = own == 2 ? room : own == 1 ? room / 2 : 0;
            }
            line.setPosition(QPointF(x, height));
            height += line.height();
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        const double shrink = std::min(widest > area.width() ? area.width() / widest : 1.0,
                                       height > area.height() ? area.height() / height : 1.0);
        // Ends at once without fit or when everything fits. An area without width or height gives
        // 0, which would wipe out the size, so it ends there too.
        if (!fit || !(shrink < 1) || !(shrink > 0))
            break;
        // The factor 0.995 leaves a small margin, because font sizes are rounded to whole pixels
        // and widths do not shrink exactly in proportion: 0.8 becomes 0.796.
        pixelsPerSize *= shrink * 0.995;
    }
    QTextLayout& layout = *laid;
    const qreal offset = valign == 0   ? 0
                         : valign == 2 ? area.height() - height
                                       : (area.height() - height) / 2;
    layout.draw(&painter, QPointF(area.left(), area.top() + offset));
}
