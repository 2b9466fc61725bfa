// IdList: the id list of one kind of the open job's objects (subjects, folders or families) as
// the database back end keeps it: read from the job when stale, sorted by id without repeats
// before use, and kept up to date by the back end's adds and deletes once read.
#pragma once

#include "plenwick/document/ObjectID.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

class StatementCache;

class IdList
{
public:
    /// The ids sorted without repeats; read by `select` (the ids of the job given as its one
    /// parameter, `jobId`) when the list is stale.
    const std::vector<ObjectID>& Sorted(StatementCache& statements, const QByteArray& select, int32_t jobId);
    /// Whether the list has been read (and kept up to date since).
    bool IsRead() const { return !m_stale; }
    /// A new id, appended to a list that has been read.
    void Add(const ObjectID& id);
    /// A deleted id, taken out of a list that has been read.
    void Remove(const ObjectID& id);
    /// Forgets the list: it is read again before use.
    void Reset();

private:
    void Sort();

    std::vector<ObjectID> m_ids;
    bool m_stale = true;    // read the list again before use
    bool m_unsorted = true; // ids were appended: sort before use
};

/// Whether the ids, sorted by ObjectIDLess, hold `id`.
bool SortedIdsHold(const std::vector<ObjectID>& sorted, const ObjectID& id);
