// Detail values: copy-on-write map, its archive record and the consistency check on write.
#include "plenwick/document/DetailsValues.h"

#include "plenwick/document/DetailsValuesInternal.h"
#include "plenwick/document/DocumentArchive.h"
#include "plenwick/document/DocumentErrorsInternal.h"
#include "plenwick/document/InternalError.h"

#include <utility>

namespace
{
const VARIANT& SharedEmptyVariant()
{
    static const Variant empty;
    return empty;
}
} // namespace

DetailsValues::DetailsValues() : m_block(std::make_shared<Block>()) {}

void DetailsValues::Detach()
{
    if (m_block.use_count() > 1)
        m_block = std::make_shared<Block>(*m_block);
}

const VARIANT& DetailsValues::GetValue(const QString& key) const
{
    auto it = m_block->values.find(key);
    return it == m_block->values.end() ? SharedEmptyVariant() : it->second;
}

bool DetailsValues::HasValue(const QString& key) const
{
    return m_block->values.find(key) != m_block->values.end();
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
    Detach();
    auto it = m_block->values.find(key);
    if (it == m_block->values.end())
        m_block->values.emplace(key, Variant(value));
    else if (value.vt != VT_EMPTY)
        it->second = value;
    else
        m_block->values.erase(it);
}

void DetailsValues::RemoveValue(const QString& key)
{
    if (!HasValue(key))
        return;
    Detach();
    m_block->values.erase(key);
}

void DetailsValues::RemoveAll()
{
    m_block = std::make_shared<Block>();
}

void DetailsValues::Merge(const DetailsValues& other)
{
    const auto source = other.m_block; // keeps the entries alive when other is this map
    for (const auto& [key, value] : source->values)
        SetValue(key, value);
}

std::vector<QString> DetailsValues::GetKeys() const
{
    std::vector<QString> keys;
    keys.reserve(m_block->values.size());
    for (const auto& entry : m_block->values)
        keys.push_back(entry.first);
    return keys;
}

void DetailsValues::Read(Archive& ar)
{
    doc_archive::ReadKnownSchema(ar, "DetailsValues", 150);
    RemoveAll();
    auto& values = m_block->values; // a fresh block of our own
    const int32_t count = doc_archive::ReadInt32(ar);
    ObjectID last; // the map's last key while only ends were added
    bool atEnd = true;
    for (int32_t i = 0; i < count; ++i)
    {
        ObjectID key;
        ObjectID::Read(ar, key);
        Variant value;
        doc_archive::ReadVariant(ar, value);
        // A stored record holds its keys in map order, so each one goes at the end; a record
        // out of order (or naming a key twice) is taken as SetValue takes it.
        if (values.empty() ||
            (atEnd ? ObjectIDLess()(last, key) : ObjectIDLess()(values.rbegin()->first, key.Text())))
        {
            values.emplace_hint(values.end(), key.Text(), std::move(value));
            last = key;
            atEnd = true;
        }
        else
        {
            SetValue(key.Text(), value);
            atEnd = false;
        }
    }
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
        ObjectID::Write(ar, ObjectID(key));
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
