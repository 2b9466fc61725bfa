// The rules of the print dialog's fields that need no window: lengths typed and shown in inches
// or centimetres, counts typed and stepped, lengths stepped, the warning for a layout's problems,
// the sort labels, the locale's measurement system and the settings kept between uses.
#pragma once

#include "folidex/printing/PageLayout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace folidex
{
/// A length typed by the user, in twips: a decimal number (a full stop as decimal point, an
/// optional exponent) and an optional unit ("mm", "cm", "m", the inch mark or "in" and their
/// words, any case); without a unit inches or centimetres. False when the text is not one.
bool ParseMeasurement(const std::string& text, bool inches, int& twips);
/// Twips as shown: inches with the inch mark, or centimetres with "cm", two decimals with a
/// trailing zero dropped ("1.0\"", "0.75\"", "1.0cm").
std::string FormatMeasurement(int twips, bool inches);

/// A count typed by the user: empty is 0; otherwise the whole text, trimmed, is a decimal whole
/// number of at most LayoutSettings::kMaxCount. None for anything else (also counts of 2^31
/// and more, which the layout would read as negative).
std::optional<int> ParseCount(const std::string& text);
/// A count stepped `steps` times by its spin button (negative: down); none when nothing
/// changes. Down never goes below 1 and leaves 0 and 1 alone; up stops at kMaxCount.
std::optional<int> StepCount(int value, int steps);
/// A length stepped `steps` times: 0.1 in a step in inches, 1 mm in centimetres (whole twips for
/// all the steps together); none when nothing changes. Down stops at 0 and leaves 0 and less
/// alone; up stops at the largest int.
std::optional<int> StepLength(int value, int steps, bool inches);

/// The status line's text for the layout's problem bits, the most serious first; empty for none.
std::string LayoutWarning(int problems);

/// The sort key's caption for the sorting labels: lower case unless it is "ID"; "???" without
/// a key (keys count from 1).
std::string SortLabelCaption(const std::vector<std::string>& captions, int key);

/// True unless the user's locale measures in metric units (also when it cannot be told).
bool LocaleUsesInches();

/// What the print dialog keeps from one use to the next.
struct PrinterSettings
{
    std::string printerName;
    std::vector<uint8_t> deviceSettings;
    int numAcross = 1;
    int numDown = 1;
    int gapAcross = 0;
    int gapDown = 0;
    int leftMargin = 0;
    int topMargin = 0;
    bool sortByClass = false;
    friend bool operator==(const PrinterSettings&, const PrinterSettings&) = default;
};
} // namespace folidex

namespace folidex
{
/// The page rectangle of a preview window (x, y, width, height in the window's pixels) for
/// paper of `paperWidth` by `paperHeight`: the paper's proportions in the client area less one
/// pixel left and above and five right and below for the border and shadow; all zero in a
/// window of 6 pixels or less, or without paper.
struct PreviewRect
{
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PreviewRect&, const PreviewRect&) = default;
};
PreviewRect PreviewPageRect(int paperWidth, int paperHeight, int clientWidth, int clientHeight);
} // namespace folidex
