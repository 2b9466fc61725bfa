// The id of a job object, its ordering for ordered containers, user keys and global ids.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>
#include <vector>

class Archive;

/// The id of a job object, held as text. The empty id stands for no object. Two ids name the
/// same object only when their texts are identical (case-sensitive).
class ObjectID
{
public:
    ObjectID() = default;
    ObjectID(const QString& text) : m_text(text), m_order(OrderKeyOf(m_text)) {}
    ObjectID(const char16_t* text) : ObjectID(QString::fromUtf16(text)) {}
    ObjectID(const char* text) : ObjectID(QString::fromUtf8(text)) {}

    const QString& Text() const { return m_text; }
    bool IsEmpty() const { return m_text.isEmpty(); }
    /// The storage of the id's text: ids that share it have the same text (ids read while a
    /// pool lives share the storage of equal texts). Telling it reads nothing of the text.
    const void* TextStorage() const { return const_cast<QString&>(m_text).data_ptr(); }
    operator const QString&() const { return m_text; }

    /// Exact text identity, not the container order.
    friend bool operator==(const ObjectID& a, const ObjectID& b) { return a.m_text == b.m_text; }
    friend bool operator!=(const ObjectID& a, const ObjectID& b) { return !(a == b); }

    /// The numeric value of an id that orders as a number: at most ten characters, not empty,
    /// consumed whole by an unsigned 32-bit conversion (leading white space, one sign).
    static std::optional<uint32_t> NumericValue(const QString& text);

    /// Reads an id record; a schema whose high byte is not 1 throws Archive::BadSchema.
    static void Read(Archive& ar, ObjectID& id);
    static void Write(Archive& ar, const ObjectID& id);

private:
    friend struct ObjectIDLess;
    friend class ObjectIDPool;

    // An id of a text whose order key is known already.
    struct KnownOrder
    {
    };
    ObjectID(const QString& text, uint64_t order, KnownOrder) : m_text(text), m_order(order) {}
    ObjectID(QString&& text, uint64_t order, KnownOrder) : m_text(std::move(text)), m_order(order) {}

    // The order key, worked out once when the id is made: a numeric id's value (below 2^32),
    // any other id 2^32 plus its first three UTF-16 units (missing units count as 0). Two ids
    // with different keys compare as their keys; equal keys of texts that are not numeric
    // leave the order to the whole texts.
    static constexpr uint64_t kTextKeys = uint64_t(1) << 32;
    static uint64_t OrderKeyOf(const QString& text);
    /// OrderKeyOf the text of the `count` code units at `units` (bytes stand for the units of
    /// their values).
    template <typename Unit> static uint64_t OrderKeyOfUnits(const Unit* units, int count);

    QString m_text;
    uint64_t m_order = kTextKeys; // the empty text
};

/// The order of ids in every ordered container of the job model: numeric ids by value first,
/// then all others by exact, case-sensitive UTF-16 text.
struct ObjectIDLess
{
    bool operator()(const ObjectID& a, const ObjectID& b) const
    {
        if (a.m_order != b.m_order)
            return a.m_order < b.m_order;
        // Equal numbers are equivalent; texts that share their first units go by the whole text.
        return a.m_order >= ObjectID::kTextKeys && a.m_text.constData() != b.m_text.constData() &&
               a.m_text < b.m_text;
    }
    bool operator()(const QString& a, const QString& b) const;
    /// The id's order key: ids with different keys order as their keys do; ids with equal keys
    /// are left to the comparison.
    static uint64_t OrderKey(const ObjectID& id) { return id.m_order; }
};

using ObjectIDList = QList<ObjectID>;

/// While a pool lives, the ids read on its thread share the text of an equal id read before:
/// a job's lists and links then hold one copy of each id, and equal ids compare by that copy.
/// Pools nest; each thread has its own.
///
/// An id record that the archive's read window holds whole is looked up by the bytes of its
/// text as they stand there, so that an id read again costs neither a decoding nor a hash of
/// its text nor its order key. Equal texts in different encodings are separate entries that
/// share the text of the entry under the form the archive writes that text in (texts too long
/// for the table are shared through a set).
///
/// The copies of an entry's text handed out by a read are counted by the pool rather than by
/// the text's atomic reference count, which holds a bias meanwhile; the pool settles the count
/// when it ends, so the texts live on as any other (they are neither leaked nor freed early).
class ObjectIDPool
{
public:
    /// The hash of an encoded text (its length prefix and its bytes).
    using KeyHash = uint64_t (*)(const uint8_t* bytes, uint32_t count);

