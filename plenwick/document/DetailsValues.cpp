// Detail values: copy-on-write map, its archive record and the consistency check on write.
#include "plenwick/document/DetailsValues.h"

#include "plenwick/document/DetailsValuesInternal.h"
#include "plenwick/document/DocumentArchive.h"
#include "plenwick/document/DocumentErrorsInternal.h"
#include "plenwick/document/InternalError.h"

#include <algorithm>
#include <utility>

namespace
{
using details_values_internal::Map;

const VARIANT& SharedEmptyVariant()
{
    static const Variant empty;
    return empty;
}

// The block of every map without values: a map gets a block of its own when it first takes a
// value, so an object without details costs no allocation.
const std::shared_ptr<DetailsValues::Block>& EmptyBlock()
{
    static const auto empty = std::make_shared<DetailsValues::Block>();
    return empty;
}

Map::iterator LowerBound(Map& map, const ObjectID& key)
{
    return std::lower_bound(map.begin(), map.end(), key,
                            [](const Map::value_type& entry, const ObjectID& k)
                            { return ObjectIDLess()(entry.first, k); });
}

bool HoldsKey(const Map& map, Map::const_iterator it, const ObjectID& key)
{
    return it != map.end() && !ObjectIDLess()(key, it->first);
}
} // namespace

Map::const_iterator details_values_internal::Find(const Map& map, const ObjectID& key)
{
    const auto it = LowerBound(const_cast<Map&>(map), key);
    return HoldsKey(map, it, key) ? it : map.end();
}

DetailsValues::DetailsValues() : m_block(EmptyBlock()) {}

void DetailsValues::Detach()
{
    // The shared empty block always has another owner, so a change never reaches it.
    if (m_block.use_count() > 1)
        m_block = std::make_shared<Block>(*m_block);
}

const VARIANT& DetailsValues::GetValue(const QString& key) const
{
    const auto it = details_values_internal::Find(m_block->values, ObjectID(key));
    return it == m_block->values.end() ? SharedEmptyVariant() : it->second;
}

bool DetailsValues::HasValue(const QString& key) const
{
    return details_values_internal::Find(m_block->values, ObjectID(key)) != m_block->values.end();
}

bool DetailsValues::IsEmpty() const
{
    return m_block->values.empty();
}
int DetailsValues::GetCount() const
{
    return static_cast<int>(m_block->values.size());
}

void DetailsValues::SetValue(const QString& key, const VARIANT& value)
{
    const ObjectID id(key);
    Detach();
    Map& values = m_block->values;
    const auto it = LowerBound(values, id);
    if (!HoldsKey(values, it, id))
        values.emplace(it, id, Variant(value));
    else if (value.vt != VT_EMPTY)
        it->second = value;
    else
        values.erase(it);
}

void DetailsValues::RemoveValue(const QString& key)
{
    if (!HasValue(key))
        return;
    const ObjectID id(key);
    Detach();
    Map& values = m_block->values;
    values.erase(LowerBound(values, id));
}

void DetailsValues::RemoveAll()
{
    if (m_block != EmptyBlock())
        m_block = EmptyBlock();
}

void DetailsValues::Merge(const DetailsValues& other)
{
    const auto source = other.m_block; // keeps the entries alive when other is this map
    for (const auto& [key, value] : source->values)
        SetValue(key.Text(), value);
}

std::vector<QString> DetailsValues::GetKeys() const
{
    std::vector<QString> keys;
    keys.reserve(m_block->values.size());
    for (const auto& entry : m_block->values)
        keys.push_back(entry.first.Text());
    return keys;
}

void DetailsValues::Read(Archive& ar)
{
    doc_archive::ReadKnownSchema(ar, "DetailsValues", 150);
    RemoveAll();
    const int32_t count = doc_archive::ReadInt32(ar);
    if (count <= 0)
        return;
    m_block = std::make_shared<Block>();
    Map& values = m_block->values;
    // A short record ends the loop long before a huge count fills the reservation.
    values.reserve(static_cast<size_t>(std::min<int32_t>(count, 64)));
    for (int32_t i = 0; i < count; ++i)
    {
        // Read in place at the end: a stored record holds its keys in map order, so each entry
        // stays there. One that fails to read is taken away again.
        auto& entry = values.emplace_back();
        try
        {
            ObjectID::Read(ar, entry.first);
            doc_archive::ReadVariant(ar, entry.second);
        }
        catch (...)
        {
            values.pop_back();
            throw;
        }
        if (values.size() == 1 || ObjectIDLess()(values[values.size() - 2].first, entry.first))
            continue;
        // A record out of order (or naming a key twice) is taken as SetValue takes it.
        ObjectID key = std::move(entry.first);
        Variant value = std::move(entry.second);
        values.pop_back();
        const auto it = LowerBound(values, key);
        if (!HoldsKey(values, it, key))
            values.emplace(it, std::move(key), std::move(value));
        else if (value.vt != VT_EMPTY)
            it->second = std::move(value);
        else
            values.erase(it);
    }
    if (values.empty())
        RemoveAll();
}

void DetailsValues::Write(Archive& ar) const
{
    details_values_internal::WriteEntries(ar, static_cast<uint32_t>(m_block->values.size()), m_block->values);
}

void details_values_internal::WriteEntries(Archive& ar, uint32_t count, const Map& map)
{
    doc_archive::WriteSchema(ar, 0x0100);
    doc_archive::WriteInt32(ar, static_cast<int32_t>(count));
    unsigned long written = 0;
    for (const auto& [key, value] : map)
    {
        if (written >= count)
        {
            ReportInternalError(
                __FILE__, __LINE__,
                QString::asprintf("count[%lu] >= size[%lu]", written, static_cast<unsigned long>(count)));
            // The record would not read back: fail the save instead of committing it.
            doc_errors::ThrowUnexpected("DetailsValues", __LINE__);
        }
        ObjectID::Write(ar, key);
        doc_archive::WriteVariant(ar, value);
        ++written;
    }
    if (written != count)
    {
        ReportInternalError(
            __FILE__, __LINE__,
            QString::asprintf("count[%lu] != size[%lu]", written, static_cast<unsigned long>(count)));
        doc_errors::ThrowUnexpected("DetailsValues", __LINE__);
    }
}
