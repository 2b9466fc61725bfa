// MakeSortText: the number-first form of a sort text.
#include "plenwick/document/SortText.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cstdint>

namespace
{
// Turns an object's text into a sort text that opens with a marker or padded number, and compares
// texts by the default locale without regard to case. Prefix supplies the opening of MakeSortText;
// CollateText and MakeCollationKey both go through Collator, so the sign of a key comparison
// matches that of a text comparison.
bool IsDecimalDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

QString Prefix(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("_");
    if (!IsDecimalDigit(text[0]))
        return QStringLiteral("?");
    constexpr int64_t kLargest = INT32_MAX;
    int64_t value = 0;
    // Clamping at each digit keeps the product within 64 bits however long the number is. "12b"
    // gives 12, which becomes eight blanks and "12".
    for (int i = 0; i < text.size() && IsDecimalDigit(text[i]); ++i)
        value = std::min<int64_t>(value * 10 + (text[i].unicode() - u'0'), kLargest);
    return QStringLiteral("%1").arg(value, 10);
}
} // namespace

QString MakeSortText(const QString& text, const QString& second, const QString& third)
{
    return Prefix(text) + u'/' + text + u'/' + second + u'/' + third;
}

namespace
{
// One collator per thread, made again when the locale changes.
QCollator& Collator()
{
    thread_local QLocale collatorLocale;
    thread_local QCollator collator = []
    {
        QCollator c{QLocale()};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    if (collatorLocale != QLocale())
    {
        collatorLocale = QLocale();
        collator = QCollator(collatorLocale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
    }
    return collator;
}
} // namespace

int CollateText(const QString& a, const QString& b)
{
    const int c = Collator().compare(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QCollatorSortKey MakeCollationKey(const QString& text)
{
    return Collator().sortKey(text);
}
