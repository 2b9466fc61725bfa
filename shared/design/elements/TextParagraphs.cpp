/*
 * Holds one alignment for each line of a text and translates between that list and the element's
 * base alignment with its exceptions. Load expands the properties into the list, Apply and SetAll
 * change it, Edit keeps it in step with the text, and Store folds it back into runs of equal
 * alignment. Character positions become list indexes by counting newlines, so the text handed to a
 * method has to be the one the list was last loaded or edited for.
 */
#include "shared/design/elements/TextParagraphs.h"

#include "shared/design/elements/DesignElements.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace
{
const QString kAlign = QStringLiteral("align");
const QString kParagraphs = QStringLiteral("paragraphs");

/// The alignment a stored value stands for: 0 left, 2 right, anything else centre.
uint32_t AlignmentOf(const QString& text)
{
    // Tested first because toInt gives 0 for an empty text, which would mean left.
    if (text.isEmpty())
        return 1;
    const int value = text.toInt();
    return value == 0 || value == 2 ? uint32_t(value) : 1u;
}

int ParagraphCount(const QString& text)
{
    // An empty text still has one paragraph, and "a\n" has two, the second one empty.
    return int(text.count(QLatin1Char('\n'))) + 1;
}
} // namespace

int ParagraphOf(const QString& text, int position)
{
    const int end = std::clamp(position, 0, int(text.size()));
    // Only newlines before the position count: in "ab\ncd" position 2, the newline itself, is in
    // paragraph 0 and position 3 in paragraph 1.
    return int(std::count(text.begin(), text.begin() + end, QLatin1Char('\n')));
}

std::vector<ParagraphRange> ReadParagraphRanges(jvxImage::IDesignElement* element)
{
    std::vector<ParagraphRange> ranges;
    const QStringList entries =
        ElementProperty(element, kParagraphs).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& entry : entries)
    {
        const QStringList parts = entry.split(QLatin1Char(':'));
        if (parts.size() != 3)
            continue;
        bool firstOk = false, countOk = false;
        const int first = parts[0].toInt(&firstOk);
        const int count = parts[1].toInt(&countOk);
        const QByteArray bytes = QByteArray::fromBase64(parts[2].toLatin1());
        // The decoded length must be exactly 16 because the copy below reads that many bytes.
        if (!firstOk || !countOk || first < 0 || count <= 0 || bytes.size() != 16)
            continue;
        std::array<uint8_t, 16> record{};
        std::memcpy(record.data(), bytes.constData(), record.size());
        const std::optional<ParaFormat> format = ParaFormat::FromBytes(record);
        // Load copies the alignment into its list without a test, so only records that set it to
        // 0, 1 or 2 pass.
        if (format && (format->mask & 1) && format->alignment <= 2)
            ranges.push_back(ParagraphRange{first, count, *format});
    }
    return ranges;
}

QString WriteParagraphRanges(const std::vector<ParagraphRange>& ranges)
{
    QStringList entries;
    for (const ParagraphRange& range : ranges)
    {
        const std::array<uint8_t, 16> record = range.format.ToBytes();
        const QByteArray bytes(reinterpret_cast<const char*>(record.data()), int(record.size()));
        // Base64 uses neither ":" nor ";", so the record cannot be mistaken for a separator when
        // it is read back.
        entries.append(QStringLiteral("%1:%2:%3")
                           .arg(range.first)
                           .arg(range.count)
                           .arg(QString::fromLatin1(bytes.toBase64())));
    }
    return entries.join(QLatin1Char(';'));
}

void ParagraphFormats::Load(jvxImage::IDesignElement* element, const QString& text)
{
    const QString align = ElementProperty(element, kAlign);
    m_hasAlign = !align.isEmpty();
    m_base = AlignmentOf(align);
    const int count = ParagraphCount(text);
    m_aligns.assign(size_t(count), m_base);
    for (const ParagraphRange& range : ReadParagraphRanges(element))
    {
        // Added in 64 bits, since first + count may exceed an int, then cut to the text: with 3
        // paragraphs, a range 1:5 sets paragraphs 1 and 2. Where ranges overlap, the later one
        // wins.
        const int end = int(std::min<qint64>(qint64(range.first) + range.count, count));
        for (int i = range.first; i < end; ++i)
            m_aligns[size_t(i)] = range.format.alignment;
    }
}

