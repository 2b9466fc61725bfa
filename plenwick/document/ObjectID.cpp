// ObjectID order, archive form, user keys and global ids.
#include "plenwick/document/ObjectID.h"

#include "platform/win/Random.h"
#include "plenwick/document/DocumentArchive.h"
#include "plenwick/document/DocumentRandomInternal.h"
#include "shared/foundation/Archive.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// NumericValue of the `n` code units at `text`.
template <typename Unit> std::optional<uint32_t> NumericValueOfUnits(const Unit* text, int n)
{
    if (n == 0 || n > 10)
        return std::nullopt;
    int i = 0;
    // Leading white space as the C conversion skips it.
    while (i < n && (text[i] == u' ' || (text[i] >= 9 && text[i] <= 13)))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
    {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == n)
        return std::nullopt;
    uint64_t value = 0;
    for (; i < n; ++i)
    {
        const char16_t c = text[i];
        if (c < u'0' || c > u'9')
            return std::nullopt; // something left over after the digits
        value = value * 10 + (c - u'0');
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    auto v = static_cast<uint32_t>(value);
    if (negative)
        v = static_cast<uint32_t>(0u - v);
    return v;
}

const char16_t* UnitsOf(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.constData());
}
} // namespace

std::optional<uint32_t> ObjectID::NumericValue(const QString& text)
{
    return NumericValueOfUnits(UnitsOf(text), text.size());
}

bool ObjectIDLess::operator()(const QString& a, const QString& b) const
{
    const auto na = ObjectID::NumericValue(a);
    const auto nb = ObjectID::NumericValue(b);
    if (na && nb)
        return *na < *nb;
    if (na)
        return true;
    if (nb)
        return false;
    // Ordinal comparison of UTF-16 code units.
    return a < b;
}

template <typename Unit> uint64_t ObjectID::OrderKeyOfUnits(const Unit* units, int count)
{
    if (const auto value = NumericValueOfUnits(units, count))
        return *value;
    uint64_t prefix = 0;
    for (int i = 0; i < 3; ++i)
        prefix = (prefix << 16) | (i < count ? uint64_t(units[i]) : 0u);
    return kTextKeys + prefix;
}

uint64_t ObjectID::OrderKeyOf(const QString& text)
{
    return OrderKeyOfUnits(UnitsOf(text), text.size());
}

