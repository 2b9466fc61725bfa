// ItemsList: the subjects of a job file and their lookup indexes.
#include "plenwick/document/ItemsList.h"

#include "plenwick/document/DocumentErrorsInternal.h"

namespace
{
constexpr const char* kSource = "ItemsList";
}  // namespace

const SubjectRecord& ItemsList::Position::Record() const
{
    if (!m_valid)
        doc_errors::ThrowHandle(kSource, 73);
    if (m_order == 0)
        return *m_item;
    if (m_order == 1)
        return *m_id->second;
    doc_errors::ThrowUnexpected(kSource, 81);
}

ItemsList::Records::iterator ItemsList::Find(const ObjectID& id, int line)
{
    const auto it = m_byId.find(id);
    if (it == m_byId.end())
        doc_errors::ThrowInvalidArg(kSource, line);
    return it->second;
}

void ItemsList::Add(const SubjectRecord& record)
{
    if (m_byId.count(record.id) != 0)
        doc_errors::ThrowInvalidArg(kSource, 150);
    const auto item = m_records.insert(m_records.end(), record);
    m_byId.emplace(item->id, item);
    if (item->gid.isEmpty() && !item->id.IsEmpty())
        item->gid = GidToText(item->id);
    if (!item->gid.isEmpty())
        m_byGid.emplace(item->gid, item);
    IndexKey(item);
    if (!item->label.isEmpty())
        m_byLabel.emplace(item->label, item);
    if (item->marked)
        m_marked.insert(item->id);
}

void ItemsList::IndexKey(Records::iterator item)
{
    if (!item->key.isEmpty())
        m_byKey.emplace(item->key, item);  // keeps the entry of an equal key indexed before
}

void ItemsList::UnindexKey(Records::iterator item)
{
    if (item->key.isEmpty())
        return;
    const auto entry = m_byKey.find(item->key);
    if (entry == m_byKey.end() || entry->second != item)
        return;  // another subject's key is the indexed one: it stays
    m_byKey.erase(entry);
    for (auto other = m_records.begin(); other != m_records.end(); ++other)
    {
        if (other != item && !other->key.isEmpty() &&
            other->key.compare(item->key, Qt::CaseInsensitive) == 0)
        {
            m_byKey.emplace(other->key, other);
            break;
        }
    }
}

void ItemsList::UnindexLabel(Records::iterator item)
{
    if (item->label.isEmpty())
        return;
    const auto [first, last] = m_byLabel.equal_range(item->label);
    for (auto it = first; it != last; ++it)
    {
        if (it->second == item)
        {
            m_byLabel.erase(it);
            return;
        }
    }
}

void ItemsList::Remove(const ObjectID& id)
{
    const auto item = Find(id, 417);
    UnindexKey(item);
    UnindexLabel(item);
    if (const auto gid = m_byGid.find(item->gid); gid != m_byGid.end() && gid->second == item)
        m_byGid.erase(gid);
    m_marked.erase(item->id);
    m_byId.erase(item->id);
    m_records.erase(item);
}

const SubjectRecord& ItemsList::GetItem(const ObjectID& id) const
{
    return *const_cast<ItemsList*>(this)->Find(id, 150);
}

bool ItemsList::Contains(const ObjectID& id) const { return m_byId.count(id) != 0; }

void ItemsList::SetKey(const ObjectID& id, const QString& key)
{
    const auto item = Find(id, 176);
    UnindexKey(item);
    item->key = key;
    IndexKey(item);
}

void ItemsList::SetLabel(const ObjectID& id, const QString& label)
{
    const auto item = Find(id, 198);
    UnindexLabel(item);
    item->label = label;
    if (!label.isEmpty())
        m_byLabel.emplace(label, item);
}

void ItemsList::SetFlag(const ObjectID& id, int value) { Find(id, 150)->flag = value; }

void ItemsList::SetDetail(const ObjectID& id, const QString& fieldKey, const VARIANT& value)
{
    const auto item = Find(id, 150);
    if (value.vt == VT_EMPTY)
        item->details.RemoveValue(fieldKey);
    else
        item->details.SetValue(fieldKey, value);
}

void ItemsList::SetDetails(const ObjectID& id, const DetailsValues& values)
{
    Find(id, 150)->details = values;
}

ObjectID ItemsList::FindByGID(const QByteArray& gid) const
{
    const auto it = m_byGid.find(gid);
    return it == m_byGid.end() ? ObjectID() : it->second->id;
}

ObjectID ItemsList::FindByKey(const QString& key) const
{
    if (key.isEmpty())
        return {};
    const auto it = m_byKey.find(key);
    return it == m_byKey.end() ? ObjectID() : it->second->id;
}

ObjectIDList ItemsList::FindByLabel(const QString& label) const
{
    ObjectIDList ids;
    const auto [first, last] = m_byLabel.equal_range(label);
    for (auto it = first; it != last; ++it)
        ids.append(it->second->id);
    return ids;
}

ObjectIDList ItemsList::GetMarked() const
{
    ObjectIDList ids;
    for (const ObjectID& id : m_marked)
        ids.append(id);
    return ids;
}

ItemsList::Position ItemsList::Begin(int order) const
{
    if (order != 0 && order != 1)
        doc_errors::ThrowInvalidArg(kSource, 108);
    Position position;
    position.m_order = order;
    position.m_item = m_records.begin();
    position.m_id = m_byId.begin();
    position.m_valid = !m_records.empty();
    return position;
}

ItemsList::Position ItemsList::Next(const Position& position) const
{
    if (position.m_order != 0 && position.m_order != 1)
        doc_errors::ThrowInvalidArg(kSource, 124);
    Position next = position;
    if (!next.m_valid)
        return next;
    if (next.m_order == 0)
        next.m_valid = ++next.m_item != m_records.end();
    else
        next.m_valid = ++next.m_id != m_byId.end();
    return next;
}

void ItemsList::Clear()
{
    m_marked.clear();
    m_byLabel.clear();
    m_byKey.clear();
    m_byGid.clear();
    m_byId.clear();
    m_records.clear();
}
