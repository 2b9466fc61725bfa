/*
 * Supplies the layout engine the text element measures and draws with, and turns a selection into
 * pixel rectangles. GetTextLayoutEngine returns the installed engine, or a built-in one that works
 * by arithmetic alone, so callers always get a usable object. Both Layout here and SelectionRects
 * count one position per character and one for the paragraph mark.
 */
#include "platform/engine/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace jvxImage
{
namespace
{
/// Measures every character as 0.6 of its size and every line as 1.2 of the largest size on
/// it; draws nothing. Used without an installed layout (tests of the element, tools).
class FixedPitchLayout : public TextLayoutEngine
{
public:
    TextLayoutResult Layout(const TextLayoutInput& input, TextDevice) override
    {
        TextLayoutResult result;
        double top = input.top;
        for (const TextParagraphInput& paragraph : input.paragraphs)
        {
            TextLineResult line;
            double size = paragraph.markStyle.pixelSize;
            // A character that no run covers keeps the width 0.
            std::vector<double> widths(paragraph.text.size(), 0);
            for (const TextParagraphInput::Run& run : paragraph.runs)
            {
                // The mark's size takes part in the line height, so an empty paragraph of size 20
                // is still 24 high.
                size = std::max(size, run.style.pixelSize);
                for (LONG i = 0; i < run.count; ++i)
                    widths[size_t(run.start + i)] = 0.6 * run.style.pixelSize;
            }
            double total = 0;
            for (double w : widths)
                total += w;
            double x = input.left + paragraph.indent;
            // Lines are not wrapped. Three characters of size 10 take 18; with width 100 and
            // indent 10 the room is 72, so centring moves them by 36 and right alignment by 72.
            // Text that is too wide makes the room negative and hangs over the left edge too.
            const double room = input.width - paragraph.indent - total;
            if (paragraph.alignment == 1)
                x += room / 2;
            else if (paragraph.alignment == 2)
                x += room;
            // One caret before the first character and one after each, so n characters give n + 1
            // entries.
            line.caretX.push_back(x);
            for (double w : widths)
                line.caretX.push_back(x += w);
            line.top = top;
            line.bottom = top + 1.2 * size;
            line.baseline = top + size;
            top = line.bottom;
            result.lines.push_back(std::move(line));
        }
        return result;
    }
    void Draw(const TextLayoutInput&, const TextLayoutResult&, TextDevice, LONG, LONG, const RECT&) override
    {
    }
};

FixedPitchLayout g_fixedPitch;
TextLayoutEngine* g_engine = nullptr;
} // namespace

TextLayoutEngine::~TextLayoutEngine() = default;

// By default nothing is painted, so an engine that does not override this shows no selection.
void TextLayoutEngine::InvertSelection(const TextLayoutResult&, TextDevice, LONG, LONG, LONG, const RECT&) {}

std::vector<RECT> SelectionRects(const TextLayoutResult& layout, LONG selStart, LONG selEnd)
{
    std::vector<RECT> rects;
    LONG start = 0;
    for (const TextLineResult& line : layout.lines)
    {
        if (line.caretX.empty())
            continue;
        const LONG length = LONG(line.caretX.size()) - 1;
        // The paragraph's characters and its mark (position `length`).
        const LONG from = std::max(selStart - start, LONG(0));
        // Selecting "c" in "abc" through "d" in the next paragraph is 2 to 5: the first line gets
        // 2 to 4, mark included, and the second 0 to 1.
        const LONG to = std::min(selEnd - start, length + 1);
        if (to > from)
        {
            const double left = line.caretX[size_t(from)];
            // A selected mark has no width of its own, so it is shown as a quarter of the line
            // height.
            const double right = to <= length ? line.caretX[size_t(to)]
                                              : line.caretX[size_t(length)] + (line.bottom - line.top) / 4;
            const auto round = [](double v) { return LONG(std::floor(v + 0.5)); };
            rects.push_back(RECT{round(std::min(left, right)), round(line.top), round(std::max(left, right)),
                                 round(line.bottom)});
        }
        start += length + 1;
    }
    return rects;
}

TextLayoutEngine* SetTextLayoutEngine(TextLayoutEngine* engine)
{
    // The pointer is not owned: the caller keeps the engine alive while it is installed and can
    // put back the returned previous one. Null brings back the built-in layout.
    return std::exchange(g_engine, engine);
}

TextLayoutEngine& GetTextLayoutEngine()
{
    return g_engine ? *g_engine : g_fixedPitch;
}

} // namespace jvxImage
