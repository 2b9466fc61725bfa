// Date texts of detail values in the user's short date format and date order.
#include "plenwick/details/values/DetailDatesInternal.h"

#include "platform/com/Date.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

namespace details_internal
{
namespace
{
// The user's short date format with a month name shown as its number.
QString ShortDateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (format.contains(QStringLiteral("MMMM")))
        format.replace(QStringLiteral("MMMM"), QStringLiteral("MM"));
    else
        format.replace(QStringLiteral("MMM"), QStringLiteral("MM"));
    return format;
}
} // namespace

QString DateText(DATE date)
{
    int y, m, d, hh, mm, ss;
    if (!DateToParts(date, y, m, d, hh, mm, ss))
        return QString();
    const QDate day(y, m, d);
    return day.isValid() ? day.toString(ShortDateFormat()) : QString();
}

bool ParseDateText(const QString& text, DATE& date)
{
    // The first three digit groups, as day, month and year in the order the locale shows them.
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    int groups[3] = {0, 0, 0};
    int n = 0;
    for (auto it = digits.globalMatch(text); it.hasNext() && n < 3;)
    {
        bool ok = false;
        groups[n++] = it.next().captured().left(6).toInt(&ok);
    }
    if (n < 3)
        return false;
    const QString format = ShortDateFormat();
    const int dPos = format.indexOf(QLatin1Char('d')), mPos = format.indexOf(QLatin1Char('M')),
              yPos = format.indexOf(QLatin1Char('y'));
    int day, month, year;
    if (yPos >= 0 && yPos < mPos && yPos < dPos)
    {
        year = groups[0];
        month = groups[1];
        day = groups[2];
    }
    else if (dPos >= 0 && dPos < mPos)
    {
        day = groups[0];
        month = groups[1];
        year = groups[2];
    }
    else
    {
        month = groups[0];
        day = groups[1];
        year = groups[2];
    }
    if (year < 100)
        year += year < 30 ? 2000 : 1900;
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    return DateFromParts(year, month, day, 0, 0, 0, date);
}
} // namespace details_internal
