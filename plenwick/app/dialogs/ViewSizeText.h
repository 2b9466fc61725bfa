// The page-view size of the options as the General page shows and reads it: kept in inches,
// shown in whole millimetres or in inches with one decimal.
#pragma once

#include <QString>

/// Millimetres: "%d" of inches x 25.4 rounded; inches: "%.1f".
QString FormatViewSize(float inches, bool millimetres);
/// The leading number of the text (0 when there is none); millimetres are turned into inches
/// rounded to hundredths.
float ReadViewSize(const QString& text, bool millimetres);
/// The number a text starts with, as the C library reads it; 0 when it starts with none.
double LeadingNumber(const QString& text);
