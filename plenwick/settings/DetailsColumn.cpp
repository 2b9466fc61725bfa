// The text form of the details column list.
#include "plenwick/settings/DetailsColumn.h"

#include <QStringList>

#include <algorithm>

// Turns the column list into one settings string and back, so that order and visibility survive a
// round trip, while parsing drops unusable pieces and puts missing default columns at the end.
QString FormatDetailsColumns(const std::vector<DetailsColumn>& columns)
{
    QStringList parts;
    for (const DetailsColumn& c : columns)
        parts << QStringLiteral("%1,%2").arg(c.id).arg(c.visible ? 1 : 0);
    return parts.join(QLatin1Char(';'));
}

std::vector<DetailsColumn> ParseDetailsColumns(const QString& text,
                                               const std::vector<DetailsColumn>& defaults)
{
    if (text.isEmpty())
        return defaults;
    std::vector<DetailsColumn> result;
    // Looks at the result as it grows, so the same test catches repeats and later finds missing
    // defaults: "3,0;3,1" keeps column 3 hidden, and a default column 1 follows it.
    auto present = [&result](int32_t id) {
        return std::any_of(result.begin(), result.end(), [id](const DetailsColumn& c) { return c.id == id; });
    };
    for (const QString& piece : text.split(QLatin1Char(';')))
    {
        const QStringList parts = piece.split(QLatin1Char(','));
        if (parts.size() < 2)
            continue;
        bool ok = false;
        const int id = parts[0].toInt(&ok);
        if (!ok || id < 1 || id > 20 || present(id))
            continue;
        result.push_back({id, parts[1].toInt() != 0});
    }
    for (const DetailsColumn& c : defaults)
        if (!present(c.id))
            result.push_back(c);
    return result;
}