    ObjectIDPool();
    /// A pool that hashes encoded texts with `hash` (its own when null); tests make hashes collide.
    explicit ObjectIDPool(KeyHash hash);
    /// A pool that also turns the copies it lent of a text into references after `mostLent` of
    /// them (at least 1, below 2^24), as it does after far more on its own; tests use few.
    ObjectIDPool(KeyHash hash, uint32_t mostLent);
    ~ObjectIDPool();
    ObjectIDPool(const ObjectIDPool&) = delete;
    ObjectIDPool& operator=(const ObjectIDPool&) = delete;

    /// The pool of this thread, or null.
    static ObjectIDPool* Current();
    /// The pooled copy of `text`, which becomes the pooled copy when there is none.
    QString Share(const QString& text);

private:
    friend class ObjectID;

    // A slot of the table: the low half of an entry's hash, and 1 + the entry's index (0 marks a
    // free slot). Plain numbers, so that a new table is zeroed memory, and the table grows from
    // its slots alone (its sizes stay below 2^32).
    struct Slot
    {
        uint32_t hash;
        uint32_t entry;
    };

    /// ObjectID::Read while the pool lives.
    void Read(Archive& ar, ObjectID& id);
    /// Read of a record whose text, the `count` bytes at `key` in the window, the table does
    /// not hold yet; `hash` is their hash.
    void ReadNew(Archive& ar, ObjectID& id, const uint8_t* key, uint32_t count, uint64_t hash);
    /// Read of a record that the window does not hold whole, or whose schema is not of major 1.
    void ReadOutsideWindow(Archive& ar, ObjectID& id);
    /// The hash of the `count` bytes at `key`.
    uint64_t HashOf(const uint8_t* key, uint32_t count) const;

    // The encoded texts this long or shorter are kept in their entries, the others in m_keys.
    static constexpr uint32_t kEntryKeyBytes = 26;
    // An entry's id, the copies of its text handed out without a reference (kUncounted for a
    // text whose count takes no bias: a static text) and its encoded text: all that a read
    // which finds it looks at, side by side in few bytes.
    struct alignas(16) Entry
    {
        ObjectID id;
        uint32_t lent;
        uint16_t keyLength;
        uint8_t key[kEntryKeyBytes]; // a longer key: where it starts in m_keys (4 bytes)
    };
    static_assert(sizeof(Entry) == 48);
    static constexpr uint32_t kUncounted = ~uint32_t(0);

    /// The entry of the `count` bytes at `key`, whose hash is `hash`, or null.
    Entry* Find(const uint8_t* key, uint32_t count, uint64_t hash);
    /// The new entry of those bytes for `id`, whose text takes the bias (unless static); `made`:
    /// the text was just made, and `id` holds its one reference. The entry lasts until the next.
    Entry& Add(const uint8_t* key, uint32_t count, uint64_t hash, ObjectID id, bool made = false);
    void Grow();
    /// Sets `id` to a copy of the entry's id, counted in the entry.
    void Lend(Entry& entry, ObjectID& id) const;
    /// The entry's encoded text.
    const uint8_t* KeyOf(const Entry& entry) const;

    QSet<QString> m_texts; // the texts too long for the table
    QString m_scratch;     // read into; it keeps its storage while no pooled copy shares it
    ObjectIDPool* m_outer;
    KeyHash m_hash = nullptr;     // null: the pool's own
    uint32_t m_mostLent;          // the copies of a text lent before they become references
    std::vector<Slot> m_slots;    // open addressing, a power of two of them, at most half used
    std::vector<Entry> m_entries; // in the order they were added
    std::vector<uint8_t> m_keys;  // the bytes of the long encoded texts, one after another
};

/// A new 8-character object key from "23456789ABCDEFGHJKLMNPQRSTUVWXYZ", with no run of four
/// or more letters that holds an "A", "E" or "U". A failing random source propagates.
QString RandomUserKey();

/// The global id of an object: a 22-character id is its own GID; any other id gives the
/// URL-safe base64 of the MD5 digest of its 8-bit text, with "/" turned into "-".
QByteArray GidToText(const ObjectID& id);

/// The GID text of 16 GUID bytes: URL-safe base64 without padding, "/" turned into "-".
QByteArray GidFromBytes(const uint8_t bytes[16]);
