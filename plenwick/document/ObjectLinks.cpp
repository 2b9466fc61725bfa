// Link containers: lookups locate the ObjectID-order range, then match ids by exact text.
#include "plenwick/document/ObjectLinks.h"

#include "plenwick/document/DocumentArchive.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace
{
using Entry = ObjectLinkEntries::Entry;
using Block = std::vector<Entry>;

// Blocks split above kMaxBlock entries and join a neighbour below kMinBlock.
constexpr size_t kMaxBlock = 256;
constexpr size_t kMinBlock = kMaxBlock / 4;

// Exact text identity, without a text comparison for ids that share their text.
bool SameId(const ObjectID& a, const ObjectID& b)
{
    const QString& x = a.Text();
    const QString& y = b.Text();
    return x.size() == y.size() && (x.constData() == y.constData() || x == y);
}

bool EquivalentIds(const ObjectID& a, const ObjectID& b)
{
    const ObjectIDLess less;
    return !less(a, b) && !less(b, a);
}

// The order of entries: their keys, then the numbers of equivalent keys.
struct EntryLess
{
    bool operator()(const Entry& a, const Entry& b) const
    {
        const ObjectIDLess less;
        if (less(a.key, b.key))
            return true;
        return !less(b.key, a.key) && a.number < b.number;
    }
};

// Sorts entries given in number order; true when they were in order already (files written
// here list their pairs in the order of the first ids).
bool SortEntries(std::vector<Entry>& entries)
{
    if (std::is_sorted(entries.begin(), entries.end(), EntryLess()))
        return true;
    std::sort(entries.begin(), entries.end(), EntryLess());
    return false;
}

// The indexes of `entries` in the order of their values, then of their numbers.
std::vector<uint32_t> SortedByValue(const std::vector<Entry>& entries)
{
    std::vector<uint32_t> order(entries.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b)
              {
                  const ObjectIDLess less;
                  const Entry& x = entries[a];
                  const Entry& y = entries[b];
                  if (less(x.value, y.value))
                      return true;
                  return !less(y.value, x.value) && x.number < y.number;
              });
    return order;
}