namespace
{
thread_local ObjectIDPool* t_pool = nullptr;

// Encoded texts longer than this are read without the table: ids are short, and the table keeps
// a copy of the bytes of each.
constexpr uint64_t kMaxKeyBytes = 1024;
// The first table holds the ids of a job of some thousand records without growing (a table
// grown is written anew in memory just taken, which costs more than zeroing it once); the
// entries' room is memory taken as the entries come.
constexpr size_t kFirstSlots = 16384;
constexpr size_t kFirstEntries = kFirstSlots / 2;
// The bias an entry's text holds in its reference count while the pool lives: far more copies
// than any job holds may go before the count would come down to the pool's own reference.
constexpr int kLendBias = 1 << 24;
// The longest texts whose written form (3 bytes of UTF-16 marker, a length prefix of at most 7,
// two bytes a character) always fits a key.
constexpr int kMaxTableText = static_cast<int>((kMaxKeyBytes - 10) / 2);

uint16_t WordAt(const BYTE* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

uint32_t DwordAt(const BYTE* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint64_t QwordAt(const BYTE* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The bytes of a string field with a prefix longer than one byte that starts `at` bytes into the
// read window, as far as the window shows them; 0 when it does not, or for a UTF-16 marker
// where the length belongs (a damaged field, left for the encodings to report).
uint64_t LongFieldBytes(const Archive& ar, int at)
{
    const BYTE* p = ar.PeekBytes(at + 3);
    if (!p)
        return 0;
    p += at;
    const uint16_t second = WordAt(p + 1);
    if (second < 0xFFFE)
        return 3 + uint64_t(second);
    if (second == 0xFFFF)
    {
        p = ar.PeekBytes(at + 7);
        return p ? 7 + uint64_t(DwordAt(p + at + 3)) : 0;
    }
    // FF FE FF: UTF-16 text, its length in a prefix of its own.
    p = ar.PeekBytes(at + 4);
    if (!p)
        return 0;
    p += at;
    if (p[3] != 0xFF)
        return 4 + 2 * uint64_t(p[3]);
    p = ar.PeekBytes(at + 6);
    if (!p)
        return 0;
    p += at;
    const uint16_t units = WordAt(p + 4);
    if (units < 0xFFFE)
        return 6 + 2 * uint64_t(units);
    if (units == 0xFFFE)
        return 0;
    p = ar.PeekBytes(at + 10);
    return p ? 10 + 2 * uint64_t(DwordAt(p + at + 6)) : 0;
}

// The bytes of the string field (length prefix and text) that starts `at` bytes into the read
// window, when the window holds all of them and they are few enough for a key; 0 otherwise.
inline uint32_t FieldBytes(const Archive& ar, int at)
{
    const BYTE* p = ar.PeekBytes(at + 1);
    if (!p)
        return 0;
    const uint64_t bytes = p[at] != 0xFF ? 1 + uint64_t(p[at]) : LongFieldBytes(ar, at);
    return bytes <= kMaxKeyBytes && ar.PeekBytes(at + static_cast<int>(bytes)) ? static_cast<uint32_t>(bytes)
                                                                               : 0;
}

// The two halves of the 128-bit product of `a` and `b`, folded.
inline uint64_t Mix(uint64_t a, uint64_t b)
{
    __extension__ using Product = unsigned __int128;
    const Product product = static_cast<Product>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

// A hash of the `count` (at least 1) bytes of an encoded text: its pieces of 16 bytes mixed in
// one after another, the last one overlapping the one before, or the few bytes of a short text.
inline uint64_t HashKey(const uint8_t* bytes, uint32_t count)
{
    constexpr uint64_t kStart = 0xA0761D6478BD642Full;
    constexpr uint64_t kSpread = 0xE7037ED1A0B428DBull;
    uint64_t state = kStart ^ count;
    uint64_t a, b;
    if (count > 32)
    {
        for (uint32_t at = 0; at + 16 < count; at += 16)
            state = Mix(QwordAt(bytes + at) ^ kSpread, QwordAt(bytes + at + 8) ^ state);
        a = QwordAt(bytes + count - 16);
        b = QwordAt(bytes + count - 8);
    }
    else if (count > 16)
    {
        // The loop above run once, as it is for most ids.
        state = Mix(QwordAt(bytes) ^ kSpread, QwordAt(bytes + 8) ^ state);
        a = QwordAt(bytes + count - 16);
        b = QwordAt(bytes + count - 8);
    }
    else if (count >= 8)
    {
        a = QwordAt(bytes);
        b = QwordAt(bytes + count - 8);
    }
    else if (count >= 4)
    {
        a = DwordAt(bytes);
        b = DwordAt(bytes + count - 4);
    }
    else
    {
        a = uint64_t(bytes[0]) << 16 | uint64_t(bytes[count / 2]) << 8 | bytes[count - 1];
        b = 0;
    }
    return Mix(a ^ kSpread, b ^ state);
}

// Whether the `count` (at least 1) bytes at `a` and `b` are the same, compared in pieces of 16
// bytes (the last one overlapping the one before) or in two overlapping words.
inline bool SameBytes(const uint8_t* a, const uint8_t* b, uint32_t count)
{
#if defined(__SSE2__)
    if (count >= 16)
    {
        const auto differ = [&](uint32_t at)
        {
            return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)));
        };
        __m128i any = _mm_or_si128(differ(0), differ(count - 16));
        for (uint32_t at = 16; at + 16 < count; at += 16)
            any = _mm_or_si128(any, differ(at));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
    }
#else
    if (count >= 16)
        return std::memcmp(a, b, count) == 0;
#endif
    if (count >= 8)
        return ((QwordAt(a) ^ QwordAt(b)) | (QwordAt(a + count - 8) ^ QwordAt(b + count - 8))) == 0;
    if (count >= 4)
        return ((DwordAt(a) ^ DwordAt(b)) | (DwordAt(a + count - 4) ^ DwordAt(b + count - 4))) == 0;
    return a[0] == b[0] && a[count / 2] == b[count / 2] && a[count - 1] == b[count - 1];
}

// The bytes the archive writes `text` (at most kMaxTableText characters) as, at `out` (room for
// kMaxKeyBytes); their count.
uint32_t WrittenForm(const QString& text, uint8_t* out)
{
    ArchiveMemory ar(out, static_cast<int>(kMaxKeyBytes));
    ar.WriteString(text);
    return static_cast<uint32_t>(ar.Position());
}
} // namespace

ObjectIDPool::ObjectIDPool() : m_outer(t_pool), m_mostLent(kLendBias - 1), m_slots(kFirstSlots)
{
    m_entries.reserve(kFirstEntries);
    t_pool = this;
}

ObjectIDPool::ObjectIDPool(KeyHash hash) : ObjectIDPool()
{
    m_hash = hash;
}

ObjectIDPool::ObjectIDPool(KeyHash hash, uint32_t mostLent) : ObjectIDPool(hash)
{
    m_mostLent = std::clamp<uint32_t>(mostLent, 1, kLendBias - 1);
}

ObjectIDPool::~ObjectIDPool()
{
    // Each text's count becomes its references: the bias goes, the copies lent come in, and
    // the entry's own reference goes in the same step.
    for (Entry& entry : m_entries)
        if (entry.lent != kUncounted)
        {
            QStringData*& text = entry.id.m_text.data_ptr();
            const int change = static_cast<int>(entry.lent) - kLendBias - 1;
            if (text->ref.atomic.fetchAndAddOrdered(change) + change == 0)
                QStringData::deallocate(text);
            text = QStringData::sharedNull();
        }
    t_pool = m_outer;
}

ObjectIDPool* ObjectIDPool::Current()
{
    return t_pool;
}

QString ObjectIDPool::Share(const QString& text)
{
    // A text's pooled copy is the one of the entry under the form the archive writes it in, or
    // for a text too long for that a member of the set.
    if (text.size() > kMaxTableText)
    {
        auto it = m_texts.constFind(text);
        if (it == m_texts.constEnd())
            it = m_texts.insert(text);
        return *it;
    }
    uint8_t form[kMaxKeyBytes];
    const uint32_t count = WrittenForm(text, form);
    const uint64_t hash = HashOf(form, count);
    if (const Entry* known = Find(form, count, hash))
        return known->id.m_text;
    return Add(form, count, hash, ObjectID(text, ObjectID::OrderKeyOf(text), ObjectID::KnownOrder{}))
        .id.m_text;
}

uint64_t ObjectIDPool::HashOf(const uint8_t* key, uint32_t count) const
{
    return m_hash ? m_hash(key, count) : HashKey(key, count);
}

[[gnu::always_inline]] inline ObjectIDPool::Entry* ObjectIDPool::Find(const uint8_t* key, uint32_t count,
                                                                      uint64_t hash)
{
    const size_t mask = m_slots.size() - 1;
    const auto low = static_cast<uint32_t>(hash);
    for (size_t slot = low & mask;; slot = (slot + 1) & mask)
    {
        const Slot seen = m_slots[slot];
        if (seen.entry == 0)
            return nullptr;
        if (seen.hash == low)
        {
            Entry& entry = m_entries[seen.entry - 1];
            if (entry.keyLength == count && SameBytes(KeyOf(entry), key, count))
                return &entry;
        }
    }
}

inline const uint8_t* ObjectIDPool::KeyOf(const Entry& entry) const
{
    if (entry.keyLength <= kEntryKeyBytes)
        return entry.key;
    return m_keys.data() + DwordAt(entry.key);
}

// Inline in Read, its one caller.
[[gnu::always_inline]] inline void ObjectIDPool::Lend(Entry& entry, ObjectID& id) const
{
    if (entry.lent == kUncounted)
    {
        // A copy swapped in: QString's copy, move and release are inline, its copy assignment
        // is not.
        id.m_text = QString(entry.id.m_text);
    }
    else
    {
        QStringData* text = entry.id.m_text.data_ptr();
        if (entry.lent == m_mostLent)
        {
            // Many copies lent: they become references, and the bias stands for the next ones.
            text->ref.atomic.fetchAndAddRelaxed(static_cast<int>(entry.lent));
            entry.lent = 0;
        }
        ++entry.lent;
        id.m_text = QString(QStringDataPtr{text}); // takes the reference lent
    }
    id.m_order = entry.id.m_order;
}

// Inline in ObjectID::Read, its one caller: most ids read are found here.
[[gnu::always_inline]] inline void ObjectIDPool::Read(Archive& ar, ObjectID& id)
{
    // A record of major 1 that the window holds whole: its id is found by the bytes of its text.
    const BYTE* record = ar.PeekBytes(3);
    const uint32_t count = record && record[1] == 1 ? FieldBytes(ar, 2) : 0;
    if (count == 0)
    {
        ReadOutsideWindow(ar, id);
        return;
    }
    const BYTE* key = record + 2;
    const uint64_t hash = m_hash ? m_hash(key, count) : HashKey(key, count);
    if (Entry* known = Find(key, count, hash))
    {
        Lend(*known, id);
        ar.SkipPeeked(2 + static_cast<int>(count));
        return;
    }
    ReadNew(ar, id, key, count, hash);
}

void ObjectIDPool::ReadNew(Archive& ar, ObjectID& id, const uint8_t* key, uint32_t count, uint64_t hash)
{
    // Seven-bit text behind a 1-byte length is in the form the archive writes it in, which would
    // have been found had the text been read before: widened from the window into the entry's
    // own text.
    if (key[0] != 0xFF)
    {
        const int length = static_cast<int>(count) - 1;
        QString text(length, Qt::Uninitialized);
        if (length == 0 ||
            archive_detail::WidenBytes(key + 1, length, reinterpret_cast<char16_t*>(text.data())))
        {
            ar.SkipPeeked(2 + static_cast<int>(count));
            const uint64_t order = ObjectID::OrderKeyOfUnits(key + 1, length);
            Lend(Add(key, count, hash, ObjectID(std::move(text), order, ObjectID::KnownOrder{}), true), id);
            return;
        }
    }
    // Decoded from the window, which keeps the bytes meanwhile.
    ar.SkipPeeked(2);
    ar.ReadString(m_scratch);
    const QString text = Share(m_scratch);
    // Its own form, when Share has just made the entry for it.
    if (const Entry* known = Find(key, count, hash))
        id = known->id;
    else
        id = Add(key, count, hash, ObjectID(text, ObjectID::OrderKeyOf(text), ObjectID::KnownOrder{})).id;
}

void ObjectIDPool::ReadOutsideWindow(Archive& ar, ObjectID& id)
{
    doc_archive::ReadKnownSchema(ar, "ObjectID", 52);
    ar.ReadString(m_scratch);
    id.m_text = Share(m_scratch);
    id.m_order = ObjectID::OrderKeyOf(id.m_text);
}

ObjectIDPool::Entry& ObjectIDPool::Add(const uint8_t* key, uint32_t count, uint64_t hash, ObjectID id,
                                       bool made)
{
    if ((m_entries.size() + 1) * 2 > m_slots.size())
        Grow();
    const size_t mask = m_slots.size() - 1;
    const auto low = static_cast<uint32_t>(hash);
    size_t slot = low & mask;
    while (m_slots[slot].entry != 0)
        slot = (slot + 1) & mask;
    Entry& entry = m_entries.emplace_back();
    entry.id = std::move(id);
    entry.lent = kUncounted;
    entry.keyLength = static_cast<uint16_t>(count); // at most kMaxKeyBytes
    if (count <= kEntryKeyBytes)
        std::memcpy(entry.key, key, count);
    else
    {
        const auto keyAt = static_cast<uint32_t>(m_keys.size());
        m_keys.insert(m_keys.end(), key, key + count);
        std::memcpy(entry.key, &keyAt, 4);
    }
    // A static text (the empty one) takes no bias: its count does not change. No other copy of
    // a text just made can change its count meanwhile.
    QtPrivate::RefCount& references = entry.id.m_text.data_ptr()->ref;
    if (made && !references.isStatic())
    {
        references.atomic.storeRelaxed(1 + kLendBias);
        entry.lent = 0;
    }
    else if (!references.isStatic() && references.isSharable())
    {
        references.atomic.fetchAndAddRelaxed(kLendBias);
        entry.lent = 0;
    }
    m_slots[slot] = Slot{low, static_cast<uint32_t>(m_entries.size())};
    return entry;
}

void ObjectIDPool::Grow()
{
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (const Slot& seen : old)
        if (seen.entry != 0)
        {
            size_t slot = seen.hash & mask;
            while (m_slots[slot].entry != 0)
                slot = (slot + 1) & mask;
            m_slots[slot] = seen;
        }
}

void ObjectID::Read(Archive& ar, ObjectID& id)
{
    if (ObjectIDPool* pool = t_pool)
    {
        pool->Read(ar, id);
        return;
    }
    doc_archive::ReadKnownSchema(ar, "ObjectID", 52);
    id.m_text = doc_archive::ReadString(ar);
    id.m_order = OrderKeyOf(id.m_text);
}

void ObjectID::Write(Archive& ar, const ObjectID& id)
{
    doc_archive::WriteSchema(ar, 0x0100);
    doc_archive::WriteString(ar, id.m_text);
}

namespace
{
constexpr char16_t kKeyAlphabet[] = u"23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr char16_t kKeyDigits[] = u"23456789";

bool IsVowel(char16_t c)
{
    return c == u'A' || c == u'E' || c == u'U';
}
} // namespace

QString RandomUserKey()
{
    uint16_t units[8];
    GenRandomBytes(units, sizeof units);
    QString key(8, QChar(u'2'));
    for (int i = 0; i < 8; ++i)
        key[i] = QChar(kKeyAlphabet[units[i] & 0x1F]);

    int run = 0;
    int plain = 0;
    for (int i = 0; i < 8; ++i)
    {
        const char16_t c = key[i].unicode();
        if (c >= u'2' && c <= u'9')
        {
            run = plain = 0;
            continue;
        }
        ++run;
        if (!IsVowel(c))
            ++plain;
        if (run >= 4 && run != plain)
        {
            const int back = doc_random::RandomInt(run); // 0 .. run-1, 0 = this character
            const int at = i - back;
            key[at] = QChar(kKeyDigits[doc_random::RandomInt(8)]);
            run = plain = 0;
            i = at; // the scan resumes after the replaced character
        }
    }
    return key;
}

QByteArray GidFromBytes(const uint8_t bytes[16])
{
    QByteArray text = QByteArray(reinterpret_cast<const char*>(bytes), 16)
                          .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    text.replace('/', '-');
    return text;
}

QByteArray GidToText(const ObjectID& id)
{
    const QByteArray narrow = doc_archive::ToAnsi(id.Text());
    if (id.Text().size() == 22)
        return narrow;
    const QByteArray digest = QCryptographicHash::hash(narrow, QCryptographicHash::Md5);
    return GidFromBytes(reinterpret_cast<const uint8_t*>(digest.constData()));
}
