// CTheDocumentZQB: the images of a subject, family or folder, read from its match rows by the
// rules the three kinds share.
#include "plenwick/jobfile/DocumentZQB.h"

#include <set>

namespace
{
// Answers questions about a list of match row keys: whether there is an image, how many, which is
// primary and which distinct ones. Rows come from m_matchTable, and image numbers become IDs
// through GetImageByNumber. The order of the keys matters to the summary and the primary choice.
// Only ClearRowsPrimary changes rows.
constexpr uint32_t kPrimaryFlag = 0x8000;
} // namespace

bool CTheDocumentZQB::RowsHaveImage(const ObjectIDList& rows) const
{
    for (const ObjectID& key : rows)
    {
        if (!MatchTable::IsBlank(m_matchTable.GetRow(key)))
            return true;
    }
    return false;
}

// From the last row backwards: blanks are noted, image rows counted up to and including the
// first primary row met.
MatchSummary CTheDocumentZQB::RowsMatchSummary(const ObjectIDList& rows) const
{
    // The count is not a total: for image, blank, primary, image it stops at the primary with
    // count 2 and blanks still false.
    MatchSummary summary;
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
    {
        const MatchRow& row = m_matchTable.GetRow(*it);
        if (MatchTable::IsBlank(row))
        {
            summary.blanks = true;
            continue;
        }
        ++summary.count;
        if (row.flags & kPrimaryFlag)
        {
            summary.primary = true;
            break;
        }
    }
    return summary;
}

ObjectID CTheDocumentZQB::RowsPrimaryImage(const ObjectIDList& rows) const
{
    if (rows.isEmpty())
        return {};
    // Points into the match table, so the table must not change before the number is read.
    const MatchRow* chosen = nullptr;
    if (IsPrimaryImageFirst())
    {
        for (const ObjectID& key : rows)
        {
            const MatchRow& row = m_matchTable.GetRow(key);
            if (row.flags & kPrimaryFlag)
            {
                chosen = &row;
                break;
            }
        }
        if (!chosen)
            chosen = &m_matchTable.GetRow(rows.first());
    }
    else
    {
        for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        {
            const MatchRow& row = m_matchTable.GetRow(*it);
            if (row.flags & kPrimaryFlag)
            {
                chosen = &row;
                break;
            }
        }
        if (!chosen)
            chosen = &m_matchTable.GetRow(rows.last());
    }
    // The choice is not retried: with no primary row and the last row chosen, image then blank
    // gives an empty ID.
    if (MatchTable::IsBlank(*chosen))
        return {};
    return GetImageByNumber(chosen->number, IndividualImageType);
}

ObjectIDList CTheDocumentZQB::RowsImages(const ObjectIDList& rows) const
{
    // The set merges duplicates and sorts: rows numbered 7, 3, 7 give images 3 and 7, not row
    // order.
    std::set<int> numbers;
    for (const ObjectID& key : rows)
    {
        const MatchRow& row = m_matchTable.GetRow(key);
        if (!MatchTable::IsBlank(row))
            numbers.insert(row.number);
    }
    ObjectIDList images;
    for (const int number : numbers)
        images.append(GetImageByNumber(number, IndividualImageType));
    return images;
}

void CTheDocumentZQB::ClearRowsPrimary(const ObjectIDList& rows)
{
    for (const ObjectID& key : rows)
        SetMatchPrimary(key, false);
}
