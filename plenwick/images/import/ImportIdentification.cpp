/*
 * Finds a picture's barcode, further codes or number in the free text of comments, descriptions,
 * titles and names. The two list parsers work on a copy of the text and eat it from the front:
 * TakeUpTo cuts off a token and leaves the separator, which DropLeading then removes together with
 * any repeats. The title and number functions stand alone and keep no state.
 */
#include "plenwick/images/import/ImportIdentification.h"

#include <QRegularExpression>

#include <climits>

namespace
{
bool IsOneOf(QChar c, const char* set)
{
    for (const char* p = set; *p; ++p)
        if (c == QLatin1Char(*p))
            return true;
    return false;
}

void DropLeading(QString& text, const char* set)
{
    int i = 0;
    while (i < text.size() && IsOneOf(text[i], set))
        ++i;
    text.remove(0, i);
}

// The text up to the first character of `set`, taken off the front of `text`.
QString TakeUpTo(QString& text, const char* set)
{
    int i = 0;
    // Without a separator the whole rest is the token, which empties `text` and so ends the
    // callers' loops.
    while (i < text.size() && !IsOneOf(text[i], set))
        ++i;
    const QString token = text.left(i);
    text.remove(0, i);
    return token;
}
} // namespace

void ParseUserComment(const QString& comment, QString& barcode, QStringList* extra)
{
    QString text = comment;
    int start = 0, end = text.size();
    // Removes blanks at both ends; other white space is dropped later, and just in front of a
    // token. "A12;B7,,C9" gives the barcode A12 and the extras B7 and C9. An empty comment leaves
    // `barcode` as it was.
    while (start < end && text[start] == QLatin1Char(' '))
        ++start;
    while (end > start && text[end - 1] == QLatin1Char(' '))
        --end;
    text = text.mid(start, end - start);
    bool first = true;
    while (!text.isEmpty())
    {
        DropLeading(text, " \t\n\r");
        if (text.isEmpty())
            break;
        const QString token = TakeUpTo(text, ",;&");
        DropLeading(text, ",;&");
        if (first)
            barcode = token;
        else if (extra)
            extra->append(token);
        first = false;
    }
}

bool ParseImageDescription(const QString& description, QString& barcode, QStringList* extra)
{
    QString text = description;
    bool found = false;
    while (!text.isEmpty())
    {
        DropLeading(text, " \t\n\r");
        const QString key = TakeUpTo(text, "=");
        DropLeading(text, "=");
        const QString value = TakeUpTo(text, ";");
        DropLeading(text, ";");
        // Other keys are skipped with their values already consumed, so the loop moves on.
        if (key.compare(QLatin1String("Auxiliary"), Qt::CaseInsensitive) != 0)
            continue;
        found = true;
        QString rest = value;
        QString item = TakeUpTo(rest, ",");
        // Cuts a closing remark in parentheses: "Auxiliary=4711(x),A,B" gives the barcode 4711 and
        // the extras A and B.
        if (item.endsWith(QLatin1Char(')')))
        {
            const int open = item.lastIndexOf(QLatin1Char('('));
            if (open >= 0)
                item = item.left(open);
        }
        // A later Auxiliary entry replaces the barcode, while its extras are added to those
        // before.
        barcode = item;
        if (!extra)
            continue;
        for (;;)
        {
            DropLeading(rest, ",");
            if (rest.isEmpty())
                break;
            extra->append(TakeUpTo(rest, ","));
        }
    }
    return found;
}

QString IdentificationFromTitle(const QString& title)
{
    // The last parentheses: the inner group takes no parenthesis, so "(4711)" at the end wins.
    static const QRegularExpression pattern(QStringLiteral("^(.*)\\(([^()]*)\\)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(title);
    // "Box (A) (4711)" gives 4711; a title with text behind the last parenthesis gives an empty
    // string.
    return match.hasMatch() ? match.captured(2) : QString();
}

// Reads the first run of digits, so "IMG_0042b7" gives 42. A name without digits gives 0, the same
// as a name with the number 0.
int NumberInText(const QString& name)
{
    int i = 0;
    while (i < name.size() && !(name[i] >= QLatin1Char('0') && name[i] <= QLatin1Char('9')))
        ++i;
    long long number = 0;
    for (; i < name.size() && name[i] >= QLatin1Char('0') && name[i] <= QLatin1Char('9'); ++i)
    {
        number = number * 10 + (name[i].unicode() - '0');
        // Tested after every digit, so `number` stays far inside long long however long the run
        // is, and the result stops at INT_MAX.
        if (number > INT_MAX)
            return INT_MAX;
    }
    return int(number);
}
