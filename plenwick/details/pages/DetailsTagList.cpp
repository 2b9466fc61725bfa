/*
 * Tags are joined unescaped in the set's order; parsing cuts one field off the remaining text per
 * pass, and empty text gives an empty set.
 */
#include "plenwick/details/pages/DetailsTagList.h"

#include "shared/foundation/TextFunctions.h"

#include <QStringList>

QString JoinTagList(const TextSet& tags)
{
    QStringList parts;
    for (const QString& tag : tags)
        parts << tag;
    return parts.join(QLatin1Char(';'));
}

TextSet ParseTagList(const QString& text)
{
    TextSet tags;
    QString rest = text;
    while (!rest.isEmpty())
        tags.insert(ExtractDelimitedField(rest, QLatin1Char(';')));
    return tags;
}
