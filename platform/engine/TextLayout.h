// The seam between the text element and whatever lays text out and draws it. The element hands
// over styled paragraphs and a place; the layout answers line and caret positions and draws.
// The program installs the Qt layout (shared/engine/qt); without one a fixed-pitch layout
// measures (every character 0.6 of the size wide, lines 1.2 of the size high) and draws nothing.
#pragma once

#include "platform/engine/ITextImage.h"

#include <memory>
#include <string>
#include <vector>

namespace jvxImage
{
struct TextStyle
{
    std::u16string face;
    double pixelSize = 12; // the character height in device pixels
    LONG effects = 0;      // CFE_ bits
    COLORREF colour = 0;
};

/// One paragraph: its characters (without its paragraph mark) in runs of one style.
struct TextParagraphInput
{
    struct Run
    {
        LONG start; // relative to the paragraph
        LONG count;
        TextStyle style;
    };
    std::u16string text;
    std::vector<Run> runs;
    LONG alignment = 0; // 0 left, 1 centre, 2 right
    double indent = 0;
    TextStyle markStyle; // the style of the paragraph mark, for the height of an empty line
};

struct TextLayoutInput
{
    std::vector<TextParagraphInput> paragraphs;
    /// The layout box in device pixels: lines start at its top; alignment is within its width.
    double left = 0;
    double top = 0;
    double width = 0;
};

/// One laid-out line (each paragraph is one line: the text is not wrapped).
struct TextLineResult
{
    double top = 0;
    double bottom = 0;
    double baseline = 0;
    /// The caret's x before each character of the paragraph and after its last one
    /// (text.size() + 1 values).
    std::vector<double> caretX;
};

struct TextLayoutResult
{
    std::vector<TextLineResult> lines;
};

class TextLayoutEngine
{
public:
    virtual ~TextLayoutEngine();
    virtual TextLayoutResult Layout(const TextLayoutInput& input, TextDevice dc) = 0;
    /// Draws the paragraphs with the characters selStart ... selEnd (positions over the whole
    /// text, the paragraph marks counting one each) shown selected, within `clip`.
    virtual void Draw(const TextLayoutInput& input, const TextLayoutResult& layout, TextDevice dc,
                      LONG selStart, LONG selEnd, const RECT& clip) = 0;
    /// Inverts, over what was drawn, the characters selStart ... selEnd (style 1: each line's
    /// selected rectangle) or the border of those rectangles (style 2), within `clip`; any other
    /// style draws nothing. A layout that cannot invert its device draws nothing.
    virtual void InvertSelection(const TextLayoutResult& layout, TextDevice dc, LONG selStart, LONG selEnd,
                                 LONG style, const RECT& clip);
};

/// The selection styles of a text element.
enum TextSelectionStyle : LONG
{
    kSelectionInvisible = 0,
    kSelectionInvertedRect = 1,
    kSelectionInvertedBorder = 2,
};

/// The device rectangles (left, top, right, bottom, rounded) of the characters selStart ...
/// selEnd, one per line that holds some of them; a selected paragraph mark covers a few pixels
/// past its line's last character.
std::vector<RECT> SelectionRects(const TextLayoutResult& layout, LONG selStart, LONG selEnd);

/// Installs the program's layout (not owned; null restores the fixed-pitch one); answers the
/// previous one.
TextLayoutEngine* SetTextLayoutEngine(TextLayoutEngine* engine);
TextLayoutEngine& GetTextLayoutEngine();

} // namespace jvxImage
