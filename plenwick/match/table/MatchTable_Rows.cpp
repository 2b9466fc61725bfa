// MatchTable row changes: append, insert, replace, erase, and the image-number index rebuild.
#include "plenwick/match/table/MatchTable.h"

#include "plenwick/match/table/MatchTableInternal.h"
#include "shared/foundation/MyException.h"

void match_table::Fail(HRESULT hr, int line)
{
    const char* name = hr == E_INVALIDARG   ? "E_INVALIDARG"
                       : hr == E_HANDLE     ? "E_HANDLE"
                       : hr == E_UNEXPECTED ? "E_UNEXPECTED"
                                            : nullptr;
    throw CMyException(hr, name, "MatchTable", line);
}

using match_table::Fail;

void MatchTable::Index(Entry entry)
{
    m_keys.emplace(entry->key, entry);
    if (!entry->objectId.IsEmpty())
        m_objects.emplace(ObjectKey{entry->kind, entry->objectId}, entry); // after equal ones
    if (entry->number != 0)
        m_numbers.emplace(entry->number, entry); // a number already owned stays with its row
}

void MatchTable::UnindexObject(Entry entry, const ObjectKey& key)
{
    for (auto it = m_objects.lower_bound(key); it != m_objects.end(); ++it)
    {
        if (it->second == entry)
        {
            m_objects.erase(it);
            return;
        }
        if (ObjectKeyLess()(key, it->first))
            break;
    }
    // Not under its key (a covered field was changed in place): never leave a dangling entry.
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it)
        if (it->second == entry)
        {
            m_objects.erase(it);
            return;
        }
}

void MatchTable::UnindexNumber(Entry entry, int number)
{
    const auto it = m_numbers.find(number);
    if (it != m_numbers.end() && it->second == entry)
    {
        m_numbers.erase(it);
        return;
    }
    // A row that shares a number with an earlier one is not indexed; one whose number was
    // changed in place may still be under its old number.
    for (auto i = m_numbers.begin(); i != m_numbers.end(); ++i)
        if (i->second == entry)
        {
            m_numbers.erase(i);
            return;
        }
}

void MatchTable::Append(const MatchRow& row)
{
    if (Contains(row.key))
        Fail(E_INVALIDARG, 322);
    Index(m_rows.insert(m_rows.end(), row));
}

void MatchTable::Insert(const Position& position, const MatchRow& row)
{
    if (!position.valid)
        Fail(E_INVALIDARG, 345);
    const Entry before = EntryOf(position);
    if (Contains(row.key))
        Fail(E_INVALIDARG, 347);
    Index(m_rows.insert(before, row));
}

void MatchTable::Replace(Entry entry, const MatchRow& row)
{
    const auto other = m_keys.find(row.key);
    if (other != m_keys.end() && other->second != entry)
        Fail(E_INVALIDARG, 370);

    // The object entry follows a change of kind as well as of id, so the row stays reachable
    // under what it is matched to now.
    const bool objectChanges = entry->objectId.Text() != row.objectId.Text() || entry->kind != row.kind;
    const bool numberChanges = entry->number != row.number;

    m_keys.erase(entry->key);
    if (objectChanges && !entry->objectId.IsEmpty())
        UnindexObject(entry, {entry->kind, entry->objectId});
    if (numberChanges && entry->number != 0)
        UnindexNumber(entry, entry->number);

    *entry = row;

    m_keys.emplace(entry->key, entry);
    if (objectChanges && !entry->objectId.IsEmpty())
        m_objects.emplace(ObjectKey{entry->kind, entry->objectId}, entry);
    if (numberChanges && entry->number != 0)
        m_numbers.emplace(entry->number, entry);
}

void MatchTable::SetRow(const ObjectID& key, const MatchRow& row)
{
    const auto it = m_keys.find(key);
    if (it == m_keys.end())
        Fail(E_INVALIDARG, 370);
    Replace(it->second, row);
}

void MatchTable::SetRow(const Position& position, const MatchRow& row)
{
    if (!position.valid)
        Fail(E_INVALIDARG, 370);
    Replace(EntryOf(position), row);
}

void MatchTable::EraseEntry(Entry entry)
{
    m_keys.erase(entry->key);
    if (!entry->objectId.IsEmpty())
        UnindexObject(entry, {entry->kind, entry->objectId});
    if (entry->number != 0)
        UnindexNumber(entry, entry->number);
    m_rows.erase(entry);
}

void MatchTable::Erase(const ObjectID& key)
{
    const auto it = m_keys.find(key);
    if (it == m_keys.end())
        Fail(E_INVALIDARG, 450);
    EraseEntry(it->second);
}

void MatchTable::Erase(const Position& position)
{
    if (position.order < 0 || position.order > 2)
        Fail(E_UNEXPECTED, 442);
    if (!position.valid)
        Fail(E_INVALIDARG, 440);
    EraseEntry(EntryOf(position));
}

void MatchTable::RebuildImageNumberIndex()
{
    m_numbers.clear();
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it)
        if (it->number != 0)
            m_numbers.emplace(it->number, it);
}
