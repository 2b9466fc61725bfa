// Rows for the match table tests.
#pragma once

#include "plenwick/match/table/MatchTable.h"

inline MatchRow MakeRow(const char* key, int number, int kind = 0, const char* objectId = "",
                        const char* misc = "", uint32_t flags = 0)
{
    MatchRow row;
    row.key = key;
    row.number = number;
    row.kind = kind;
    row.objectId = objectId;
    row.miscText = QString::fromUtf8(misc);
    row.flags = flags;
    return row;
}

/// The keys of the rows from `p` onwards in its order.
inline QStringList KeysFrom(MatchTable& table, MatchTable::Position p)
{
    QStringList keys;
    for (; p.valid; p = table.Next(p))
        keys << p.Row().key.Text();
    return keys;
}

/// The keys of the rows matched to the target's (kind, object id), in object-index order.
inline QStringList KeysOf(MatchTable& table, const MatchTarget& target)
{
    QStringList keys;
    for (auto p = table.FindByObject(target); p.valid; p = table.Next(p))
    {
        if (p.Row().kind != target.kind || p.Row().objectId != target.objectId)
            break;
        keys << p.Row().key.Text();
    }
    return keys;
}