// The indexes of `entries`, whose numbers ascend in their order, in the order of their values
// and then numbers, counted into place; empty when the values have more than `mostValues`
// storages. Ids read while a pool lives share the storage of equal texts, so the values are told
// apart by the address of their text: equal texts elsewhere only take one more slot.
std::vector<uint32_t> CountedByValue(const std::vector<Entry>& entries, size_t mostValues)
{
    const auto n = static_cast<uint32_t>(entries.size());
    int bits = 6;
    while ((size_t(1) << bits) < 2 * mostValues)
        ++bits;
    const size_t mask = (size_t(1) << bits) - 1;
    std::vector<uint32_t> table(mask + 1, 0); // a slot's number + 1; 0 where free
    std::vector<uint32_t> slotOf(n);
    std::vector<uint32_t> firstOf; // per slot: the entry whose value stands for it
    std::vector<uint32_t> countOf; // per slot: its entries
    for (uint32_t i = 0; i < n; ++i)
    {
        const QString& text = entries[i].value.Text();
        const auto address =
            reinterpret_cast<uintptr_t>(text.constData()) ^ static_cast<uintptr_t>(text.size());
        size_t at = static_cast<size_t>((uint64_t(address) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
        for (;; at = (at + 1) & mask)
        {
            if (table[at] == 0)
            {
                if (firstOf.size() == mostValues)
                    return {};
                firstOf.push_back(i);
                countOf.push_back(0);
                table[at] = static_cast<uint32_t>(firstOf.size());
                break;
            }
            const QString& held = entries[firstOf[table[at] - 1]].value.Text();
            if (held.constData() == text.constData() && held.size() == text.size())
                break;
        }
        slotOf[i] = table[at] - 1;
        ++countOf[slotOf[i]];
    }

    // The slots in the order of their values: equivalent values make one run, where the entries
    // of all its slots go in number order.
    const ObjectIDLess less;
    const auto valueOf = [&](uint32_t slot) -> const ObjectID& { return entries[firstOf[slot]].value; };
    std::vector<uint32_t> slots(firstOf.size());
    for (uint32_t s = 0; s < slots.size(); ++s)
        slots[s] = s;
    std::sort(slots.begin(), slots.end(),
              [&](uint32_t a, uint32_t b) { return less(valueOf(a), valueOf(b)); });
    std::vector<uint32_t> runOf(slots.size());
    std::vector<uint32_t> nextOfRun; // where the run's next entry goes
    uint32_t start = 0;
    for (size_t k = 0; k < slots.size(); ++k)
    {
        if (k == 0 || less(valueOf(slots[k - 1]), valueOf(slots[k])))
            nextOfRun.push_back(start);
        runOf[slots[k]] = static_cast<uint32_t>(nextOfRun.size() - 1);
        start += countOf[slots[k]];
    }
    std::vector<uint32_t> order(n);
    for (uint32_t i = 0; i < n; ++i)
        order[nextOfRun[runOf[slotOf[i]]]++] = i;
    return order;
}

// The order of the links of `entries` keyed by their values (see SortedByValue); `inNumberOrder`
// says the numbers ascend in the order of `entries`. Few distinct values (the usual case: many
// objects linked to a few folders or families) are counted into place; many are sorted.
std::vector<uint32_t> ReverseOrder(const std::vector<Entry>& entries, bool inNumberOrder)
{
    if (inNumberOrder && !entries.empty())
        if (std::vector<uint32_t> order = CountedByValue(entries, entries.size() / 8 + 16); !order.empty())
            return order;
    return SortedByValue(entries);
}

void ReadPairHeader(Archive& ar, const char* source, int line, int32_t& count)
{
    doc_archive::ReadKnownSchema(ar, source, line);
    count = doc_archive::ReadInt32(ar);
}

// Reads a record's pairs, numbered in record order, and hands them to `assign`; on a short
// record the pairs read whole are handed over and the exception goes on.
template <class Assign> void ReadPairs(Archive& ar, const char* source, int line, Assign&& assign)
{
    std::vector<Entry> pairs;
    size_t whole = 0; // the pairs read whole
    try
    {
        int32_t count = 0;
        ReadPairHeader(ar, source, line, count);
        pairs.reserve(static_cast<size_t>(std::clamp<int32_t>(count, 0, 1 << 14)));
        for (int32_t i = 0; i < count; ++i)
        {
            Entry& pair = pairs.emplace_back();
            pair.number = static_cast<uint64_t>(i);
            ObjectID::Read(ar, pair.key);
            ObjectID::Read(ar, pair.value);
            whole = pairs.size();
        }
    }
    catch (...)
    {
        pairs.resize(whole);
        assign(std::move(pairs));
        throw;
    }
    assign(std::move(pairs));
}

constexpr uint64_t kDropped = ~uint64_t(0);

// Marks every pair of entries[begin, end) (keys all equivalent) that repeats an earlier pair of
// the same texts; true when there was one.
bool MarkRepeatedPairs(std::vector<Entry>& entries, size_t begin, size_t end)
{
    bool marked = false;
    if (end - begin <= 16)
    {
        for (size_t j = begin + 1; j < end; ++j)
            for (size_t i = begin; i < j; ++i)
                if (entries[i].number != kDropped && EquivalentIds(entries[i].value, entries[j].value) &&
                    SameId(entries[i].value, entries[j].value) && SameId(entries[i].key, entries[j].key))
                {
                    entries[j].number = kDropped;
                    marked = true;
                    break;
                }
        return marked;
    }
    // A long run: order it by the texts of value and key, then by number, so that repeats follow
    // the first of their pair.
    std::vector<size_t> order(end - begin);
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = begin + i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b)
              {
                  const Entry& x = entries[a];
                  const Entry& y = entries[b];
                  const ObjectIDLess less;
                  if (less(x.value, y.value))
                      return true;
                  if (less(y.value, x.value))
                      return false;
                  if (!SameId(x.value, y.value))
                      return x.value.Text() < y.value.Text();
                  if (!SameId(x.key, y.key))
                      return x.key.Text() < y.key.Text();
                  return x.number < y.number;
              });
    for (size_t i = 1; i < order.size(); ++i)
    {
        Entry& first = entries[order[i - 1]];
        Entry& next = entries[order[i]];
        if (SameId(first.value, next.value) && SameId(first.key, next.key))
        {
            next.number = kDropped;
            marked = true;
        }
    }
    return marked;
}

