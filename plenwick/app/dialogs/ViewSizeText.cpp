/*
 * Converts a view size between inches and the text of an edit; the millimetre paths round by
 * adding 0.5 before the cut to int.
 */
#include "plenwick/app/dialogs/ViewSizeText.h"

#include <QRegularExpression>

QString FormatViewSize(float inches, bool millimetres)
{
    if (millimetres)
        return QString::number(int(double(inches) * 25.4 + 0.5));
    return QString::asprintf("%.1f", double(inches));
}

double LeadingNumber(const QString& text)
{
    // Text after the number is ignored, so "297 mm" reads as 297.
    static const QRegularExpression number(QStringLiteral(R"(^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(0).trimmed().toDouble() : 0.0;
}

float ReadViewSize(const QString& text, bool millimetres)
{
    const double value = LeadingNumber(text);
    if (!millimetres)
        return float(value);
    // 210 mm: 210 / 25.4 * 100 + 0.5 is 827.27, cut to 827, giving 8.27.
    return float(int(value / 25.4 * 100.0 + 0.5) / 100.0);
}
