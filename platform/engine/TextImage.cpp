/*
 * Keeps an editable run of text in three parallel arrays (characters, character formats, paragraph
 * formats) and measures and draws it through the current layout engine. The three arrays keep
 * equal length, and the text ends with a paragraph mark that edits cannot remove, so a search for
 * a mark from a clamped position succeeds. Edits change the arrays and positions first and tell
 * the sinks last. Measuring and drawing calls build a fresh layout with LayOut, and nothing is
 * cached between them. They rely on the engine returning one line per paragraph, each with a caret
 * position per character plus one for the mark.
 */
#include "platform/engine/TextImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace jvxImage
{
namespace
{
// A carriage return alone ends a paragraph. A line feed in inserted text is stored like an
// ordinary character.
constexpr char16_t ParagraphMark = 13;

// Copies bytes instead of casting the pointer, so a caller's record needs no particular alignment,
// even for the double members. T must be trivially copyable.
template <class T> T ReadAt(const BYTE* record, size_t offset)
{
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

template <class T> void WriteAt(BYTE* record, size_t offset, T value)
{
    std::memcpy(record + offset, &value, sizeof value);
}

// The face name fills bytes 28 to 91 of the 96-byte record: 32 UTF-16 units of 2 bytes each.
// FaceUnits counts the terminating zero.
constexpr size_t FaceOffset = 28;
constexpr size_t FaceUnits = 32;

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The measuring calls and HitTest must
// share this rounding, or a point on a reported edge could hit the neighbouring character.
LONG Round(double value)
{
    return LONG(std::lround(value));
}

/// The run positions handed out one at a time.
class RunRange : public ComObject<ITextRange>
{
public:
    explicit RunRange(std::vector<LONG> positions) : m_positions(std::move(positions)) {}
    // Hands out at most one position per call, even when `count` is larger, so callers loop until
    // S_FALSE. `fetched` may be null. At the end, or for a count below 1, `position` is left
    // untouched and `fetched` becomes 0.
    HRESULT Next(LONG count, LONG* position, LONG* fetched) override
    {
        if (!position)
            return E_POINTER;
        LONG got = 0;
        if (count >= 1 && m_next < m_positions.size())
        {
            *position = m_positions[m_next++];
            got = 1;
        }
        if (fetched)
            *fetched = got;
        return got == 1 ? S_OK : S_FALSE;
    }

private:
    std::vector<LONG> m_positions;
    size_t m_next = 0;
};
} // namespace

// Only the members named by the mask at offset 4 are taken, so one record can change the colour of
// a range and leave differing faces and sizes alone. The size field at offset 0 is checked by the
// callers, not here.
void ApplyCharRecord(CharFormat& format, const BYTE record[96])
{
    const LONG mask = ReadAt<LONG>(record, 4);
    if (mask & CFM_EFFECTS)
        format.effects = ReadAt<LONG>(record, 8);
    if (mask & CFM_COLOUR)
        format.colour = COLORREF(ReadAt<LONG>(record, 12));
    if (mask & CFM_SCALE)
    {
        // A scale that is not finite or not positive is ignored without an error and the old one
        // stays, because LayOut multiplies the text size by it.
        const double scale = ReadAt<double>(record, 16);
        if (std::isfinite(scale) && scale > 0)
            format.scale = scale;
    }
    if (mask & CFM_CODEPAGE)
        format.codePage = ReadAt<WORD>(record, 24);
    if (mask & CFM_FACE)
    {
        // Reads at most 31 units, so a name without a terminator cannot run past its field, and
        // FillCharRecord later has room for the closing zero.
        format.face.clear();
        for (size_t i = 0; i < FaceUnits - 1; ++i)
        {
            const char16_t unit = ReadAt<char16_t>(record, FaceOffset + 2 * i);
            if (unit == 0)
                break;
            format.face.push_back(unit);
        }
    }
}

// The record is both input and output: the caller sets the mask to choose the members it wants,
// and the other bytes stay as they were.
void FillCharRecord(const CharFormat& format, BYTE record[96])
{
    const LONG mask = ReadAt<LONG>(record, 4);
    if (mask & CFM_EFFECTS)
        WriteAt<LONG>(record, 8, format.effects);
    if (mask & CFM_COLOUR)
        WriteAt<LONG>(record, 12, LONG(format.colour));
    if (mask & CFM_SCALE)
        WriteAt<double>(record, 16, format.scale);
    if (mask & CFM_CODEPAGE)
        WriteAt<WORD>(record, 24, format.codePage);
    // Writes the whole field, padding with zeros after the name, so nothing of an earlier, longer
    // name is left in the caller's record.
    if (mask & CFM_FACE)
        for (size_t i = 0; i < FaceUnits; ++i)
            WriteAt<char16_t>(record, FaceOffset + 2 * i, i < format.face.size() ? format.face[i] : u'\0');
}

void ApplyParaRecord(ParaFormat& format, const BYTE record[16])
{
    // Out-of-range values are pulled in rather than refused: an alignment of 5 becomes 2, and an
    // indent of -10 becomes 0.
    const LONG mask = ReadAt<LONG>(record, 4);
    if (mask & PFM_ALIGNMENT)
        format.alignment = std::clamp(ReadAt<LONG>(record, 8), LONG(0), LONG(2));
    if (mask & PFM_INDENT)
        format.indent = std::max(ReadAt<LONG>(record, 12), LONG(0));
}

void FillParaRecord(const ParaFormat& format, BYTE record[16])
{
    const LONG mask = ReadAt<LONG>(record, 4);
    if (mask & PFM_ALIGNMENT)
        WriteAt<LONG>(record, 8, format.alignment);
    if (mask & PFM_INDENT)
        WriteAt<LONG>(record, 12, format.indent);
}

// Empty text is a single paragraph mark with its two formats, so GetLength reports 1 for a new
// element. LayOut and the paragraph searches depend on that mark being there from the start.
TextImage::TextImage() : m_text(1, ParagraphMark), m_formats(1), m_paras(1) {}

// ---- IDispatch

HRESULT TextImage::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT TextImage::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids)
{
    // Each requested id is set to DISPID_UNKNOWN, so a caller that ignores the result still holds
    // no usable id. A null `ids` is tolerated.
    for (UINT i = 0; ids && i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

HRESULT TextImage::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    return DISP_E_MEMBERNOTFOUND;
}

// ---- IImage

HRESULT TextImage::SetFlags(LONG flags)
{
    // The flags are only stored and handed back; layout and drawing in this class do not consult
    // them.
    m_flags = flags;
    return S_OK;
}

HRESULT TextImage::GetFlags(LONG* flags)
{
    if (!flags)
        return E_POINTER;
    *flags = m_flags;
    return S_OK;
}

HRESULT TextImage::SetContent(IUnknown*)
{
    return E_INVALIDARG;
}

// S_FALSE with a null pointer is still a success code, so callers must test the pointer and not
// just SUCCEEDED.
HRESULT TextImage::GetContent(IUnknown** content)
{
    if (!content)
        return E_POINTER;
    *content = nullptr;
    return S_FALSE;
}

HRESULT TextImage::GetPixelSize(LONG* width, LONG* height)
{
    if (!width || !height)
        return E_POINTER;
    *width = *height = 0;
    return S_OK;
}

// ---- events

HRESULT TextImage::Advise(IUnknown* sink, DWORD* cookie)
{
    return m_events.Advise(sink, cookie);
}

HRESULT TextImage::Unadvise(DWORD cookie)
{
    return m_events.Unadvise(cookie);
}

// ---- text, caret and selection

LONG TextImage::Clamp(LONG position) const
{
    // The highest position is the final mark itself, not one past it. In a text of length 10,
    // position 25 becomes 9, so an insertion at the caret lands before the last mark.
    return std::clamp(position, LONG(0), Last());
}

// The count includes the paragraph marks, the final one too.
HRESULT TextImage::GetLength(LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = LONG(m_text.size());
    return S_OK;
}

HRESULT TextImage::GetCaret(LONG* position)
{
    if (!position)
        return E_POINTER;
    *position = m_caret;
    return S_OK;
}

HRESULT TextImage::SetCaret(LONG position)
{
    // Moving the caret leaves the caret format alone: it is not taken from the text around the new
    // position. Sinks are not told of caret or selection moves either.
    m_caret = Clamp(position);
    return S_OK;
}

HRESULT TextImage::GetSelStart(LONG* position)
{
    if (!position)
        return E_POINTER;
    *position = m_selStart;
    return S_OK;
}

HRESULT TextImage::SetSelStart(LONG position)
{
    // The start may lie after the end; Draw puts the two in order.
    m_selStart = Clamp(position);
    return S_OK;
}

HRESULT TextImage::GetSelStyle(LONG* style)
{
    if (!style)
        return E_POINTER;
    *style = m_selStyle;
    return S_OK;
}

HRESULT TextImage::SetSelStyle(LONG style)
{
    m_selStyle = style;
    return S_OK;
}

HRESULT TextImage::GetSelEnd(LONG* position)
{
    if (!position)
        return E_POINTER;
    *position = m_selEnd;
    return S_OK;
}

HRESULT TextImage::SetSelEnd(LONG position)
{
    m_selEnd = Clamp(position);
    return S_OK;
}

// Sets the format that InsertText gives to new characters. Existing text is unchanged, so no
// change is announced.
HRESULT TextImage::SetCaretFormat(const BYTE record[96])
{
    if (!record)
        return E_POINTER;
    // The caller must fill in the size field before the call, also when reading a format, since it
    // identifies the record layout.
    if (ReadAt<LONG>(record, 0) != CharFormatSize)
        return E_INVALIDARG;
    ApplyCharRecord(m_caretFormat, record);
    return S_OK;
}

HRESULT TextImage::GetCaretFormat(BYTE record[96])
{
    if (!record)
        return E_POINTER;
    if (ReadAt<LONG>(record, 0) != CharFormatSize)
        return E_INVALIDARG;
    FillCharRecord(m_caretFormat, record);
    return S_OK;
}

HRESULT TextImage::GetRangeFormat(LONG start, LONG, BYTE record[96])
{
    if (!record)
        return E_POINTER;
    if (ReadAt<LONG>(record, 0) != CharFormatSize)
        return E_INVALIDARG;
    // Reports the format at `start` alone; the count is ignored, so mixed formats within a range
    // are not detected. Use GetRuns to find where they change.
    FillCharRecord(m_formats[size_t(Clamp(start))], record);
    return S_OK;
}

HRESULT TextImage::SetRangeFormat(LONG start, LONG count, const BYTE record[96])
{
    if (!record)
        return E_POINTER;
    if (ReadAt<LONG>(record, 0) != CharFormatSize)
        return E_INVALIDARG;
    // A negative count means up to the end, and the range may include the final mark. The sum is
    // made in 64 bits so a huge count cannot overflow. With length 10, start 8 and count 5 the end
    // is min(13, 10) = 10, and two characters change.
    const LONG length = LONG(m_text.size());
    const LONG first = std::clamp(start, LONG(0), length);
    const LONG end = count < 0
                         ? length
                         : std::clamp(LONG(std::min<int64_t>(int64_t(first) + count, length)), first, length);
    for (LONG i = first; i < end; ++i)
        ApplyCharRecord(m_formats[size_t(i)], record);
    // An empty range changes nothing and is not announced.
    if (end > first)
        Changed();
    return S_OK;
}

HRESULT TextImage::GetText(LONG start, LONG count, BSTR* text)
{
    if (!text)
        return E_POINTER;
    const LONG length = LONG(m_text.size());
    const LONG first = std::clamp(start, LONG(0), length);
    // As in SetRangeFormat, a negative count reaches the end, final mark included, and a count
    // past the end is cut.
    const LONG end =
        count < 0 ? length : LONG(std::min<int64_t>(int64_t(first) + std::max(count, LONG(0)), length));
    *text = SysAllocStringLen(m_text.data() + first, UINT(end - first));
    // A null BSTR counts as an empty string, so a null result is a failure only when characters
    // were asked for.
    return *text || end == first ? S_OK : E_OUTOFMEMORY;
}

HRESULT TextImage::InsertText(const OLECHAR* text, LONG count)
{
    if (!text && count > 0)
        return E_POINTER;
    if (count <= 0)
        return S_OK;
    // The text goes in at the caret, and the selection is not replaced; a caller wanting that
    // deletes it first.
    const size_t at = size_t(m_caret);
    // New paragraph marks take the format of the paragraph they split.
    const size_t mark = m_text.find(ParagraphMark, at);
    // A copy, not a reference: the insertion into m_paras below may move its storage. The mark
    // exists because the caret never passes the final one.
    const ParaFormat para = m_paras[mark];
    m_text.insert(at, text, size_t(count));
    m_formats.insert(m_formats.begin() + LONG(at), size_t(count), m_caretFormat);
    m_paras.insert(m_paras.begin() + LONG(at), size_t(count), para);
    // Selection ends at or after the caret move with the text. With the caret at 1 and two
    // characters inserted, an end at 1 goes to 3 and one at 0 stays.
    auto shift = [&](LONG& position)
    {
        if (position >= LONG(at))
            position += count;
    };
    shift(m_selStart);
    shift(m_selEnd);
    m_caret = LONG(at) + count;
    // Comes last, so a sink that reads the element back finds arrays, caret and selection in
    // agreement.
    Changed();
    return S_OK;
}

HRESULT TextImage::DeleteRange(LONG start, LONG length)
{
    // The end stops at Last(), which keeps the final mark even when the whole text is deleted.
    // Removing an inner mark joins two paragraphs, and the result takes the format of the later
    // one, because its mark survives.
    const LONG first = Clamp(start);
    const LONG end = LONG(std::min<int64_t>(int64_t(first) + std::max(length, LONG(0)), Last()));
    const LONG removed = end - first;
    if (removed <= 0)
        return S_OK;
    m_text.erase(size_t(first), size_t(removed));
    m_formats.erase(m_formats.begin() + first, m_formats.begin() + end);
    m_paras.erase(m_paras.begin() + first, m_paras.begin() + end);
    // Positions inside the removed range fall back to its start, and later ones move by its
    // length. With 3 to 7 removed, position 5 becomes 5 - min(2, 4) = 3 and position 9 becomes 5.
    auto shift = [&](LONG& position)
    {
        if (position > first)
            position -= std::min(position - first, removed);
        position = Clamp(position);
    };
    shift(m_caret);
    shift(m_selStart);
    shift(m_selEnd);
    Changed();
    return S_OK;
}

// ---- layout and measuring

TextImage::Laid TextImage::LayOut(TextDevice dc, const TJvxFrame* frame) const
{
    Laid laid;
    // The frame's x and y are its centre, so half the width and height are taken off to get the
    // corner.
    const TJvxFrame f = frame ? *frame : TJvxFrame{};
    const double frameLeft = f.x - f.width / 2;
    const double frameTop = f.y - f.height / 2;
    // As a frame fraction the size follows the frame height: 0.1 in a frame 300 high gives 30
    // pixels.
    const double size = m_sizeUnit == TextSizeFrameFraction ? m_sizeValue * f.height : m_sizeValue;
    // The pixel size never drops below 1, however small the scale or the fit factor. The code page
    // is not handed to the engine.
    auto style = [&](const CharFormat& format, double factor)
    {
        TextStyle s;
        s.face = format.face;
        s.pixelSize = std::max(size * format.scale * factor, 1.0);
        s.effects = format.effects;
        s.colour = format.colour;
        return s;
    };
    // Starts from empty input each time, because a fitted text is built twice. For "abc", mark,
    // "de", mark the starts are 0 and 4. The factor scales the indent along with the characters,
    // which keeps the proportions.
    auto build = [&](double factor)
    {
        laid.input = TextLayoutInput{};
        laid.starts.clear();
        laid.input.left = frameLeft;
        laid.input.top = frameTop;
        laid.input.width = f.width;
        size_t start = 0;
        while (start < m_text.size())
        {
            const size_t mark = m_text.find(ParagraphMark, start);
            TextParagraphInput paragraph;
            paragraph.text = m_text.substr(start, mark - start);
            paragraph.alignment = m_paras[mark].alignment;
            paragraph.indent = m_paras[mark].indent * factor;
            paragraph.markStyle = style(m_formats[mark], factor);
            // Neighbouring characters with equal formats form one run, counted from the
            // paragraph's start. The mark is left out of the runs, and an empty paragraph has
            // none, so the mark's style is passed separately to give it a height.
            for (size_t i = start; i < mark;)
            {
                size_t j = i + 1;
                while (j < mark && m_formats[j] == m_formats[i])
                    ++j;
                paragraph.runs.push_back({LONG(i - start), LONG(j - i), style(m_formats[i], factor)});
                i = j;
            }
            laid.starts.push_back(LONG(start));
            laid.input.paragraphs.push_back(std::move(paragraph));
            start = mark + 1;
        }
        laid.result = GetTextLayoutEngine().Layout(laid.input, dc);
    };
    build(1.0);
    if (m_fit && !laid.result.lines.empty())
    {
        // Scaled down or up so that the whole text fills the frame.
        double width = 0;
        for (const TextLineResult& line : laid.result.lines)
            if (!line.caretX.empty())
                width =
                    std::max(width, *std::max_element(line.caretX.begin(), line.caretX.end()) - frameLeft);
        const double height = laid.result.lines.back().bottom - frameTop;
        double factor = 1.0;
        // The tighter direction decides: text 400 wide and 50 high in a frame of 200 by 100 gives
        // min(0.5, 2) = 0.5.
        if (width > 0 && height > 0)
            factor = std::min(f.width / width, f.height / height);
        // A factor of practically 1 saves the second layout, and a zero or non-finite one keeps
        // the unscaled text.
        if (std::isfinite(factor) && factor > 0 && std::abs(factor - 1.0) > 1e-6)
            build(factor);
    }
    return laid;
}

// Walks back from the last paragraph to the first start not after the position. With starts 0, 4
// and 9, position 6 gives paragraph 1, offset 2. A mark belongs to the paragraph it ends, so
// position 3 gives paragraph 0, offset 3.
std::pair<size_t, LONG> TextImage::Locate(const Laid& laid, LONG position) const
{
    position = std::clamp(position, LONG(0), Last());
    size_t line = laid.starts.size() - 1;
    while (line > 0 && laid.starts[line] > position)
        --line;
    return {line, position - laid.starts[line]};
}

RECT TextImage::CharBox(const Laid& laid, LONG position) const
{
    const auto [line, offset] = Locate(laid, position);
    const TextLineResult& result = laid.result.lines[line];
    const double left = result.caretX[size_t(offset)];
    const LONG textLength = LONG(laid.input.paragraphs[line].text.size());
    // The mark has no caret position after it, so its right edge equals its left.
    double right = offset < textLength ? result.caretX[size_t(offset) + 1] : left;
    RECT box{Round(left), Round(result.top), Round(right), Round(result.bottom)};
    // Widened to one pixel so the mark, or a character narrower than a pixel, still gives a
    // rectangle that is not empty.
    if (box.right <= box.left)
        box.right = box.left + 1;
    return box;
}

HRESULT TextImage::GetLineCount(TextDevice dc, const RECT*, const TJvxFrame* frame, LONG, LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = LONG(LayOut(dc, frame).result.lines.size());
    return S_OK;
}

HRESULT TextImage::GetCaretLine(TextDevice dc, const RECT*, const TJvxFrame* frame, LONG, LONG position,
                                LONG* line, LONG* advance)
{
    if (!line || !advance)
        return E_POINTER;
    const Laid laid = LayOut(dc, frame);
    const size_t index = Locate(laid, position).first;
    // The line number is reported from 1. The advance rounds the height itself, so it can differ
    // from the rounded box: top 0.4 and bottom 10.6 give an advance of 10 but a box from 0 to 11.
    const TextLineResult& result = laid.result.lines[index];
    *line = LONG(index) + 1;
    *advance = Round(result.bottom - result.top);
    return S_OK;
}

HRESULT TextImage::GetCharRect(TextDevice dc, const RECT*, const TJvxFrame* frame, LONG, LONG position,
                               RECT* rect)
{
    if (!rect)
        return E_POINTER;
    *rect = CharBox(LayOut(dc, frame), position);
    return S_OK;
}

HRESULT TextImage::HitTest(TextDevice dc, const RECT*, const TJvxFrame* frame, LONG, POINT point,
                           LONG* position, RECT* rect)
{
    if (!position || !rect)
        return E_POINTER;
    const Laid laid = LayOut(dc, frame);
    // Against the whole-pixel rectangles the measuring calls report.
    size_t line = 0;
    // A point above the text falls on the first line and one below it on the last, so a hit is
    // always found.
    while (line + 1 < laid.result.lines.size() && point.y >= Round(laid.result.lines[line].bottom))
        ++line;
    const TextLineResult& result = laid.result.lines[line];
    const LONG textLength = LONG(laid.input.paragraphs[line].text.size());
    LONG offset = 0;
    // A point right of the last character gives the paragraph mark, and one left of the first
    // gives offset 0. With carets at 0, 10.4 and 20.6, x = 10 already hits the second character,
    // whose box begins at 10.
    while (offset < textLength && point.x >= Round(result.caretX[size_t(offset) + 1]))
        ++offset;
    *position = laid.starts[line] + offset;
    // The character's own box: a paragraph mark has no width.
    *rect =
        RECT{Round(result.caretX[size_t(offset)]), Round(result.top),
             Round(offset < textLength ? result.caretX[size_t(offset) + 1] : result.caretX[size_t(offset)]),
             Round(result.bottom)};
    return S_OK;
}

HRESULT TextImage::GetCaretLineRect(TextDevice dc, const RECT*, const TJvxFrame* frame, LONG, LONG position,
                                    LONG* line, RECT* rect)
{
    if (!line || !rect)
        return E_POINTER;
    const Laid laid = LayOut(dc, frame);
    const size_t index = Locate(laid, position).first;
    const TextLineResult& result = laid.result.lines[index];
    // The smallest and largest caret are searched for, so the result does not depend on carets
    // rising from left to right.
    const auto [low, high] = std::minmax_element(result.caretX.begin(), result.caretX.end());
    *line = LONG(index) + 1;
    *rect =
        RECT{Round(*low), Round(result.top), std::max(Round(*high), Round(*low) + 1), Round(result.bottom)};
    return S_OK;
}

HRESULT TextImage::GetLayoutRect(TextDevice dc, const RECT*, const TJvxFrame* frame, LONG, RECT* rect)
{
    if (!rect)
        return E_POINTER;
    // The box around all lines: the outermost carets sideways, the first line's top and the last
    // line's bottom. It is at least one pixel wide, even for empty text.
    const Laid laid = LayOut(dc, frame);
    double left = 0, right = 0;
    bool first = true;
    for (const TextLineResult& line : laid.result.lines)
    {
        const auto [low, high] = std::minmax_element(line.caretX.begin(), line.caretX.end());
        left = first ? *low : std::min(left, *low);
        right = first ? *high : std::max(right, *high);
        first = false;
    }
    *rect = RECT{Round(left), Round(laid.result.lines.front().top), std::max(Round(right), Round(left) + 1),
                 Round(laid.result.lines.back().bottom)};
    return S_OK;
}

HRESULT TextImage::Draw(TextDevice dc, const ClippedMapping* mapping, const TJvxFrame* frame,
                        const OptionalFrame*, LONG)
{
    if (!mapping)
        return E_POINTER;
    // An explicit frame takes precedence over the one in the mapping; the clip comes from the
    // mapping in both cases.
    const Laid laid = LayOut(dc, frame ? frame : &mapping->mapping.frame);
    // The text is drawn plain; the selection, in its style, is inverted over it.
    TextLayoutEngine& engine = GetTextLayoutEngine();
    const LONG from = std::min(m_selStart, m_selEnd);
    const LONG to = std::max(m_selStart, m_selEnd);
    // Passing `from` twice gives the engine an empty selection, so it does not paint one of its
    // own under the inversion.
    engine.Draw(laid.input, laid.result, dc, from, from, mapping->clip);
    if (to > from)
        engine.InvertSelection(laid.result, dc, from, to, m_selStyle, mapping->clip);
    return S_OK;
}

// ---- formats

HRESULT TextImage::GetFitToFrame(VARIANT_BOOL* fit)
{
    if (!fit)
        return E_POINTER;
    *fit = m_fit ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT TextImage::SetFitToFrame(VARIANT_BOOL fit)
{
    m_fit = fit != VARIANT_FALSE;
    return S_OK;
}

HRESULT TextImage::GetTextSize(BYTE record[16])
{
    if (!record)
        return E_POINTER;
    // Clears the whole record first, so bytes 4 to 7, between the unit and the double, are
    // defined. Unlike the format records, this one has no size field to check.
    std::memset(record, 0, 16);
    WriteAt<LONG>(record, 0, m_sizeUnit);
    WriteAt<double>(record, 8, m_sizeValue);
    return S_OK;
}

HRESULT TextImage::SetTextSize(const BYTE record[16])
{
    if (!record)
        return E_POINTER;
    const LONG unit = ReadAt<LONG>(record, 0);
    const double value = ReadAt<double>(record, 8);
    // Both values are checked before either is stored, so a refused record leaves the old size in
    // force.
    if ((unit != TextSizeAbsolute && unit != TextSizeFrameFraction) || !std::isfinite(value) || value <= 0)
        return E_INVALIDARG;
    m_sizeUnit = unit;
    m_sizeValue = value;
    return S_OK;
}

HRESULT TextImage::GetRuns(LONG start, LONG count, LONG, ITextRange** runs)
{
    if (!runs)
        return E_POINTER;
    const LONG length = LONG(m_text.size());
    const LONG first = std::clamp(start, LONG(0), length);
    const LONG end = count < 0 ? length : LONG(std::min<int64_t>(int64_t(first) + count, length));
    std::vector<LONG> positions;
    // The first position always counts, even in the middle of a run. With formats A A B B, start 1
    // and count 3 give positions 1 and 2. The whole format is compared, so a differing code page
    // alone starts a new run.
    for (LONG i = first; i < end; ++i)
        if (i == first || !(m_formats[size_t(i)] == m_formats[size_t(i) - 1]))
            positions.push_back(i);
    *runs = MakeCom<RunRange>(std::move(positions)).Detach();
    return S_OK;
}

HRESULT TextImage::GetParaFormat(LONG position, LONG, BYTE record[16])
{
    if (!record)
        return E_POINTER;
    if (ReadAt<LONG>(record, 0) != ParaFormatSize)
        return E_INVALIDARG;
    // The format is kept at the mark that ends the paragraph, so the search runs forward from the
    // position.
    FillParaRecord(m_paras[m_text.find(ParagraphMark, size_t(Clamp(position)))], record);
    return S_OK;
}

HRESULT TextImage::SetParaFormat(LONG position, LONG count, const BYTE record[16])
{
    if (!record)
        return E_POINTER;
    if (ReadAt<LONG>(record, 0) != ParaFormatSize)
        return E_INVALIDARG;
    const LONG first = Clamp(position);
    // The count is in characters, and `last` is the final one covered. Zero or less means just the
    // paragraph holding `first`.
    const LONG last = count <= 0 ? first : Clamp(LONG(std::min<int64_t>(int64_t(first) + count - 1, Last())));
    // Every paragraph from the one holding `first` to the one holding `last`.
    for (size_t mark = m_text.find(ParagraphMark, size_t(first)); mark != std::u16string::npos;
         mark = m_text.find(ParagraphMark, mark + 1))
    {
        ApplyParaRecord(m_paras[mark], record);
        // The mark at or after `last` ends the last paragraph touched, so the loop stops once it
        // has been changed.
        if (LONG(mark) >= last)
            break;
    }
    Changed();
    return S_OK;
}

} // namespace jvxImage
