// Parsing and formatting of floating-point numbers as the program stores and shows them.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

/// Parses `text` (blanks around it allowed) with "." or the C library's current decimal
/// separator as decimal point. On failure returns 0 and sets errno to ERANGE; a range error of
/// the conversion keeps its own errno. Never loops on malformed input.
double ParseDouble(const QString& text);
/// The same with an explicit locale decimal separator.
double ParseDouble(const QString& text, QChar decimalSeparator);
/// ParseDouble of 8-bit text.
double ParseDoubleA(const QByteArray& text);

/// `value` with 7 significant digits in the runtime's _gcvt form, a "0" appended after a bare
/// decimal point: 12 gives "12.0", 0.5 "0.5", 12345678 "1.234568e+007" (3-digit exponent).
QByteArray FormatDouble(double value);
