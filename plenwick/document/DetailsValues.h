// The copy-on-write map from detail-field key to value of one job object.
#pragma once

#include "platform/com/Variant.h"

#include <QString>

#include <memory>
#include <vector>

class Archive;

/// Values of one object's detail fields, keyed by field key in ObjectID order. Copies share
/// the map until one of them changes it.
class DetailsValues
{
public:
    /// An empty map, which holds no block: a map gets a block of its own when it first takes a
    /// value, so an object without values costs neither an allocation nor a reference count.
    DetailsValues() noexcept = default;

    /// The stored value, or one program-wide empty VARIANT when the key has no entry.
    const VARIANT& GetValue(const QString& key) const;
    bool HasValue(const QString& key) const;
    bool IsEmpty() const;
    int GetCount() const;
    /// No entry: a copy is inserted (an empty value too). An entry and a non-empty value:
    /// replaced. An entry and an empty value: the entry is removed.
    void SetValue(const QString& key, const VARIANT& value);
    void RemoveValue(const QString& key);
    void RemoveAll() noexcept { m_block.reset(); }
    void Merge(const DetailsValues& other);
    /// The keys in map order.
    std::vector<QString> GetKeys() const;

    bool SharesBlockWith(const DetailsValues& other) const { return m_block == other.m_block; }

    /// Empties the map and reads the record; a bad schema or a VARIANT type the archive
    /// cannot read throws Archive::BadSchema, a short record Archive::EndOfFile.
    void Read(Archive& ar);
    /// Writes the record. When the map turns out inconsistent while it is written, the
    /// internal-error report is made and CMyException E_UNEXPECTED is thrown, so that the
    /// caller never commits a record whose count does not match its entries.
    void Write(Archive& ar) const;

    void Detach();

    struct Block;

private:
    /// The block, or an empty one for a map without a block.
    const Block& Entries() const;
    // Null for a map without values and without a block of its own: a new one, one emptied by
    // RemoveAll and one read from a record without entries.
    std::shared_ptr<Block> m_block;
};
