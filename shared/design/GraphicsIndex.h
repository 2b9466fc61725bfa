// GraphicsIndex: the job file's table from graphic key to the graphic's name, source and
// number, with its archive record.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

class Archive;

/// One row of the index.
struct GraphicInfo
{
    /// The reference text given when the graphic was added.
    QString name;
    /// A second text kept with it.
    QString source;
    /// A value kept with it.
    int32_t number = 0;

    friend bool operator==(const GraphicInfo&, const GraphicInfo&) = default;
};

// Archive record, little-endian:
//   schema 0x0100, only the high byte (1) is checked          (2)
//   count of rows                                               (4)
//   per row: the key as an object-id record (schema 0x0100, high byte checked; the key as an
//            archive string), then the row: schema 0x0100 (2, high byte checked), name and
//            source (archive strings), number (4), reserved, written 0 and ignored (4)
class GraphicsIndex
{
public:
    /// The order of keys: the job model's object-id order, given by the owner. An empty
    /// function orders keys by their UTF-16 code units.
    using KeyLess = std::function<bool(const QString&, const QString&)>;
    using Map = std::map<QString, GraphicInfo, KeyLess>;

    /// A position in key order. It names its row by key, so it never dangles: a row removed
    /// since makes Current throw E_HANDLE.
    struct Cursor
    {
        bool valid = false;
        QString key;
    };

    explicit GraphicsIndex(KeyLess less = {});

    /// Replaces every row with those of the record. A schema whose high byte is not 1 throws
    /// Archive::BadSchema ("Graphics", line 290 for the index, 262 for a row, "ObjectID", 52
    /// for a key); a short record throws Archive::EndOfFile. On any failure the index keeps
    /// the rows and changed flag it had. A later row with a key already read replaces it.
    /// Reading at least one row sets the changed flag.
    void Read(Archive& ar);
    /// Writes the record of every row in key order; archive failures propagate.
    void Write(Archive& ar) const;

    bool Contains(const QString& key) const;
    /// The row of `key`; an absent key throws CMyException (E_INVALIDARG).
    const GraphicInfo& Get(const QString& key) const;
    /// Inserts or overwrites the row; sets the changed flag.
    void Set(const QString& key, const GraphicInfo& row);
    /// Removes the row; an absent key throws CMyException (E_INVALIDARG). Sets the flag.
    void Remove(const QString& key);
    /// Removes every row; sets the changed flag.
    void Clear();

    /// The first row in key order; not valid when the index is empty.
    Cursor First() const;
    /// Moves to the next row in key order; the cursor becomes not valid after the last one.
    /// A cursor that is not valid stays so.
    void Next(Cursor& cursor) const;
    /// The key and row at the cursor; a cursor that is not valid (or whose row was removed)
    /// throws CMyException (E_HANDLE).
    std::pair<QString, GraphicInfo> Current(const Cursor& cursor) const;

    std::size_t Size() const { return m_map.size(); }
    const Map& Rows() const { return m_map; }
    bool IsChanged() const { return m_changed; }
    /// The owner clears the flag once it has written the index back.
    void SetChanged(bool changed) { m_changed = changed; }

private:
    Map m_map;
    bool m_changed = false;
};