// Drops the pairs that repeat an earlier pair of the same texts, as linking them one by one
// does; `entries` is sorted.
void DropRepeatedPairs(std::vector<Entry>& entries)
{
    const ObjectIDLess less;
    bool marked = false;
    for (size_t begin = 0; begin < entries.size();)
    {
        size_t end = begin + 1;
        while (end < entries.size() && !less(entries[begin].key, entries[end].key))
            ++end;
        if (end - begin > 1)
            marked |= MarkRepeatedPairs(entries, begin, end);
        begin = end;
    }
    if (marked)
        std::erase_if(entries, [](const Entry& entry) { return entry.number == kDropped; });
}

// Keeps one entry of equivalent keys, as linking the pairs one by one does: the last pair, with
// the number of the first of the pairs that repeat it up to the end (linking a pair again keeps
// its place); `entries` is sorted.
void KeepLastOfEquivalentKeys(std::vector<Entry>& entries)
{
    const ObjectIDLess less;
    auto first = std::adjacent_find(entries.begin(), entries.end(),
                                    [&](const Entry& a, const Entry& b) { return !less(a.key, b.key); });
    if (first == entries.end())
        return;
    size_t out = static_cast<size_t>(first - entries.begin());
    for (size_t i = out; i < entries.size();)
    {
        Entry held = std::move(entries[i]);
        size_t next = i + 1;
        for (; next < entries.size() && !less(held.key, entries[next].key); ++next)
            if (!SameId(entries[next].key, held.key) || !SameId(entries[next].value, held.value))
                held = std::move(entries[next]);
        entries[out++] = std::move(held);
        i = next;
    }
    entries.resize(out);
}

// The values of the entries whose key is `key` (exact text), in order.
ObjectIDList ValuesOf(const ObjectLinkEntries& entries, const ObjectID& key)
{
    ObjectIDList result;
    for (auto range = entries.Equivalent(key); !range.AtEnd(); range.Next())
        if (SameId(range->key, key))
            result.append(range->value);
    return result;
}

// Exact-text lookup in a map with unique keys (equivalent ids of other text do not match).
template <class Map> auto FindExact(Map& map, const ObjectID& key)
{
    auto it = map.find(key);
    if (it != map.end() && !(it->first == key))
        return map.end();
    return it;
}

// Every distinct key with at least one entry, in ObjectID order.
ObjectIDList DistinctKeys(const ObjectLinkEntries& entries)
{
    ObjectIDList result;
    entries.ForEachKey([&](const ObjectID& key) { result.append(key); });
    return result;
}

void WriteEntries(Archive& ar, const ObjectLinkEntries& entries)
{
    doc_archive::WriteSchema(ar, 0x0100);
    doc_archive::WriteInt32(ar, static_cast<int32_t>(entries.GetCount()));
    entries.ForEach(
        [&](const Entry& entry)
        {
            ObjectID::Write(ar, entry.key);
            ObjectID::Write(ar, entry.value);
        });
}

template <class Map> void WritePairs(Archive& ar, const Map& map)
{
    doc_archive::WriteSchema(ar, 0x0100);
    doc_archive::WriteInt32(ar, static_cast<int32_t>(map.size()));
    for (const auto& [first, second] : map)
    {
        ObjectID::Write(ar, first);
        ObjectID::Write(ar, second);
    }
}
} // namespace

// ---- entries of one side

bool ObjectLinkEntries::Range::AtEnd() const
{
    return m_block >= m_blocks->size() || ObjectIDLess()(*m_key, (*m_blocks)[m_block][m_index].key);
}

void ObjectLinkEntries::Range::Next()
{
    if (++m_index == (*m_blocks)[m_block].size())
    {
        ++m_block;
        m_index = 0;
    }
}

void ObjectLinkEntries::Clear()
{
    m_blocks.clear();
    m_count = 0;
}

void ObjectLinkEntries::Assign(std::vector<Entry>&& sorted)
{
    Clear();
    m_count = sorted.size();
    if (sorted.size() <= kMaxBlock)
    {
        if (!sorted.empty())
            m_blocks.push_back(std::move(sorted));
        return;
    }
    m_blocks.reserve((sorted.size() + kMaxBlock - 1) / kMaxBlock);
    for (size_t begin = 0; begin < sorted.size(); begin += kMaxBlock)
    {
        const auto from = sorted.begin() + static_cast<std::ptrdiff_t>(begin);
        const auto to =
            sorted.begin() + static_cast<std::ptrdiff_t>(std::min(begin + kMaxBlock, sorted.size()));
        m_blocks.emplace_back(std::make_move_iterator(from), std::make_move_iterator(to));
    }
    sorted.clear();
}

