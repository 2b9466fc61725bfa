// CTheDocumentZQB: moving targets along the match table: the slides that carry targets towards
// the end or the start, the four move commands and their update rules. Images, flags and poses
// stay with their rows; locked rows are fixed points.
#include "plenwick/jobfile/DocumentZQB.h"

#include "plenwick/document/DocumentEvents.h"

#include <utility>

namespace
{
void SwapTarget(MatchRow& row, MatchTarget& carried)
{
    std::swap(row.kind, carried.kind);
    std::swap(row.objectId, carried.objectId);
    std::swap(row.miscText, carried.miscText);
}

MatchRow RowWithTarget(const ObjectID& key, const MatchTarget& target)
{
    MatchRow row;
    row.key = key;
    row.kind = target.kind;
    row.objectId = target.objectId;
    row.miscText = target.miscText;
    return row;
}

bool CarriesOn(const MatchTable::Position& p)
{
    return p.valid && MatchTable::HasTarget(p.Row()) && !MatchTable::IsLocked(p.Row());
}
} // namespace

void CTheDocumentZQB::SlideTargetsDown(MatchTable::Position from, const MatchTarget& target)
{
    MatchTable& table = m_matchTable;
    FireEvent(MatchMovingEvent());
    MatchTarget carried = target;
    auto at = from;
    for (; CarriesOn(at); at = table.Next(at))
    {
        MatchRow r = at.Row();
        SwapTarget(r, carried);
        StoreMatchRow(r);
        FireEvent(MatchChangedEvent(r.key));
    }
    if (at.valid && !MatchTable::HasTarget(at.Row()))
    {
        MatchRow r = at.Row();
        SwapTarget(r, carried);
        StoreMatchRow(r);
        FireEvent(MatchChangedEvent(r.key));
    }
    else if (at.valid)
    {
        const MatchRow added = RowWithTarget(NewMatchRowKey(), carried);
        const ObjectID before = at.Row().key;
        table.Insert(at, added);
        FireEvent(MatchAddedEvent(added.key, before));
    }
    else
    {
        const MatchRow added = RowWithTarget(NewMatchRowKey(), carried);
        table.Append(added);
        FireEvent(MatchAddedEvent(added.key, {}));
    }
    SetDirty();
    FireEvent(MatchMovedEvent());
}

void CTheDocumentZQB::SlideTargetsUp(MatchTable::Position from, const MatchTarget& target)
{
    MatchTable& table = m_matchTable;
    FireEvent(MatchMovingEvent());
    MatchTarget carried = target;
    // Previous of the end is the last row; Previous of the first row, or of the end of an
    // empty table, is invalid: the start is passed.
    auto at = table.Previous(from);
    bool passedStart = !at.valid;
    while (!passedStart && CarriesOn(at))
    {
        MatchRow r = at.Row();
        SwapTarget(r, carried);
        StoreMatchRow(r);
        FireEvent(MatchChangedEvent(r.key));
        const auto previous = table.Previous(at);
        passedStart = !previous.valid;
        at = previous;
    }
    if (!passedStart && !MatchTable::HasTarget(at.Row()))
    {
        MatchRow r = at.Row();
        SwapTarget(r, carried);
        StoreMatchRow(r);
        FireEvent(MatchChangedEvent(r.key));
    }
    else
    {
        // After the locked row, or before the first row when the start was passed.
        const auto after = passedStart ? table.Begin() : table.Next(at);
        const MatchRow added = RowWithTarget(NewMatchRowKey(), carried);
        if (after.valid)
        {
            const ObjectID before = after.Row().key;
            table.Insert(after, added);
            FireEvent(MatchAddedEvent(added.key, before));
        }
        else
        {
            table.Append(added);
            FireEvent(MatchAddedEvent(added.key, {}));
        }
    }
    SetDirty();
    FireEvent(MatchMovedEvent());
}

// ---- The move commands. P is the row of the key, or the end for an empty key.

bool CTheDocumentZQB::CanMoveRightAt(const MatchTable::Position& position) const
{
    return position.valid && !MatchTable::IsLocked(position.Row());
}

bool CTheDocumentZQB::CanMoveLeftAt(const MatchTable::Position& position) const
{
    // Nothing lies before the first row (nor before the end of an empty table).
    const auto before = TableForLookup().Previous(position);
    return before.valid && !MatchTable::IsLocked(before.Row());
}

MatchTable::Position CTheDocumentZQB::SlideRightStart(const ObjectID& row) const
{
    MatchTable& table = TableForLookup();
    auto at = MatchPosition(row);
    for (auto before = table.Previous(at); CarriesOn(before); before = table.Previous(at))
        at = before;
    return at;
}

MatchTable::Position CTheDocumentZQB::SlideLeftStart(const ObjectID& row) const
{
    MatchTable& table = TableForLookup();
    auto at = MatchPosition(row);
    while (CarriesOn(at))
        at = table.Next(at);
    return at;
}

bool CTheDocumentZQB::CanMoveMatchesRight(const ObjectID& row) const
{
    return CanMoveRightAt(MatchPosition(row));
}

// The move and slide operations take an empty row key for the end of the table.
bool CTheDocumentZQB::CanMoveMatchesLeft(const ObjectID& row) const
{
    return CanMoveLeftAt(MatchPosition(row));
}

bool CTheDocumentZQB::CanSlideMatchesRight(const ObjectID& row) const
{
    return CanMoveRightAt(SlideRightStart(row));
}

bool CTheDocumentZQB::CanSlideMatchesLeft(const ObjectID& row) const
{
    return CanMoveLeftAt(SlideLeftStart(row));
}

void CTheDocumentZQB::MoveMatchesRight(const ObjectID& row)
{
    const auto at = MatchPosition(row);
    if (CanMoveRightAt(at))
        SlideTargetsDown(at, {});
}

void CTheDocumentZQB::MoveMatchesLeft(const ObjectID& row)
{
    const auto at = MatchPosition(row);
    if (CanMoveLeftAt(at))
        SlideTargetsUp(at, {});
}

void CTheDocumentZQB::SlideMatchesRight(const ObjectID& row)
{
    const auto at = SlideRightStart(row);
    if (CanMoveRightAt(at))
        SlideTargetsDown(at, {});
}

void CTheDocumentZQB::SlideMatchesLeft(const ObjectID& row)
{
    const auto at = SlideLeftStart(row);
    if (CanMoveLeftAt(at))
        SlideTargetsUp(at, {});
}
