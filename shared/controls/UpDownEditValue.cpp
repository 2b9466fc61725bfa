/*
 * Brings a number into a range and converts between numbers and their text without overflowing an
 * int on the way.
 */
#include "shared/controls/UpDownEditValue.h"

#include <algorithm>
#include <climits>

std::optional<int> UpDownRange::Apply(int64_t v, bool clamp) const
{
    if (!rangeOn)
        return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
    // 64-bit arithmetic, so that a range of the whole int and steps past its ends cannot overflow.
    const int64_t lo = minimum;
    const int64_t hi = maximum;
    const int64_t size = hi - lo + 1;
    if (v < lo)
    {
        // Counts back from the maximum: with 1 to 100, 0 becomes 100 and -1 becomes 99.
        if (wrap)
            v = hi - (lo - v - 1) % size;
        else if (clamp)
            v = lo;
        else
            return std::nullopt;
    }
    if (v > hi)
    {
        // Counts on from the minimum: with 1 to 100, 103 becomes (103 - 100 - 1) % 100 + 1 = 3.
        if (wrap)
            v = (v - hi - 1) % size + lo;
        else if (clamp)
            v = hi;
        else
            return std::nullopt;
    }
    return int(v);
}

QString FormatUpDownValue(int minimum, int value)
{
    if (minimum < 0 && value > 0)
        return QStringLiteral("+%1").arg(value);
    return QString::number(value);
}

int ParseUpDownValue(const QString& text)
{
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
    {
        negative = text[i] == u'-';
        ++i;
    }
    int64_t value = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i)
    {
        value = value * 10 + (text[i].unicode() - u'0');
        // The cap is one above INT_MAX so that "-2147483648" still gives INT_MIN exactly; without
        // a minus sign the final clamp takes it down to INT_MAX.
        if (value > int64_t(INT_MAX) + 1)
            value = int64_t(INT_MAX) + 1; // saturated; more digits change nothing
    }
    if (negative)
        value = -value;
    return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}