void ParagraphFormats::Store(jvxImage::IDesignElement* element, bool single)
{
    // The first paragraph sets the new base. From base 1 and alignments 2, 2, 0, "align" becomes 2
    // and one range 2:1 with alignment 0 remains. When the base stays the same, "align" is not
    // written, so a missing one stays missing.
    const uint32_t first = m_aligns.empty() ? m_base : m_aligns.front();
    if (first != m_base)
    {
        SetElementProperty(element, kAlign, QString::number(first));
        m_base = first;
        m_hasAlign = true;
    }
    std::vector<ParagraphRange> ranges;
    for (int i = 0; !single && i < Count();)
    {
        int j = i + 1;
        while (j < Count() && At(j) == At(i))
            ++j;
        if (At(i) != m_base)
            ranges.push_back(ParagraphRange{i, j - i, ParaFormat{1, At(i)}});
        i = j;
    }
    // A null value takes the property away, so ranges of an earlier state do not linger.
    if (ranges.empty())
        element->SetProperty(reinterpret_cast<const OLECHAR*>(kParagraphs.utf16()), nullptr);
    else
        SetElementProperty(element, kParagraphs, WriteParagraphRanges(ranges));
}

ParaFormat ParagraphFormats::Range(const QString& text, int start, int end) const
{
    if (m_aligns.empty())
        return ParaFormat{1, m_base};
    const int first = std::min(ParagraphOf(text, start), Count() - 1);
    // The end is exclusive, so the last character is end - 1: in "ab\ncd" the span 0 to 3 stays in
    // paragraph 0. An empty span counts as the character at start. The clamp keeps the index
    // inside the list.
    const int last = std::clamp(ParagraphOf(text, std::max(end, start + 1) - 1), first, Count() - 1);
    ParaFormat format{1, At(first)};
    for (int i = first + 1; i <= last; ++i)
        if (At(i) != format.alignment)
            format.mask &= ~1u;
    return format;
}

void ParagraphFormats::Apply(const QString& text, int start, int end, const ParaFormat& format)
{
    if (!(format.mask & 1) || format.alignment > 2 || m_aligns.empty())
        return;
    const int first = std::min(ParagraphOf(text, start), Count() - 1);
    const int last = std::clamp(ParagraphOf(text, std::max(end, start + 1) - 1), first, Count() - 1);
    for (int i = first; i <= last; ++i)
        m_aligns[size_t(i)] = format.alignment;
}

void ParagraphFormats::SetAll(uint32_t alignment)
{
    // The base is left alone here; the next Store moves it to the new alignment and finds no
    // ranges.
    std::fill(m_aligns.begin(), m_aligns.end(), alignment);
}

void ParagraphFormats::Edit(const QString& before, const QString& after, int position, int removed, int added)
{
    // The change as reported, or else the span between the common start and end of both texts.
    const bool reported =
        position >= 0 && removed >= 0 && added >= 0 && position + removed <= before.size() &&
        position + added <= after.size() &&
        before.left(position) + after.mid(position, added) + before.mid(position + removed) == after;
    if (!reported)
    {
        position = 0;
        const int shorter = int(std::min(before.size(), after.size()));
        while (position < shorter && before[position] == after[position])
            ++position;
        int tail = 0;
        // The tail stops short of the common start, so the two never overlap: "aa" to "aaa" gives
        // position 2, tail 0 and one character added.
        while (tail < shorter - position &&
               before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
            ++tail;
        removed = int(before.size()) - position - tail;
        added = int(after.size()) - position - tail;
    }
    // A span reported wider than the change (a format change reports its characters as replaced
    // by themselves) is narrowed to the characters that really changed.
    while (removed > 0 && added > 0 && before[position] == after[position])
    {
        ++position;
        --removed;
        --added;
    }
    while (removed > 0 && added > 0 && before[position + removed - 1] == after[position + added - 1])
    {
        --removed;
        --added;
    }
    // Makes the list match the old text, so that the indexes below are valid even if it was not
    // loaded for that text.
    if (m_aligns.size() != size_t(ParagraphCount(before)))
        m_aligns.resize(size_t(ParagraphCount(before)), m_base);
    const int paragraph = ParagraphOf(before, position);
    // Newlines are counted after the narrowing; otherwise unchanged ones would count as both
    // joined and split, and their paragraphs would lose their own alignment.
    const int joined = int(before.mid(position, removed).count(QLatin1Char('\n')));
    const int split = int(after.mid(position, added).count(QLatin1Char('\n')));
    const uint32_t kept = m_aligns[size_t(paragraph)];
    // Removing "\nb\n" from "a\nb\nc" joins two paragraphs into the first: entries 1 and 2 go and
    // entry 0 stays.
    m_aligns.erase(m_aligns.begin() + paragraph + 1, m_aligns.begin() + paragraph + 1 + joined);
    m_aligns.insert(m_aligns.begin() + paragraph + 1, size_t(split), kept);
    m_aligns.resize(size_t(ParagraphCount(after)), kept);
}
