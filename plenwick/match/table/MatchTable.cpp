// MatchTable lookups and positions: finding rows by key, object and image number, and stepping.
#include "plenwick/match/table/MatchTable.h"

#include "plenwick/match/table/MatchTableInternal.h"

using match_table::Fail;

// Orders by kind first and by id within a kind, so the entries of one object lie next to each
// other in m_objects.
bool MatchTable::ObjectKeyLess::operator()(const ObjectKey& a, const ObjectKey& b) const
{
    if (a.first != b.first)
        return a.first < b.first;
    return ObjectIDLess()(a.second, b.second);
}

// The order says which iterator counts: 0 the row list, 1 the object index, 2 the image number
// index. The indexes hold list entries, hence the second dereference. An invalid position or an
// unknown order gives null.
MatchRow* MatchTable::Position::RowOrNull() const
{
    if (!valid)
        return nullptr;
    switch (order)
    {
    case 0:
        return &*row;
    case 1:
        return &*object->second;
    case 2:
        return &*number->second;
    default:
        return nullptr;
    }
}

// Both checks come before the dereference, which relies on Fail() not returning.
MatchRow& MatchTable::Position::Row() const
{
    if (!valid)
        Fail(E_HANDLE, 174);
    if (order < 0 || order > 2)
        Fail(E_UNEXPECTED, 184);
    return *RowOrNull();
}

// Compares the rows and not the way they were found: a position from Find() equals one from
// FindByImageNumber() on the same row. Two invalid positions are equal.
bool operator==(const MatchTable::Position& a, const MatchTable::Position& b)
{
    if (!a.valid || !b.valid)
        return a.valid == b.valid;
    return a.RowOrNull() == b.RowOrNull();
}

// Reduces a position of whichever order to its entry in the row list, the form the indexes hold
// too.
MatchTable::Entry MatchTable::EntryOf(const Position& position) const
{
    if (!position.valid)
        Fail(E_HANDLE, 191);
    switch (position.order)
    {
    case 0:
        return position.row;
    case 1:
        return position.object->second;
    case 2:
        return position.number->second;
    default:
        Fail(E_UNEXPECTED, 201);
    }
}

// The indexes hold iterators into m_rows, so they are emptied before the rows go. Positions taken
// earlier must not be used afterwards.
void MatchTable::Clear()
{
    m_keys.clear();
    m_objects.clear();
    m_numbers.clear();
    m_rows.clear();
    m_locked = 0;
}

bool MatchTable::Contains(const ObjectID& key) const
{
    return m_keys.count(key) != 0;
}

MatchTable::Position MatchTable::ListPosition(Entry entry)
{
    Position p;
    p.order = 0;
    p.row = entry;
    p.valid = entry != m_rows.end();
    return p;
}

// A missing key gives the same position as End(), whereas GetRow() fails on it.
MatchTable::Position MatchTable::Find(const ObjectID& key)
{
    const auto it = m_keys.find(key);
    return ListPosition(it == m_keys.end() ? m_rows.end() : it->second);
}

const MatchRow& MatchTable::GetRow(const ObjectID& key) const
{
    const auto it = m_keys.find(key);
    if (it == m_keys.end())
        Fail(E_INVALIDARG, 296);
    return *it->second;
}

MatchTable::Position MatchTable::Begin()
{
    return ListPosition(m_rows.begin());
}

MatchTable::Position MatchTable::End()
{
    return ListPosition(m_rows.end());
}

MatchTable::Position MatchTable::FindByObject(const MatchTarget& target)
{
    Position p;
    p.order = 1;
    const ObjectKey key{target.kind, target.objectId};
    p.object = m_objects.lower_bound(key);
    // lower_bound may stop at a later key, for instance at kind 3 when kind 2 has no entries, so
    // the key found is compared.
    p.valid = p.object != m_objects.end() && p.object->first.first == key.first &&
              p.object->first.second == key.second;
    if (!p.valid)
        p.object = m_objects.end();
    return p;
}

MatchTable::Position MatchTable::FindByImageNumber(int n)
{
    Position p;
    p.order = 2;
    p.number = m_numbers.find(n);
    p.valid = p.number != m_numbers.end();
    return p;
}

// The result steps in list order, not by number. With images 3 and 7, asking for 5 gives the row
// of 7, and asking for 8 gives End().
MatchTable::Position MatchTable::LowerBoundByImageNumber(int n)
{
    const auto it = m_numbers.lower_bound(n);
    return ListPosition(it == m_numbers.end() ? m_rows.end() : it->second);
}

namespace
{
// One step forwards or backwards in a container; the end stands for every invalid position.
template <class Container, class Iterator> bool Step(Container& c, Iterator& it, bool valid, bool forward)
{
    if (forward)
    {
        if (!valid)
        {
            it = c.end();
            return false;
        }
        ++it;
        return it != c.end();
    }
    if (!valid)
    {
        if (c.empty())
        {
            it = c.end();
            return false;
        }
        // Going back from the end reaches the last element, as with ordinary iterators.
        it = std::prev(c.end());
        return true;
    }
    // Before the first element comes the end, so one more step back wraps round to the last.
    if (it == c.begin())
    {
        it = c.end();
        return false;
    }
    --it;
    return true;
}
} // namespace

// Works on a copy and keeps to the position's own order; past the last entry the result is
// invalid, and it stays so on further calls.
MatchTable::Position MatchTable::Next(const Position& position)
{
    Position p = position;
    switch (p.order)
    {
    case 0:
        p.valid = Step(m_rows, p.row, p.valid, true);
        break;
    case 1:
        p.valid = Step(m_objects, p.object, p.valid, true);
        break;
    case 2:
        p.valid = Step(m_numbers, p.number, p.valid, true);
        break;
    default:
        Fail(E_UNEXPECTED, 247);
    }
    return p;
}

// Previous(End()) gives the last row, or an invalid position when the table is empty.
MatchTable::Position MatchTable::Previous(const Position& position)
{
    Position p = position;
    switch (p.order)
    {
    case 0:
        p.valid = Step(m_rows, p.row, p.valid, false);
        break;
    case 1:
        p.valid = Step(m_objects, p.object, p.valid, false);
        break;
    case 2:
        p.valid = Step(m_numbers, p.number, p.valid, false);
        break;
    default:
        Fail(E_UNEXPECTED, 270);
    }
    return p;
}
