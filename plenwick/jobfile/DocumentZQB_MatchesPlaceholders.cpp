// CTheDocumentZQB: the match-table operations the images use.
// Placeholder until the matches of the job file land: the row hooks do nothing yet.
#include "plenwick/jobfile/DocumentZQB.h"

#include "plenwick/document/DocumentEvents.h"

// Answers which match rows belong to an image, a folder, a subject or a family, and sets or clears
// the primary mark of a row. The lookup for an image goes by its number, the other three share
// RowsOf. SetMatchPrimary uses RowsOf too, to take the mark from the object's other rows.
void CTheDocumentZQB::AddImageRow(int) {}
void CTheDocumentZQB::RemoveImageRow(int) {}
void CTheDocumentZQB::RenumberImageRow(int, int) {}
void CTheDocumentZQB::TouchImageRow(int) {}
void CTheDocumentZQB::RenumberMatchRows() {}

ObjectID CTheDocumentZQB::GetImageMatchRow(const ObjectID& id) const
{
    const int number = GetImageNumber(id);
    // Rows without image carry number 0, so an image without a number must not be looked up.
    if (number == 0)
        return {};
    auto& table = const_cast<MatchTable&>(m_matchTable);
    const MatchTable::Position at = table.FindByImageNumber(number);
    return at.valid ? at.Row().key : ObjectID();
}

namespace
{
// Relies on the rows of one object following each other from the position FindByObject returns:
// the first row of another kind or object ends the list.
ObjectIDList RowsOf(const MatchTable& constTable, int kind, const ObjectID& object)
{
    auto& table = const_cast<MatchTable&>(constTable);
    ObjectIDList rows;
    for (auto at = table.FindByObject({kind, object, {}}); at.valid; at = table.Next(at))
    {
        const MatchRow& row = at.Row();
        if (row.kind != kind || row.objectId != object)
            break;
        rows.append(row.key);
    }
    return rows;
}
} // namespace

ObjectIDList CTheDocumentZQB::GetFolderMatches(const ObjectID& folder) const
{
    return RowsOf(m_matchTable, 1, folder);
}

ObjectIDList CTheDocumentZQB::GetSubjectMatches(const ObjectID& subject) const
{
    return RowsOf(m_matchTable, 2, subject);
}

ObjectIDList CTheDocumentZQB::GetFamilyMatches(const ObjectID& family) const
{
    return RowsOf(m_matchTable, 4, family);
}

void CTheDocumentZQB::SetMatchPrimary(const ObjectID& key, bool primary)
{
    constexpr uint32_t kPrimary = 1u << 15;
    MatchRow row = m_matchTable.GetRow(key);
    if (primary && row.kind != 0 && !row.objectId.IsEmpty())
    {
        // If A is primary and B of the same object is to be, A is cleared and announced first,
        // then B is set. Clearing B later leaves the object without a primary row. The loop skips
        // the key itself, so the copy in row stays current.
        for (const ObjectID& other : RowsOf(m_matchTable, row.kind, row.objectId))
        {
            MatchRow otherRow = m_matchTable.GetRow(other);
            if (other == key || !(otherRow.flags & kPrimary))
                continue;
            otherRow.flags &= ~kPrimary;
            m_matchTable.SetRow(other, otherRow);
            SetDirty();
            FireEvent(MatchChangedEvent(other));
        }
    }
    if (((row.flags & kPrimary) != 0) == primary)
        return;
    row.flags = primary ? (row.flags | kPrimary) : (row.flags & ~kPrimary);
    m_matchTable.SetRow(key, row);
    SetDirty();
    FireEvent(MatchChangedEvent(key));
}
