// Trimming, field splitting and code-page conversions over Qt's text codecs.
#include "shared/foundation/TextFunctions.h"

#include <climits>
#include <string>

namespace
{
// Trims and splits text, converts it to and from code-page bytes, and moves values between edit
// fields and variables. Conversions to a code page pass a borrowed view of the string's own
// buffer, which is valid only while that string lives unchanged. ToAnsi and FromAnsi are the
// general conversions with the ANSI code page, ToAnsi with a shortcut for ASCII.
std::u16string_view ViewOf(const QString& text)
{
    return std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                               static_cast<size_t>(text.size()));
}
} // namespace

// Only the blank U+0020 is removed; tabs and line ends stay.
QString TrimSpaces(const QString& text)
{
    int begin = 0;
    int end = text.size();
    while (begin < end && text[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

QString MidTrimmed(const QString& text, int start, int end)
{
    const int length = text.size();
    // start is clamped first because end is then compared with it. For "abc", -2 and 9 become 0
    // and 3.
    start = start < 0 ? 0 : (start > length ? length : start);
    end = end < start ? start : (end > length ? length : end);
    if (end <= start)
        return QString();
    return TrimSpaces(text.mid(start, end - start));
}

// Each call takes one field and its delimiter off the front of `line`, so repeated calls walk
// through it.
QString ExtractDelimitedField(QString& line, QChar delimiter)
{
    if (line.isEmpty())
        return QString();
    QString field;
    if (line[0] == QLatin1Char('"'))
    {
        int found = -1;
        // A quote closes the field only when the delimiter follows, so delimiters inside quotes
        // survive: "a,b",c gives a,b and leaves c.
        for (int i = 1; i + 1 < line.size(); ++i)
        {
            if (line[i] == QLatin1Char('"') && line[i + 1] == delimiter)
            {
                found = i;
                break;
            }
        }
        if (found >= 0)
        {
            field = line.mid(1, found - 1);
            line = line.mid(found + 2);
        }
        else
        {
            // No closing quote with a delimiter was found, so this is the last field. It ends at
            // the last quote, or at the end of the line if the opening quote is the only one.
            int last = line.lastIndexOf(QLatin1Char('"'));
            field = last > 0 ? line.mid(1, last - 1) : line.mid(1);
            line.clear();
        }
        // Doubled quotes are merged only after the field is cut, so they cannot shift the
        // positions found above.
        field.replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return field;
    }
    int at = line.indexOf(delimiter);
    if (at < 0)
    {
        field = line;
        line.clear();
    }
    else
    {
        field = line.left(at);
        line = line.mid(at + 1);
    }
    return field;
}

QByteArray ToMultiByte(const QString& text, uint32_t codePage)
{
    std::string bytes;
    // A failed conversion gives the same empty result as empty text.
    if (text.isEmpty() || !WideToMultiByte(codePage, ViewOf(text), bytes))
        return QByteArray();
    return QByteArray::fromStdString(bytes);
}

QByteArray ToAnsi(const QString& text)
{
    if (text.isEmpty())
        return QByteArray();
    // Plain ASCII, as ids and keys are, is the same in the ANSI code page.
    const QChar* units = text.constData();
    for (qsizetype i = 0, n = text.size(); i < n; ++i)
        if (units[i].unicode() >= 0x80)
            return ToMultiByte(text, CP_ACP);
    return text.toLatin1();
}

QByteArray ToUtf8(const QString& text)
{
    return text.toUtf8();
}

QString FromMultiByte(const QByteArray& bytes, uint32_t codePage)
{
    if (bytes.isEmpty())
        return QString();
    const std::string_view view(bytes.constData(), static_cast<size_t>(bytes.size()));
    std::u16string wide;
    // Bytes that the code page cannot convert are read as ANSI, so the caller still gets text.
    if (!MultiByteToWide(codePage, view, wide))
        wide = AnsiToUtf16(view);
    return QString::fromStdU16String(wide);
}

QString FromAnsi(const QByteArray& bytes)
{
    return FromMultiByte(bytes, CP_ACP);
}

// `saving` sets the direction: true reads `text` into `value`, false writes `value` into `text`.
void DDX_IntOrEmpty(bool saving, QString& text, int& value, int emptyValue, bool showEmpty)
{
    if (!saving)
    {
        text = (showEmpty && value == emptyValue) ? QString() : QString::number(value);
        return;
    }
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
    {
        value = emptyValue;
        return;
    }
    // As _wtoi: an optional sign and the leading digits; nothing readable gives 0.
    int i = 0;
    bool negative = false;
    if (trimmed[0] == QLatin1Char('-') || trimmed[0] == QLatin1Char('+'))
    {
        negative = trimmed[0] == QLatin1Char('-');
        ++i;
    }
    long long number = 0;
    for (; i < trimmed.size() && trimmed[i] >= QLatin1Char('0') && trimmed[i] <= QLatin1Char('9'); ++i)
    {
        number = number * 10 + (trimmed[i].unicode() - '0');
        // Capping at each digit keeps long input from overflowing. The cap is INT_MAX + 1 so that
        // a negative number can still reach INT_MIN: "-99999999999" gives -2147483648, and without
        // the sign 2147483647.
        if (number > static_cast<long long>(INT_MAX) + 1)
            number = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        number = -number;
    if (number > INT_MAX)
        number = INT_MAX;
    value = static_cast<int>(number);
}

// A null character stands for an empty field; when saving, only the first UTF-16 unit is kept.
void DDX_Char(bool saving, QString& text, QChar& value)
{
    if (saving)
        value = text.isEmpty() ? QChar() : text[0];
    else
        text = value.isNull() ? QString() : QString(value);
}
