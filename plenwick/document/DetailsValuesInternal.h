// The value block of DetailsValues and the checked writer of its entries.
#pragma once

#include "platform/com/Variant.h"
#include "plenwick/document/DetailsValues.h"
#include "plenwick/document/ObjectID.h"

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace details_values_internal
{
/// The allocator of a block's entries: from room set aside beside the block, when the block
/// was made with such room, and from the heap otherwise. One array at a time may use the room,
/// so the array that has it is never copied, assigned or swapped (a copy takes the heap).
template <class T> class EntryAllocator
{
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::false_type;
    using propagate_on_container_swap = std::false_type;
    using is_always_equal = std::false_type;

    EntryAllocator() noexcept = default;
    EntryAllocator(void* room, size_t roomBytes) noexcept : m_room(room), m_roomBytes(roomBytes) {}
    template <class U>
    EntryAllocator(const EntryAllocator<U>& other) noexcept
        : m_room(other.m_room), m_roomBytes(other.m_roomBytes)
    {
    }

    T* allocate(size_t count)
    {
        if (m_room && count * sizeof(T) <= m_roomBytes)
            return static_cast<T*>(m_room);
        return std::allocator<T>().allocate(count);
    }
    void deallocate(T* entries, size_t count) noexcept
    {
        if (entries != m_room)
            std::allocator<T>().deallocate(entries, count);
    }
    EntryAllocator select_on_container_copy_construction() const noexcept { return {}; }

    friend bool operator==(const EntryAllocator& a, const EntryAllocator& b) noexcept
    {
        return a.m_room == b.m_room;
    }
    friend bool operator!=(const EntryAllocator& a, const EntryAllocator& b) noexcept { return !(a == b); }

private:
    template <class U> friend class EntryAllocator;
    void* m_room = nullptr;
    size_t m_roomBytes = 0;
};

/// The entries of one object's values, sorted by key in ObjectID order, each key once. An
/// object holds a handful of values: one sorted array costs one allocation and a binary search,
/// where a tree costs a node per value.
using Entry = std::pair<ObjectID, Variant>;
using Map = std::vector<Entry, EntryAllocator<Entry>>;

/// The entry of `key`, or the end.
Map::const_iterator Find(const Map& map, const ObjectID& key);

/// Writes the entry count `count` and then the entries of `map`, checking that they agree:
/// an entry beyond the count, or fewer entries than the count, make the internal-error
/// report and throw CMyException E_UNEXPECTED after the report.
void WriteEntries(Archive& ar, uint32_t count, const Map& map);
} // namespace details_values_internal

/// The entries of a map. A block read from a record that the archive's window held whole is one
/// allocation: the block, then room for its entries, then its text area, where the texts of its
/// text values lie as BSTRs of their own (PlaceBstr). Those are the block's, never freed on
/// their own: a value of the area that is replaced or removed is forgotten, and its memory
/// stays until the block goes. Every other value owns what it holds, as copies of the block's
/// values do.
struct DetailsValues::Block
{
    /// Memory beside a block: `bytes` bytes at `at`.
    struct Room
    {
        size_t bytes = 0;
        std::byte* at = nullptr;
    };

    Block() = default;
    /// A block whose `entries` entries and then its text area fill `room`, which must outlive it.
    Block(const Room& room, size_t entries);
    /// Owned copies of the values, on the heap.
    Block(const Block& other) : values(other.values) {}
    Block& operator=(const Block&) = delete;
    ~Block();

    /// A text of `count` bytes copied from `bytes`: placed in the text area where it has the
    /// room left, otherwise a BSTR of its own. Throws std::bad_alloc.
    BSTR PlaceText(const BYTE* bytes, UINT count);
    /// Makes `value`, a value of this block, empty without freeing a text of the area, before it
    /// is replaced or erased.
    void Forget(VARIANT& value) const;

    details_values_internal::Map values;

private:
    std::byte* m_textBegin = nullptr;
    std::byte* m_textNext = nullptr;
    std::byte* m_textEnd = nullptr;
};
