/*
 * Turns what is typed or stepped in the print dialog into twips and counts, and turns twips,
 * problem bits and sort keys into the texts shown. A typed length goes through ReadNumber() for
 * the figure and through Trim() and Lower() for the unit before it is scaled and rounded. Refused
 * input comes back as false or an empty optional. The functions share no changing state, so they
 * need no order of calls.
 */
#include "folidex/printing/PrintDialogRules.h"

#include "platform/win/Geometry.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace folidex
{
namespace
{
std::string Trim(const std::string& text)
{
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    size_t begin = 0, end = text.size();
    while (begin < end && space(text[begin]))
        ++begin;
    while (end > begin && space(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

/// The number at the start of the text as C reads it, whatever the process's locale.
bool ReadNumber(const std::string& text, double& value, size_t& used)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    size_t j = i;
    if (j < text.size() && (text[j] == '+' || text[j] == '-'))
        ++j;
    // Digits or a point and a digit: no "inf", "nan" or hexadecimal.
    if (j >= text.size() ||
        !(std::isdigit(static_cast<unsigned char>(text[j])) ||
          (text[j] == '.' && j + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[j + 1])))))
        return false;
    // strtod would read "0x10" as hexadecimal 16. Only the 0 is taken here, which leaves "x10" as
    // a unit for ParseMeasurement() to refuse.
    if (j + 1 < text.size() && text[j] == '0' && (text[j + 1] == 'x' || text[j + 1] == 'X'))
    {
        used = j + 1;
        value = 0;
        return true;
    }
    // Created once and kept for the process. In the C locale only a full stop is a decimal point,
    // so "1,5" reads as 1 followed by ",5", which is no unit.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    char* end = nullptr;
    value = strtod_l(text.c_str(), &end, c);
    used = size_t(end - text.c_str());
    return used > 0;
}
} // namespace

bool ParseMeasurement(const std::string& text, bool inches, int& twips)
{
    double number = 0;
    size_t used = 0;
    if (!ReadNumber(text, number, used))
        return false;
    const std::string unit = Lower(Trim(text.substr(used)));
    double factor = 0;
    if (unit.empty())
        factor = inches ? 1440.0 : 1440.0 / 2.54;
    else if (unit == "mm" || unit == "millimetre" || unit == "millimeter" || unit == "millimetres" ||
             unit == "millimeters")
        factor = 1440.0 / 25.4;
    else if (unit == "cm" || unit == "centimetre" || unit == "centimeter" || unit == "centimetres" ||
             unit == "centimeters")
        factor = 1440.0 / 2.54;
    else if (unit == "m" || unit == "metre" || unit == "meter" || unit == "metres" || unit == "meters")
        factor = 1440.0 / 0.0254;
    else if (unit == "\"" || unit == "in" || unit == "inch" || unit == "inches")
        factor = 1440.0;
    else
        return false;
    // Clamped before the cast, since converting a double outside int's range is undefined; "1e999"
    // ends at INT_MAX. Adding 0.5 and truncating rounds positive lengths: 1 cm is 566.93, then
    // 567.43, then 567 twips.
    const double held = std::clamp(number * factor, double(INT_MIN), double(INT_MAX));
    twips = int(std::trunc(std::min(held + 0.5, double(INT_MAX))));
    return true;
}

std::string FormatMeasurement(int twips, bool inches)
{
    const double x = inches ? twips / 1440.0 : twips * 2.54 / 1440.0;
    double rounded = std::round(x * 100.0) / 100.0;
    if (rounded == 0)
        rounded = 0; // no "-0.00"
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", rounded);
    std::string text = buffer;
    // Only one zero goes, so one decimal always remains: 567 twips are 1.000125 cm, printed as
    // "1.00" and shown as "1.0cm".
    if (text.back() == '0')
        text.pop_back();
    return text + (inches ? "\"" : "cm");
}

std::optional<int> ParseCount(const std::string& text)
{
    const std::string t = Trim(text);
    if (t.empty())
        return 0;
    // Ten digits at most cannot overflow strtoull, and the digit test refuses signs and inner
    // spaces. Leading zeros pass: "007" is 7.
    if (t.size() > 10 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const unsigned long long value = std::strtoull(t.c_str(), nullptr, 10);
    if (value > unsigned(LayoutSettings::kMaxCount))
        return std::nullopt;
    return int(value);
}

std::optional<int> StepCount(int value, int steps)
{
    if (steps == 0)
        return std::nullopt;
    if (steps < 0)
    {
        if (value <= 1)
            return std::nullopt;
        // The sum is made in 64 bits and then held at 1: a count of 5 stepped by -10 gives 1, not
        // -5.
        return std::max(int64_t(value) + steps, int64_t(1));
    }
    return int(std::min(int64_t(value) + steps, int64_t(LayoutSettings::kMaxCount)));
}

std::optional<int> StepLength(int value, int steps, bool inches)
{
    if (steps == 0)
        return std::nullopt;
    // A millimetre is 56.69 twips, so all the steps are multiplied before rounding: 10 steps give
    // 567, where 10 steps rounded one by one would give 570.
    const int64_t change = inches ? int64_t(steps) * 144 : MulDiv(steps, 14400, 254);
    if (steps < 0)
    {
        if (value <= 0)
            return std::nullopt;
        return int(std::max(int64_t(value) + change, int64_t(0)));
    }
    return int(std::min(int64_t(value) + change, int64_t(INT_MAX)));
}

std::string LayoutWarning(int problems)
{
    // Also catches the -1 that PageLayout::problems() gives for an incomplete layout; taken as
    // bits it would match the first test below.
    if (problems <= 0)
        return {};
    if (problems & (kPastPaperRight | kBelowPaperBottom))
        return "Print is too big for this size paper";
    if (problems & (kTopAbovePrintable | kLeftOfPrintable | kPastPrintableRight | kBelowPrintableBottom))
        return "Print is outside the page's printable area";
    if (problems & kHeaderAbovePaper)
        return "Top margin is too small for header";
    if (problems & kHeaderMovedUp)
        return "Header extends into page's non-printable area";
    if (problems & kFooterMovedOrBelowPaper)
        return "Not enough room for footer";
    if (problems & kFooterBelowPrintable)
        return "Footer extends into page's non-printable area";
    return {};
}

std::string SortLabelCaption(const std::vector<std::string>& captions, int key)
{
    if (key < 1 || size_t(key) > captions.size())
        return "???";
    const std::string& caption = captions[size_t(key - 1)];
    return caption == "ID" ? caption : Lower(caption);
}

bool LocaleUsesInches()
{
    // 1 is metric, 2 the US system.
    const char* system = nl_langinfo(_NL_MEASUREMENT_MEASUREMENT);
    // The item's first byte is the number itself, not a digit character, so it is compared with 1
    // and not with '1'.
    return !system || system[0] != 1;
}
} // namespace folidex

namespace folidex
{
PreviewRect PreviewPageRect(int paperWidth, int paperHeight, int clientWidth, int clientHeight)
{
    if (clientWidth <= 6 || clientHeight <= 6 || paperWidth <= 0 || paperHeight <= 0)
        return {};
    const int aw = clientWidth - 6, ah = clientHeight - 6;
    // b is the page height that goes with the full width. Paper of 850 by 1100 in a 206 by 306
    // window gives aw 200, ah 300 and b 259, so the page is 200 by 259 at (1, 21). In a 306 by 206
    // window b is 388, more than the 200 of ah, so the height decides: 155 by 200 at (73, 1).
    const int b = MulDiv(paperHeight, aw, paperWidth);
    if (ah < b)
    {
        const int width = MulDiv(paperWidth, ah, paperHeight);
        return PreviewRect{(aw - width) / 2 + 1, 1, width, ah};
    }
    return PreviewRect{1, (ah - b) / 2 + 1, aw, b};
}
} // namespace folidex
