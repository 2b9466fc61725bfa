// The value rules of the up-down edit: the range with its clamp and wrap, and the default text
// form of a value.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

/// The limits of an up-down edit. The caller keeps the minimum at or below the maximum.
struct UpDownRange
{
    int minimum = 1;
    int maximum = 100;
    bool rangeOn = true;
    int step = 1;
    bool wrap = false;

    /// `v` brought into the range: wrapped round with `wrap`, else clamped with `clamp`, else
    /// refused (nullopt). With the range off `v` is kept (limited to what an int holds).
    std::optional<int> Apply(int64_t v, bool clamp) const;
};

/// "+%d" when `minimum` is below 0 and the value above 0, otherwise "%d".
QString FormatUpDownValue(int minimum, int value);
/// The number at the start of the text: leading blanks and a sign allowed, reading stops at the
/// first character that is not a digit, 0 when there is no number; a number too large for an
/// int gives the nearest int.
int ParseUpDownValue(const QString& text);