void ObjectLinkEntries::AssignSwapped(const std::vector<Entry>& links, const std::vector<uint32_t>& order)
{
    Clear();
    m_count = order.size();
    m_blocks.reserve((order.size() + kMaxBlock - 1) / kMaxBlock);
    for (size_t begin = 0; begin < order.size(); begin += kMaxBlock)
    {
        const size_t end = std::min(begin + kMaxBlock, order.size());
        Block& block = m_blocks.emplace_back();
        block.reserve(end - begin);
        for (size_t i = begin; i < end; ++i)
        {
            const Entry& link = links[order[i]];
            block.push_back({link.value, link.key, link.number});
        }
    }
}

void ObjectLinkEntries::Append(Entry entry)
{
    ++m_count;
    if (m_blocks.empty())
    {
        m_blocks.emplace_back().push_back(std::move(entry));
        return;
    }
    const ObjectIDLess less;
    // The first block that ends with a later key, else the last block.
    auto block = std::partition_point(m_blocks.begin(), m_blocks.end() - 1,
                                      [&](const Block& b) { return !less(entry.key, b.back().key); });
    auto at = std::partition_point(block->begin(), block->end(),
                                   [&](const Entry& e) { return !less(entry.key, e.key); });
    block->insert(at, std::move(entry));
    if (block->size() > kMaxBlock)
    {
        const auto middle = block->begin() + static_cast<std::ptrdiff_t>(block->size() / 2);
        Block upper(std::make_move_iterator(middle), std::make_move_iterator(block->end()));
        block->erase(middle, block->end());
        block->shrink_to_fit();
        m_blocks.insert(block + 1, std::move(upper));
    }
}

ObjectLinkEntries::Range ObjectLinkEntries::Equivalent(const ObjectID& key) const
{
    const ObjectIDLess less;
    const auto block = std::partition_point(m_blocks.begin(), m_blocks.end(),
                                            [&](const Block& b) { return less(b.back().key, key); });
    if (block == m_blocks.end())
        return Range(m_blocks, key, m_blocks.size(), 0);
    const auto at =
        std::partition_point(block->begin(), block->end(), [&](const Entry& e) { return less(e.key, key); });
    return Range(m_blocks, key, static_cast<size_t>(block - m_blocks.begin()),
                 static_cast<size_t>(at - block->begin()));
}

void ObjectLinkEntries::Erase(const ObjectID& key, uint64_t number)
{
    const auto before = [&](const Entry& e)
    {
        const ObjectIDLess less;
        return less(e.key, key) || (!less(key, e.key) && e.number < number);
    };
    auto block = std::partition_point(m_blocks.begin(), m_blocks.end(),
                                      [&](const Block& b) { return before(b.back()); });
    if (block == m_blocks.end())
        return;
    auto at = std::partition_point(block->begin(), block->end(), before);
    if (at->number != number || !EquivalentIds(at->key, key))
        return;
    block->erase(at);
    --m_count;
    if (block->empty())
    {
        m_blocks.erase(block);
        return;
    }
    if (block->size() >= kMinBlock)
        return;
    // Join a small block to a neighbour that leaves room.
    if (block + 1 != m_blocks.end() && block->size() + (block + 1)->size() <= kMaxBlock)
    {
        block->insert(block->end(), std::make_move_iterator((block + 1)->begin()),
                      std::make_move_iterator((block + 1)->end()));
        m_blocks.erase(block + 1);
    }
    else if (block != m_blocks.begin() && (block - 1)->size() + block->size() <= kMaxBlock)
    {
        (block - 1)->insert((block - 1)->end(), std::make_move_iterator(block->begin()),
                            std::make_move_iterator(block->end()));
        m_blocks.erase(block);
    }
}

// ---- many to many

int64_t ObjectLinksManyMany::FindLink(const ObjectID& source, const ObjectID& target) const
{
    // The link is on both sides: walk the two ranges together, so that the shorter one decides.
    auto forward = m_forward.Equivalent(source);
    auto reverse = m_reverse.Equivalent(target);
    for (;;)
    {
        if (forward.AtEnd())
            return -1;
        if (SameId(forward->value, target) && SameId(forward->key, source))
            return static_cast<int64_t>(forward->number);
        forward.Next();
        if (reverse.AtEnd())
            return -1;
        if (SameId(reverse->value, source) && SameId(reverse->key, target))
            return static_cast<int64_t>(reverse->number);
        reverse.Next();
    }
}

