// Conversions of detail values for the subjects import.
#include "plenwick/document/DetailsConversions.h"

#include "plenwick/document/DocumentSettingsInternal.h"
#include "shared/foundation/PathFunctions.h"

#include <limits>

QString RestoreLineBreaks(const QString& text)
{
    const int code =
        doc_settings::GetInt(QStringLiteral("Details Import"), QStringLiteral("FieldLineBreak"), 0);
    // The code must fit one UTF-16 unit; otherwise the text is returned unchanged. With 124, "a|b"
    // becomes "a", CR LF, "b".
    if (code <= 0 || code > 0xFFFF)
        return text;
    QString result = text;
    result.replace(QChar(char16_t(code)), QStringLiteral("\r\n"));
    return result;
}

int ParseYesNo(const QString& text)
{
    // Nothing is trimmed, so " yes" gives -1.
    if (text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
        return 1;
    if (text.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
        return 0;
    return -1;
}

int NumberFromFileTitle(const QString& path)
{
    qint64 number = 0;
    for (const QChar c : FileTitleOf(path))
    {
        // Skipping other characters joins separate digit groups: "A1-02" gives 102. Only ASCII
        // digits count.
        if (c < u'0' || c > u'9')
            continue;
        number = number * 10 + (c.unicode() - u'0');
        // Testing after each digit keeps the 64-bit number from overflowing, however long the
        // title is.
        if (number > std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
    }
    return int(number);
}
