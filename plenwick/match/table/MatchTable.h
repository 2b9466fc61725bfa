// MatchTable: the job file's table of match rows with its key, object and image-number indexes.
#pragma once

#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/ObjectID.h"

#include <cstdint>
#include <list>
#include <map>
#include <utility>

class Archive;

/// What a match row is matched to: kind (0 none, 1 folder, 2 subject, 3 miscellaneous text,
/// 4 family), the object id (empty for kinds 0 and 3) and the miscellaneous text.
struct MatchTarget
{
    int kind = 0;
    ObjectID objectId;
    QString miscText;

    static MatchTarget Of(const MatchRow& row) { return {row.kind, row.objectId, row.miscText}; }
};

/// The rows of a job file's matches in display order, found by key, by matched object
/// (kind, object id) and by image number. Misuse throws CMyException with the source name
/// "MatchTable"; every check runs before anything changes, so a refused call changes nothing.
class MatchTable
{
    using RowList = std::list<MatchRow>;
    using Entry = RowList::iterator;
    using ObjectKey = std::pair<int, ObjectID>;
    struct ObjectKeyLess
    {
        bool operator()(const ObjectKey& a, const ObjectKey& b) const;
    };
    using KeyIndex = std::map<ObjectID, Entry, ObjectIDLess>;
    using ObjectIndex = std::multimap<ObjectKey, Entry, ObjectKeyLess>;
    using NumberIndex = std::map<int, Entry>;

public:
    /// A row named through one of the orders: 0 the row list, 1 the object index, 2 the
    /// image-number index. The end of every order is an invalid position. A position stays
    /// usable as long as the row it names is not erased.
    class Position
    {
    public:
        bool valid = false;
        int order = 0;

        /// The row it names. Invalid: E_HANDLE; an order other than 0, 1, 2: E_UNEXPECTED.
        MatchRow& Row() const;

        /// Invalid positions are equal whatever their order; valid ones when they name the
        /// same row, through any order.
        friend bool operator==(const Position& a, const Position& b);

    private:
        friend class MatchTable;
        MatchRow* RowOrNull() const;

        Entry row{};
        ObjectIndex::iterator object{};
        NumberIndex::iterator number{};
    };

    MatchTable() = default;
    MatchTable(const MatchTable&) = delete;
    MatchTable& operator=(const MatchTable&) = delete;

    /// Removes every row from the list and the indexes; the lock byte becomes 0.
    void Clear();

    /// The lock flag of the whole table; the table's own operations never test it.
    uint8_t Locked() const { return m_locked; }
    void SetLocked(uint8_t locked) { m_locked = locked; }

    int Count() const { return static_cast<int>(m_rows.size()); }
    bool IsEmpty() const { return m_rows.empty(); }
    /// A blank is a row without image: empty image text and image number 0.
    static bool IsBlank(const MatchRow& row) { return row.imageId.IsEmpty() && row.number == 0; }
    static bool HasImage(const MatchRow& row) { return !IsBlank(row); }
    /// A row is matched (has a target) when its kind is not 0.
    static bool HasTarget(const MatchRow& row) { return row.kind != 0; }
    /// Neither image nor target.
    static bool IsFullyBlank(const MatchRow& row) { return IsBlank(row) && !HasTarget(row); }
    /// Flag bits of a row.
    static constexpr uint32_t LockedFlag = 1u << 0;
    static constexpr uint32_t PrimaryFlag = 1u << 15;
    static bool IsLocked(const MatchRow& row) { return (row.flags & LockedFlag) != 0; }

    bool Contains(const ObjectID& key) const;
    /// Row-list position of the row with `key`; the end position when there is none.
    Position Find(const ObjectID& key);
    /// The row with `key`; none: E_INVALIDARG.
    const MatchRow& GetRow(const ObjectID& key) const;

    Position Begin();
    Position End();
    /// Object-index position of the first row matched to the target's (kind, object id);
    /// invalid when there is none. Next goes on to rows of greater (kind, object id).
    Position FindByObject(const MatchTarget& target);
    /// Image-number-index position of the row indexed under `n`; invalid when there is none.
    Position FindByImageNumber(int n);
    /// Row-list position of the indexed row with the smallest number not below `n`; the end
    /// position when every indexed number is below `n`.
    Position LowerBoundByImageNumber(int n);

    /// The next entry of the position's order (invalid at the end; the end stays the end).
    /// An order other than 0, 1, 2: E_UNEXPECTED.
    Position Next(const Position& position);
    /// The entry before it in the same order: invalid from the first entry; from the end the
    /// last entry (invalid when the order is empty). An order other than 0, 1, 2: E_UNEXPECTED.
    Position Previous(const Position& position);
    /// The stored row. Flags and texts may be changed in place; the image number only when
    /// RebuildImageNumberIndex follows. Invalid: E_HANDLE; a bad order: E_UNEXPECTED.
    MatchRow& RowAt(const Position& position) { return position.Row(); }

    /// Puts a copy after the last row and indexes it. A key already in the table:
    /// E_INVALIDARG, nothing changes.
    void Append(const MatchRow& row);
    /// Puts a copy just before the row `position` names. Invalid position (the end
    /// included) or a key already in the table: E_INVALIDARG.
    void Insert(const Position& position, const MatchRow& row);
    /// Replaces the row in place (including its key) and follows with the indexes. No row
    /// under the key, an invalid position, or a new key that another row has: E_INVALIDARG.
    void SetRow(const ObjectID& key, const MatchRow& row);
    void SetRow(const Position& position, const MatchRow& row);
    /// Removes the row from the list and every index. No such key: E_INVALIDARG.
    void Erase(const ObjectID& key);
    /// A bad order: E_UNEXPECTED; an invalid position: E_INVALIDARG.
    void Erase(const Position& position);

    /// Enters again, in list order, every row whose image number is not 0, so the first row
    /// in the list with a number owns it.
    void RebuildImageNumberIndex();

    /// Clears the table, then reads the lock byte and the rows. A short read throws
    /// Archive::EndOfFile, a bad schema Archive::BadSchema, a repeated row key E_INVALIDARG;
    /// the rows read before the failure stay.
    void Read(Archive& ar);
    void Write(Archive& ar) const;

private:
    Position ListPosition(Entry entry);
    Entry EntryOf(const Position& position) const;
    void Index(Entry entry);
    void UnindexObject(Entry entry, const ObjectKey& key);
    void UnindexNumber(Entry entry, int number);
    void EraseEntry(Entry entry);
    void Replace(Entry entry, const MatchRow& row);

    uint8_t m_locked = 0;
    RowList m_rows;
    KeyIndex m_keys;
    ObjectIndex m_objects;
    NumberIndex m_numbers;
};