void ObjectLinksManyMany::Link(const ObjectID& source, const ObjectID& target)
{
    if (IsLinked(source, target))
        return;
    const uint64_t number = m_nextNumber++;
    m_forward.Append({source, target, number});
    m_reverse.Append({target, source, number});
}

bool ObjectLinksManyMany::IsLinked(const ObjectID& source, const ObjectID& target) const
{
    return FindLink(source, target) >= 0;
}

void ObjectLinksManyMany::Unlink(const ObjectID& source, const ObjectID& target)
{
    const int64_t number = FindLink(source, target);
    if (number < 0)
        return;
    m_forward.Erase(source, static_cast<uint64_t>(number));
    m_reverse.Erase(target, static_cast<uint64_t>(number));
}

void ObjectLinksManyMany::UnlinkSource(const ObjectID& source)
{
    std::vector<std::pair<ObjectID, uint64_t>> targets;
    for (auto range = m_forward.Equivalent(source); !range.AtEnd(); range.Next())
        if (SameId(range->key, source))
            targets.emplace_back(range->value, range->number);
    for (const auto& [target, number] : targets)
    {
        m_forward.Erase(source, number);
        m_reverse.Erase(target, number);
    }
}

void ObjectLinksManyMany::UnlinkTarget(const ObjectID& target)
{
    std::vector<std::pair<ObjectID, uint64_t>> sources;
    for (auto range = m_reverse.Equivalent(target); !range.AtEnd(); range.Next())
        if (SameId(range->key, target))
            sources.emplace_back(range->value, range->number);
    for (const auto& [source, number] : sources)
    {
        m_reverse.Erase(target, number);
        m_forward.Erase(source, number);
    }
}

ObjectIDList ObjectLinksManyMany::GetLinkedObjects(const ObjectID& source) const
{
    return ValuesOf(m_forward, source);
}

ObjectIDList ObjectLinksManyMany::GetSources(const ObjectID& target) const
{
    return ValuesOf(m_reverse, target);
}

ObjectIDList ObjectLinksManyMany::GetTargets() const
{
    return DistinctKeys(m_reverse);
}

ObjectIDList ObjectLinksManyMany::GetAllSources() const
{
    ObjectIDList result;
    result.reserve(static_cast<qsizetype>(m_forward.GetCount()));
    m_forward.ForEach([&](const Entry& entry) { result.append(entry.key); });
    return result;
}

void ObjectLinksManyMany::Clear()
{
    m_forward.Clear();
    m_reverse.Clear();
    m_nextNumber = 0;
}

void ObjectLinksManyMany::Assign(std::vector<Entry>&& pairs)
{
    m_nextNumber = pairs.empty() ? 0 : pairs.back().number + 1;
    const bool inNumberOrder = SortEntries(pairs);
    // The record holds each pair once; a repeated pair in a damaged file is kept once.
    DropRepeatedPairs(pairs);
    m_reverse.AssignSwapped(pairs, ReverseOrder(pairs, inNumberOrder));
    m_forward.Assign(std::move(pairs));
}

void ObjectLinksManyMany::Read(Archive& ar)
{
    Clear();
    ReadPairs(ar, "ObjectLinksManyMany", 160,
              [this](std::vector<Entry>&& pairs) { Assign(std::move(pairs)); });
}

void ObjectLinksManyMany::Write(Archive& ar) const
{
    WriteEntries(ar, m_forward);
}

// ---- one to many

const ObjectLinkEntries::Entry* ObjectLinksOneMany::FindOwner(const ObjectID& many) const
{
    const auto range = m_owners.Equivalent(many);
    return !range.AtEnd() && SameId(range->key, many) ? &*range : nullptr;
}

void ObjectLinksOneMany::Link(const ObjectID& many, const ObjectID& one)
{
    if (const auto range = m_owners.Equivalent(many); !range.AtEnd())
    {
        if (SameId(range->key, many) && SameId(range->value, one))
            return;
        // This id, or one of other text but equal in the order, holds the slot: one per slot.
        const ObjectID held = range->key;
        Unlink(held);
    }
    const uint64_t number = m_nextNumber++;
    m_owners.Append({many, one, number});
    m_members.Append({one, many, number});
}

