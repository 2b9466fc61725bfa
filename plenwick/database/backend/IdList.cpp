/*
 * Keeps a list of ids that is read from the database when stale and sorted only when the order is
 * needed. Sorted does both steps; Add just appends and marks the list unsorted, so a run of adds
 * costs one sort. Add and Remove do nothing on a stale list, because the next read replaces its
 * content anyway.
 */
#include "plenwick/database/backend/IdList.h"

#include "plenwick/database/SqlServer.h"
#include "plenwick/database/backend/StatementCache.h"

#include <algorithm>

const std::vector<ObjectID>& IdList::Sorted(StatementCache& statements, const QByteArray& select,
                                            int32_t jobId)
{
    if (m_stale)
    {
        // Filled apart from m_ids, so an exception while reading leaves the list stale.
        std::vector<ObjectID> ids;
        auto statement = statements.Prepare(select, 1);
        statement->SetParam(0, sql::Value(jobId));
        auto result = statement->Execute();
        sql::Value value;
        while (result->Next())
        {
            result->Get(0, &value);
            ids.emplace_back(value.ToString());
        }
        m_ids = std::move(ids);
        m_stale = false;
        m_unsorted = true;
    }
    Sort();
    return m_ids;
}

void IdList::Add(const ObjectID& id)
{
    if (m_stale)
        return;
    m_ids.push_back(id);
    m_unsorted = true;
}

void IdList::Remove(const ObjectID& id)
{
    if (m_stale)
        return;
    Sort(); // sorted, so equal ids are neighbours
    const auto range = std::equal_range(m_ids.begin(), m_ids.end(), id, ObjectIDLess());
    m_ids.erase(range.first, range.second);
}

void IdList::Reset()
{
    m_ids.clear();
    m_stale = true;
    m_unsorted = true;
}

void IdList::Sort()
{
    if (!m_unsorted)
        return;
    std::stable_sort(m_ids.begin(), m_ids.end(), ObjectIDLess());
    // unique drops only neighbouring repeats, hence the sort first: 7,3,7 becomes 3,7,7 and then
    // 3,7.
    m_ids.erase(std::unique(m_ids.begin(), m_ids.end()), m_ids.end());
    m_unsorted = false;
}

bool SortedIdsHold(const std::vector<ObjectID>& sorted, const ObjectID& id)
{
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), id, ObjectIDLess());
    return at != sorted.end() && *at == id;
}
