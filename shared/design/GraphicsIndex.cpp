// GraphicsIndex rows, cursor and archive record.
#include "shared/design/GraphicsIndex.h"

#include "shared/foundation/Archive.h"
#include "shared/foundation/ArchiveSchema.h"
#include "shared/foundation/MyException.h"

namespace
{
// The refusals name this module as the job file's messages always have.
constexpr const char* kModule = "Graphics";
constexpr WORD kSchema = 0x0100;

// Compares raw 16-bit units without locale or case folding: "Z" (5A) sorts before "a" (61), and a
// text sorts before any longer text it begins.
bool CodeUnitLess(const QString& a, const QString& b)
{
    return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
}

} // namespace

// An empty std::function would throw at the first key comparison, so it is replaced here, before
// the map takes its order.
GraphicsIndex::GraphicsIndex(KeyLess less) : m_map(less ? std::move(less) : KeyLess(CodeUnitLess)) {}

void GraphicsIndex::Read(Archive& ar)
{
    ReadKnownSchema(ar, kModule, 290);
    uint32_t count = 0;
    ar.ReadValue(count);
    // Rows go into a new map that replaces the old one only when the whole record was read.
    // The count is never used to reserve anything: each row must be there to be stored.
    Map rows(m_map.key_comp());
    for (uint32_t i = 0; i < count; ++i)
    {
        ReadKnownSchema(ar, "ObjectID", 52);
        QString key;
        ar.ReadString(key);
        ReadKnownSchema(ar, kModule, 262);
        GraphicInfo row;
        ar.ReadString(row.name);
        ar.ReadString(row.source);
        ar.ReadValue(row.number);
        // The value is dropped but must still be read, or the next row would start four bytes
        // early.
        uint32_t reserved = 0;
        ar.ReadValue(reserved);
        rows.insert_or_assign(std::move(key), std::move(row));
    }
    // Nothing after the swap can fail; the old rows are freed with `rows` on return. A count of 0
    // also gets here and empties the index, but leaves the changed flag as it was.
    m_map.swap(rows);
    if (count > 0)
        m_changed = true;
}

// The fields and their order must match Read exactly. The changed flag is left alone, since
// clearing it is the owner's task.
void GraphicsIndex::Write(Archive& ar) const
{
    ar.WriteSchema(kSchema);
    ar.WriteValue(static_cast<uint32_t>(m_map.size()));
    for (const auto& [key, row] : m_map)
    {
        ar.WriteSchema(kSchema);
        ar.WriteString(key);
        ar.WriteSchema(kSchema);
        ar.WriteString(row.name);
        ar.WriteString(row.source);
        ar.WriteValue(row.number);
        ar.WriteValue(uint32_t{0});
    }
}

bool GraphicsIndex::Contains(const QString& key) const
{
    return m_map.find(key) != m_map.end();
}

const GraphicInfo& GraphicsIndex::Get(const QString& key) const
{
    const auto it = m_map.find(key);
    if (it == m_map.end())
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", kModule, 225);
    return it->second;
}

// The flag is set even when the new row equals the stored one; no comparison is made.
void GraphicsIndex::Set(const QString& key, const GraphicInfo& row)
{
    m_map.insert_or_assign(key, row);
    m_changed = true;
}

void GraphicsIndex::Remove(const QString& key)
{
    const auto it = m_map.find(key);
    if (it == m_map.end())
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", kModule, 233);
    m_map.erase(it);
    m_changed = true;
}

void GraphicsIndex::Clear()
{
    m_map.clear();
    m_changed = true;
}

GraphicsIndex::Cursor GraphicsIndex::First() const
{
    if (m_map.empty())
        return {};
    return {true, m_map.begin()->first};
}

void GraphicsIndex::Next(Cursor& cursor) const
{
    if (!cursor.valid)
        return;
    // Searching for the first key after the cursor's, rather than stepping from its row, works
    // even when that row is gone: with rows A and C left and the cursor on a removed B, it moves
    // to C.
    const auto it = m_map.upper_bound(cursor.key);
    if (it == m_map.end())
        cursor = {};
    else
        cursor.key = it->first;
}

std::pair<QString, GraphicInfo> GraphicsIndex::Current(const Cursor& cursor) const
{
    // A cursor that is not valid and a key no longer present both end as end(), so one check
    // covers them. The row is returned as a copy that later changes to the index do not touch.
    const auto it = cursor.valid ? m_map.find(cursor.key) : m_map.end();
    if (it == m_map.end())
        throw CMyException(E_HANDLE, "E_HANDLE", kModule, 180);
    return *it;
}
