// Detail values: copy-on-write map, its archive record and the consistency check on write.
#include "plenwick/document/DetailsValues.h"

#include "platform/com/BstrInPlace.h"
#include "plenwick/document/DetailsValuesInternal.h"
#include "plenwick/document/DocumentArchive.h"
#include "plenwick/document/DocumentErrorsInternal.h"
#include "plenwick/document/InternalError.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <new>
#include <utility>

namespace
{
using details_values_internal::Map;

const VARIANT& SharedEmptyVariant()
{
    static const Variant empty;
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

// Hands out one allocation for a shared block and its room: that of the shared_ptr's control
// block with the Block in it, then `room->bytes` more, whose start it notes in `room->at`, so
// that the Block, made in the allocation after it was made, finds its room there. The
// allocation is freed whole.
template <class T> struct BlockRoomAllocator
{
    using value_type = T;

    explicit BlockRoomAllocator(DetailsValues::Block::Room* room) noexcept : room(room) {}
    template <class U> BlockRoomAllocator(const BlockRoomAllocator<U>& other) noexcept : room(other.room) {}

    T* allocate(size_t count)
    {
        constexpr size_t align = alignof(std::max_align_t);
        static_assert(alignof(T) <= align);
        const size_t head = (count * sizeof(T) + align - 1) / align * align;
        auto* memory = static_cast<std::byte*>(::operator new(head + room->bytes));
        room->at = memory + head;
        return reinterpret_cast<T*>(memory);
    }
    void deallocate(T* memory, size_t) noexcept { ::operator delete(memory); }

    friend bool operator==(const BlockRoomAllocator&, const BlockRoomAllocator&) noexcept { return true; }
    friend bool operator!=(const BlockRoomAllocator&, const BlockRoomAllocator&) noexcept { return false; }

    // Used by allocate alone, while the block is made.
    DetailsValues::Block::Room* room;
};

// A block with room for `entries` entries and `textRoom` bytes of texts, in one allocation.
std::shared_ptr<DetailsValues::Block> MakeBlock(size_t entries, size_t textRoom)
{
    DetailsValues::Block::Room room;
    room.bytes = entries * sizeof(details_values_internal::Entry) + textRoom;
    return std::allocate_shared<DetailsValues::Block>(BlockRoomAllocator<DetailsValues::Block>(&room),
                                                      std::as_const(room), entries);
}
} // namespace

DetailsValues::Block::Block(const Room& room, size_t entries)
    : values(details_values_internal::EntryAllocator<details_values_internal::Entry>(
          room.at, entries * sizeof(details_values_internal::Entry))),
      m_textBegin(room.at + entries * sizeof(details_values_internal::Entry)), m_textNext(m_textBegin),
      m_textEnd(room.at + room.bytes)
{
    values.reserve(entries);
}

BSTR DetailsValues::Block::PlaceText(const BYTE* bytes, UINT count)
{
    const size_t room = PlacedBstrRoom(count);
    if (room <= static_cast<size_t>(m_textEnd - m_textNext))
    {
        BSTR text = PlaceBstr(m_textNext, bytes, count);
        m_textNext += room;
        return text;
    }
    BSTR text = SysAllocStringByteLen(reinterpret_cast<const char*>(bytes), count);
    if (!text)
        throw std::bad_alloc();
    return text;
}

DetailsValues::Block::~Block()
{
    for (auto& entry : values)
        Forget(entry.second);
}

void DetailsValues::Block::Forget(VARIANT& value) const
{
    const std::less<const void*> before;
    if (value.vt == VT_BSTR && !before(value.bstrVal, m_textBegin) && before(value.bstrVal, m_textEnd))
        VariantInit(&value);
}

Map::const_iterator details_values_internal::Find(const Map& map, const ObjectID& key)
{
    const auto it = LowerBound(const_cast<Map&>(map), key);
    return HoldsKey(map, it, key) ? it : map.end();
}

void DetailsValues::Detach()
{
    if (!m_block)
        m_block = std::make_shared<Block>();
    else if (m_block.use_count() > 1)
        m_block = std::make_shared<Block>(*m_block);
}

const DetailsValues::Block& DetailsValues::Entries() const
{
    static const Block none;
    return m_block ? *m_block : none;
}

const VARIANT& DetailsValues::GetValue(const QString& key) const
{
    const Map& values = Entries().values;
    const auto it = details_values_internal::Find(values, ObjectID(key));
    return it == values.end() ? SharedEmptyVariant() : it->second;
}

bool DetailsValues::HasValue(const QString& key) const
{
    const Map& values = Entries().values;
    return details_values_internal::Find(values, ObjectID(key)) != values.end();
}

bool DetailsValues::IsEmpty() const
{
    return Entries().values.empty();
}
int DetailsValues::GetCount() const
{
    return static_cast<int>(Entries().values.size());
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
    {
        Variant copy(value); // `value` may be this entry's
        m_block->Forget(it->second);
        it->second = std::move(copy);
    }
    else
    {
        m_block->Forget(it->second);
        values.erase(it);
    }
}

void DetailsValues::RemoveValue(const QString& key)
{
    if (!HasValue(key))
        return;
    const ObjectID id(key);
    Detach();
    Map& values = m_block->values;
    const auto it = LowerBound(values, id);
    m_block->Forget(it->second);
    values.erase(it);
}

void DetailsValues::Merge(const DetailsValues& other)
{
    const auto source = other.m_block; // keeps the entries alive when other is this map
    if (!source)
        return;
    for (const auto& [key, value] : source->values)
        SetValue(key.Text(), value);
}

std::vector<QString> DetailsValues::GetKeys() const
{
    const Map& values = Entries().values;
    std::vector<QString> keys;
    keys.reserve(values.size());
    for (const auto& entry : values)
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
    // A record that the archive's window holds whole is sized first, so that its block is made
    // once with room for its entries and its texts. Any other grows as it is read, its texts
    // each on the heap; a short record ends the loop long before a huge count fills the
    // reservation.
    size_t texts = 0, textBytes = 0;
    const bool sized = doc_archive::PeekKeyedValues(ar, count, texts, textBytes);
    if (sized)
    {
        m_block = MakeBlock(static_cast<size_t>(count), PlacedBstrsRoom(texts, textBytes));
    }
    else
    {
        m_block = std::make_shared<Block>();
        m_block->values.reserve(static_cast<size_t>(std::min<int32_t>(count, 64)));
    }
    Block& block = *m_block;
    Map& values = block.values;
    for (int32_t i = 0; i < count; ++i)
    {
        // Read in place at the end: a stored record holds its keys in map order, so each entry
        // stays there. One that fails to read is taken away again.
        auto& entry = values.emplace_back();
        try
        {
            ObjectID::Read(ar, entry.first);
            UINT bytes = 0;
            const BYTE* text = sized ? doc_archive::TakeWindowText(ar, bytes) : nullptr;
            if (text)
            {
                entry.second.bstrVal = block.PlaceText(text, bytes);
                entry.second.vt = VT_BSTR;
            }
            else
            {
                doc_archive::ReadVariant(ar, entry.second);
            }
        }
        catch (...)
        {
            block.Forget(entry.second);
            values.pop_back();
            throw;
        }
        if (values.size() == 1 || ObjectIDLess()(values[values.size() - 2].first, entry.first))
            continue;
        // A record out of order (or naming a key twice) is taken as SetValue takes it. The
        // moves stay within the reservation and throw nothing, so a text of the block is
        // never in `value` when it goes.
        ObjectID key = std::move(entry.first);
        Variant value = std::move(entry.second);
        values.pop_back();
        const auto it = LowerBound(values, key);
        if (!HoldsKey(values, it, key))
        {
            values.emplace(it, std::move(key), std::move(value));
        }
        else if (value.vt != VT_EMPTY)
        {
            block.Forget(it->second);
            it->second = std::move(value);
        }
        else
        {
            block.Forget(it->second);
            values.erase(it);
        }
    }
    if (values.empty())
        RemoveAll();
}

void DetailsValues::Write(Archive& ar) const
{
    const Map& values = Entries().values;
    details_values_internal::WriteEntries(ar, static_cast<uint32_t>(values.size()), values);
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