void ObjectLinksOneMany::Unlink(const ObjectID& many)
{
    const Entry* owner = FindOwner(many);
    if (!owner)
        return;
    const ObjectID one = owner->value;
    const uint64_t number = owner->number;
    m_members.Erase(one, number);
    m_owners.Erase(many, number);
}

void ObjectLinksOneMany::UnlinkOne(const ObjectID& one)
{
    std::vector<std::pair<ObjectID, uint64_t>> members;
    for (auto range = m_members.Equivalent(one); !range.AtEnd(); range.Next())
        if (SameId(range->key, one))
            members.emplace_back(range->value, range->number);
    for (const auto& [many, number] : members)
    {
        m_members.Erase(one, number);
        m_owners.Erase(many, number);
    }
}

ObjectID ObjectLinksOneMany::GetOne(const ObjectID& many) const
{
    const Entry* owner = FindOwner(many);
    return owner ? owner->value : ObjectID();
}

bool ObjectLinksOneMany::IsLinked(const ObjectID& many) const
{
    return FindOwner(many) != nullptr;
}

ObjectIDList ObjectLinksOneMany::GetLinkedObjects(const ObjectID& one) const
{
    return ValuesOf(m_members, one);
}

ObjectIDList ObjectLinksOneMany::GetOnes() const
{
    return DistinctKeys(m_members);
}

void ObjectLinksOneMany::Clear()
{
    m_owners.Clear();
    m_members.Clear();
    m_nextNumber = 0;
}

void ObjectLinksOneMany::Assign(std::vector<Entry>&& pairs)
{
    m_nextNumber = pairs.empty() ? 0 : pairs.back().number + 1;
    const bool inNumberOrder = SortEntries(pairs);
    // A damaged record may name a member twice.
    KeepLastOfEquivalentKeys(pairs);
    m_members.AssignSwapped(pairs, ReverseOrder(pairs, inNumberOrder));
    m_owners.Assign(std::move(pairs));
}

void ObjectLinksOneMany::Read(Archive& ar)
{
    Clear();
    ReadPairs(ar, "ObjectLinksOneMany", 167,
              [this](std::vector<Entry>&& pairs) { Assign(std::move(pairs)); });
}

void ObjectLinksOneMany::Write(Archive& ar) const
{
    WriteEntries(ar, m_owners);
}

// ---- one to one

void ObjectLinksOneOne::Link(const ObjectID& first, const ObjectID& second)
{
    m_byFirst[first] = second;
    m_bySecond[second] = first;
}

ObjectID ObjectLinksOneOne::GetSecond(const ObjectID& first) const
{
    auto it = FindExact(m_byFirst, first);
    return it == m_byFirst.end() ? ObjectID() : it->second;
}

ObjectID ObjectLinksOneOne::GetFirst(const ObjectID& second) const
{
    auto it = FindExact(m_bySecond, second);
    return it == m_bySecond.end() ? ObjectID() : it->second;
}

void ObjectLinksOneOne::RemoveFirst(const ObjectID& first)
{
    auto it = FindExact(m_byFirst, first);
    if (it == m_byFirst.end())
        return;
    if (auto back = FindExact(m_bySecond, it->second); back != m_bySecond.end())
        m_bySecond.erase(back);
    m_byFirst.erase(it);
}

void ObjectLinksOneOne::RemoveSecond(const ObjectID& second)
{
    auto it = FindExact(m_bySecond, second);
    if (it == m_bySecond.end())
        return;
    if (auto back = FindExact(m_byFirst, it->second); back != m_byFirst.end())
        m_byFirst.erase(back);
    m_bySecond.erase(it);
}

void ObjectLinksOneOne::Clear()
{
    m_byFirst.clear();
    m_bySecond.clear();
}

void ObjectLinksOneOne::Read(Archive& ar)
{
    Clear();
    int32_t count = 0;
    ReadPairHeader(ar, "ObjectLinksOneOne", 111, count);
    for (int32_t i = 0; i < count; ++i)
    {
        ObjectID first, second;
        ObjectID::Read(ar, first);
        ObjectID::Read(ar, second);
        Link(first, second);
    }
}

void ObjectLinksOneOne::Write(Archive& ar) const
{
    WritePairs(ar, m_byFirst);
}
