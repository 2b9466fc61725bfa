// The paragraph formats of a text element. Paragraphs are the lines of the element's "text"
// (split at "\n"). The element's property "align" (0 left, 1 centre, 2 right; centre when it is
// missing) is the alignment of every paragraph outside a range; its property "paragraphs" lists
// the paragraphs aligned otherwise, each as "first:count:record" (paragraph indexes and the
// 16-byte paragraph record in base64), joined by ";". A text aligned alike throughout has no
// ranges, so a template written before paragraphs had formats of their own reads as it was.
#pragma once

#include "shared/design/elements/TextFormat.h"

#include "platform/engine/IDesignElement.h"

#include <QString>

#include <vector>

struct ParagraphRange
{
    int first = 0;
    int count = 0;
    ParaFormat format;
};

/// The element's paragraph ranges; a malformed entry is skipped.
std::vector<ParagraphRange> ReadParagraphRanges(jvxImage::IDesignElement* element);
QString WriteParagraphRanges(const std::vector<ParagraphRange>& ranges);

/// The paragraph that holds the character at `position` of `text` (a paragraph's "\n" belongs
/// to it; a position at or past the end to the last paragraph).
int ParagraphOf(const QString& text, int position);

/// One alignment per paragraph of the text, read from and written to the element.
class ParagraphFormats
{
public:
    /// The alignments of the paragraphs of `text`.
    void Load(jvxImage::IDesignElement* element, const QString& text);
    /// Writes "align" (the first paragraph's, when it changed) and the ranges aligned otherwise
    /// (the property removed when there are none). With `single` the element has one alignment:
    /// the first paragraph's, and no ranges.
    void Store(jvxImage::IDesignElement* element, bool single = false);

    int Count() const { return int(m_aligns.size()); }
    /// The alignment of the paragraphs outside ranges.
    uint32_t Base() const { return m_base; }
    uint32_t At(int paragraph) const { return m_aligns[size_t(paragraph)]; }
    /// The format of the paragraphs of [start, end) of `text`, at least one character: the
    /// alignment in the mask only when it is the same in all of them.
    ParaFormat Range(const QString& text, int start, int end) const;
    /// Sets the alignment of the record (when its mask has it) on the paragraphs of [start, end).
    void Apply(const QString& text, int start, int end, const ParaFormat& format);
    /// Every paragraph aligned alike.
    void SetAll(uint32_t alignment);
    /// Follows an edit of the text from `before` to `after`: [position, position + removed) of
    /// `before` replaced by [position, position + added) of `after`. Joined paragraphs keep the
    /// first one's alignment; new paragraphs take the one of the paragraph they split.
    void Edit(const QString& before, const QString& after, int position, int removed, int added);

private:
    uint32_t m_base = 1; // as the element's "align" holds it
    bool m_hasAlign = false;
    std::vector<uint32_t> m_aligns;
};
