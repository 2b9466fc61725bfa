// The ordered, indexed, copy-on-write list of detail-field definitions of one object kind.
#pragma once

#include "plenwick/document/DetailsField.h"

#include <memory>

class Archive;

/// A handle to a shared block of field definitions; copies share the block until one of
/// them changes it. Lookups match keys exactly and names without regard to case.
class DetailsFields
{
public:
    /// An empty list, which holds no block: a list gets a block of its own when it first takes
    /// a field, so an object without fields costs neither an allocation nor a reference count.
    DetailsFields() noexcept = default;

    int GetCount() const;
    /// An index outside 0 .. count-1 throws std::out_of_range.
    const DetailsField& GetAt(int index) const;

    bool HasFieldKey(const QString& key) const;
    bool HasFieldName(const QString& name) const;
    bool HasSpecialField(int32_t code) const;
    /// A missing field throws CMyException E_INVALIDARG.
    const DetailsField& GetFieldByKey(const QString& key) const;
    const DetailsField& GetFieldByName(const QString& name) const;
    const DetailsField& GetSpecialField(int32_t code) const;

    /// Appends a copy; a taken name (ignoring case) or a taken special code throws
    /// CMyException E_INVALIDARG and leaves the list unchanged.
    void Add(const DetailsField& field);
    /// An index out of range throws std::out_of_range.
    void RemoveAt(int index);
    /// Removes the field that is this object (found by identity); nothing when absent.
    void RemoveField(const DetailsField* field);
    /// A missing key throws CMyException E_INVALIDARG.
    void RemoveByKey(const QString& key);
    void RemoveAll() noexcept { m_block.reset(); }
    /// Replaces fields of the same key, then of the same name, by copies of the other's.
    void Merge(const DetailsFields& other);

    bool operator==(const DetailsFields& other) const;
    bool operator!=(const DetailsFields& other) const { return !(*this == other); }

    /// Whether two handles share one block (for tests of the copy-on-write).
    bool SharesBlockWith(const DetailsFields& other) const { return m_block == other.m_block; }

    /// Empties the list and reads the record; a repeated name or code stops with
    /// E_INVALIDARG, keeping the fields read so far.
    void Read(Archive& ar);
    void Write(Archive& ar) const;

    void Detach();

private:
    struct Block;
    /// The block, or an empty one for a list that holds none.
    const Block& Fields() const;
    std::shared_ptr<Block> m_block; // none until the list first takes a field, and after RemoveAll
};
