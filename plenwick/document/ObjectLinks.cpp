// Link containers: lookups locate the ObjectID-order range, then match ids by exact text.
#include "plenwick/document/ObjectLinks.h"

#include "plenwick/document/DocumentArchive.h"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <utility>

namespace
{
using Entry = ObjectLink;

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

// The order of links: their first ids, then the numbers of equivalent first ids.
struct EntryLess
{
    bool operator()(const Entry& a, const Entry& b) const
    {
        const ObjectIDLess less;
        if (less(a.first, b.first))
            return true;
        return !less(b.first, a.first) && a.number < b.number;
    }
};

// Sorts links given in number order; true when they were in order already (files written
// here list their pairs in the order of the first ids).
bool SortEntries(std::vector<Entry>& entries)
{
    if (std::is_sorted(entries.begin(), entries.end(), EntryLess()))
        return true;
    std::sort(entries.begin(), entries.end(), EntryLess());
    return false;
}

// An index with the order key of its id: a sort compares the keys side by side and reads the
// ids themselves only for equal keys.
struct Keyed
{
    uint64_t order;
    uint32_t index;
};

// The indexes of `entries` in the order of their second ids, then of their numbers.
std::vector<uint32_t> SortedByValue(const std::vector<Entry>& entries)
{
    std::vector<Keyed> keyed(entries.size());
    for (uint32_t i = 0; i < keyed.size(); ++i)
        keyed[i] = {ObjectIDLess::OrderKey(entries[i].second), i};
    std::sort(keyed.begin(), keyed.end(),
              [&](const Keyed& a, const Keyed& b)
              {
                  if (a.order != b.order)
                      return a.order < b.order;
                  const ObjectIDLess less;
                  const Entry& x = entries[a.index];
                  const Entry& y = entries[b.index];
                  if (less(x.second, y.second))
                      return true;
                  return !less(y.second, x.second) && x.number < y.number;
              });
    std::vector<uint32_t> order(entries.size());
    for (size_t i = 0; i < keyed.size(); ++i)
        order[i] = keyed[i].index;
    return order;
}

// The indexes of `entries`, whose numbers ascend in their order, in the order of their second
// ids and then numbers, counted into place; empty when those ids have more than `mostValues`
// storages. Ids read while a pool lives share the storage of equal texts, so the values are told
// apart by their storage: equal texts elsewhere only take one more slot.
std::vector<uint32_t> CountedByValue(const std::vector<Entry>& entries, size_t mostValues)
{
    const auto n = static_cast<uint32_t>(entries.size());
    int bits = 6;
    while ((size_t(1) << bits) < 2 * mostValues)
        ++bits;
    const size_t mask = (size_t(1) << bits) - 1;
    struct Slot
    {
        const void* storage;
        uint32_t first; // the entry whose value stands for the slot
        uint32_t count; // the slot's entries
    };
    std::vector<uint32_t> table(mask + 1, 0); // a slot's number + 1; 0 where free
    std::vector<uint32_t> slotOf(n);
    std::vector<Slot> slots;
    slots.reserve(std::min<size_t>(mostValues, 64));
    for (uint32_t i = 0; i < n; ++i)
    {
        const void* storage = entries[i].second.TextStorage();
        size_t at = static_cast<size_t>(
            (uint64_t(reinterpret_cast<uintptr_t>(storage)) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
        for (;; at = (at + 1) & mask)
        {
            if (table[at] == 0)
            {
                if (slots.size() == mostValues)
                    return {};
                slots.push_back({storage, i, 0});
                table[at] = static_cast<uint32_t>(slots.size());
                break;
            }
            if (slots[table[at] - 1].storage == storage)
                break;
        }
        slotOf[i] = table[at] - 1;
        ++slots[slotOf[i]].count;
    }

    // The slots in the order of their values: equivalent values make one run, where the entries
    // of all its slots go in number order.
    const ObjectIDLess less;
    const auto valueOf = [&](uint32_t slot) -> const ObjectID& { return entries[slots[slot].first].second; };
    std::vector<Keyed> sorted(slots.size());
    for (uint32_t k = 0; k < sorted.size(); ++k)
        sorted[k] = {ObjectIDLess::OrderKey(valueOf(k)), k};
    const auto before = [&](const Keyed& a, const Keyed& b)
    { return a.order != b.order ? a.order < b.order : less(valueOf(a.index), valueOf(b.index)); };
    std::sort(sorted.begin(), sorted.end(), before);
    // Per slot, where the next entry of its run goes; the slots of a run share one place.
    std::vector<uint32_t> nextOfRun(sorted.size());
    std::vector<uint32_t*> nextOf(sorted.size());
    uint32_t start = 0;
    size_t runs = 0;
    for (size_t k = 0; k < sorted.size(); ++k)
    {
        if (k == 0 || before(sorted[k - 1], sorted[k]))
            nextOfRun[runs++] = start;
        nextOf[sorted[k].index] = &nextOfRun[runs - 1];
        start += slots[sorted[k].index].count;
    }
    std::vector<uint32_t> order(n);
    for (uint32_t i = 0; i < n; ++i)
        order[(*nextOf[slotOf[i]])++] = i;
    return order;
}

// The order of the links of `entries` keyed by their second ids (see SortedByValue); `inNumberOrder`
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
            ObjectID::Read(ar, pair.first);
            ObjectID::Read(ar, pair.second);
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
                if (entries[i].number != kDropped && EquivalentIds(entries[i].second, entries[j].second) &&
                    SameId(entries[i].second, entries[j].second) &&
                    SameId(entries[i].first, entries[j].first))
                {
                    entries[j].number = kDropped;
                    marked = true;
                    break;
                }
        return marked;
    }
    // A long run: order it by the texts of second and first ids, then by number, so that repeats follow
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
                  if (less(x.second, y.second))
                      return true;
                  if (less(y.second, x.second))
                      return false;
                  if (!SameId(x.second, y.second))
                      return x.second.Text() < y.second.Text();
                  if (!SameId(x.first, y.first))
                      return x.first.Text() < y.first.Text();
                  return x.number < y.number;
              });
    for (size_t i = 1; i < order.size(); ++i)
    {
        Entry& first = entries[order[i - 1]];
        Entry& next = entries[order[i]];
        if (SameId(first.second, next.second) && SameId(first.first, next.first))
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
        while (end < entries.size() && !less(entries[begin].first, entries[end].first))
            ++end;
        if (end - begin > 1)
            marked |= MarkRepeatedPairs(entries, begin, end);
        begin = end;
    }
    if (marked)
        std::erase_if(entries, [](const Entry& entry) { return entry.number == kDropped; });
}

// Keeps one link of equivalent first ids, as linking the pairs one by one does: the last pair, with
// the number of the first of the pairs that repeat it up to the end (linking a pair again keeps
// its place); `entries` is sorted.
void KeepLastOfEquivalentKeys(std::vector<Entry>& entries)
{
    const ObjectIDLess less;
    auto first = std::adjacent_find(entries.begin(), entries.end(),
                                    [&](const Entry& a, const Entry& b) { return !less(a.first, b.first); });
    if (first == entries.end())
        return;
    size_t out = static_cast<size_t>(first - entries.begin());
    for (size_t i = out; i < entries.size();)
    {
        Entry held = std::move(entries[i]);
        size_t next = i + 1;
        for (; next < entries.size() && !less(held.first, entries[next].first); ++next)
            if (!SameId(entries[next].first, held.first) || !SameId(entries[next].second, held.second))
                held = std::move(entries[next]);
        entries[out++] = std::move(held);
        i = next;
    }
    entries.resize(out);
}

// The other ids of the links of a side whose key is `key` (exact text), in order.
template <ObjectID ObjectLink::*Key>
ObjectIDList ValuesOf(const ObjectLinkSide<Key>& side, const ObjectLinkStore& links, const ObjectID& key)
{
    ObjectIDList result;
    for (auto range = side.Equivalent(links, key); !range.AtEnd(); range.Next())
        if (SameId((*range).*Key, key))
            result.append(Key == &ObjectLink::first ? range->second : range->first);
    return result;
}

// The places of the links of a side whose key is `key` (exact text), in order.
template <ObjectID ObjectLink::*Key>
std::vector<uint32_t> PlacesOf(const ObjectLinkSide<Key>& side, const ObjectLinkStore& links,
                               const ObjectID& key)
{
    std::vector<uint32_t> places;
    for (auto range = side.Equivalent(links, key); !range.AtEnd(); range.Next())
        if (SameId((*range).*Key, key))
            places.push_back(range.Place());
    return places;
}

// Exact-text lookup in a map with unique keys (equivalent ids of other text do not match).
template <class Map> auto FindExact(Map& map, const ObjectID& key)
{
    auto it = map.find(key);
    if (it != map.end() && !(it->first == key))
        return map.end();
    return it;
}

// Every distinct key of a side, in ObjectID order.
template <class Side> ObjectIDList DistinctKeys(const Side& side, const ObjectLinkStore& links)
{
    ObjectIDList result;
    side.ForEachKey(links, [&](const ObjectID& key) { result.append(key); });
    return result;
}

void WriteLinks(Archive& ar, const ObjectLinksByFirst& side, const ObjectLinkStore& links)
{
    doc_archive::WriteSchema(ar, 0x0100);
    doc_archive::WriteInt32(ar, static_cast<int32_t>(side.GetCount()));
    side.ForEach(links,
                 [&](const ObjectLink& link)
                 {
                     ObjectID::Write(ar, link.first);
                     ObjectID::Write(ar, link.second);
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

// ---- the links of a container

uint32_t ObjectLinkStore::Add(ObjectLink link)
{
    if (m_free.empty())
    {
        m_links.push_back(std::move(link));
        return static_cast<uint32_t>(m_links.size() - 1);
    }
    const uint32_t at = m_free.back();
    m_free.pop_back();
    m_links[at] = std::move(link);
    return at;
}

void ObjectLinkStore::Remove(uint32_t at)
{
    if (m_free.size() + 1 == m_links.size())
    {
        Clear();
        return;
    }
    m_links[at] = ObjectLink();
    m_free.push_back(at);
}

void ObjectLinkStore::Clear()
{
    m_links.clear();
    m_free.clear();
}

void ObjectLinkStore::Assign(std::vector<ObjectLink>&& links)
{
    m_links = std::move(links);
    m_free.clear();
}

// ---- one side

template <ObjectID ObjectLink::*Key> void ObjectLinkSide<Key>::Clear()
{
    m_blocks.clear();
    m_count = 0;
}

template <ObjectID ObjectLink::*Key> void ObjectLinkSide<Key>::Assign(std::vector<uint32_t>&& sorted)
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
        m_blocks.emplace_back(from, to);
    }
}

template <ObjectID ObjectLink::*Key> void ObjectLinkSide<Key>::AssignInOrder(uint32_t count)
{
    Clear();
    m_count = count;
    m_blocks.reserve((count + kMaxBlock - 1) / kMaxBlock);
    for (size_t begin = 0; begin < count; begin += kMaxBlock)
    {
        Block& block = m_blocks.emplace_back(std::min<size_t>(kMaxBlock, count - begin));
        std::iota(block.begin(), block.end(), static_cast<uint32_t>(begin));
    }
}

template <ObjectID ObjectLink::*Key>
void ObjectLinkSide<Key>::Append(const ObjectLinkStore& links, uint32_t at)
{
    ++m_count;
    if (m_blocks.empty())
    {
        m_blocks.push_back(Block{at});
        return;
    }
    const ObjectIDLess less;
    const ObjectID& key = KeyOf(links[at]);
    const auto after = [&](uint32_t place) { return !less(key, KeyOf(links[place])); };
    // The first block that ends with a later key, else the last block.
    auto block = std::partition_point(m_blocks.begin(), m_blocks.end() - 1,
                                      [&](const Block& b) { return after(b.back()); });
    block->insert(std::partition_point(block->begin(), block->end(), after), at);
    if (block->size() > kMaxBlock)
    {
        const auto middle = block->begin() + static_cast<std::ptrdiff_t>(block->size() / 2);
        Block upper(middle, block->end());
        block->erase(middle, block->end());
        block->shrink_to_fit();
        m_blocks.insert(block + 1, std::move(upper));
    }
}

template <ObjectID ObjectLink::*Key>
typename ObjectLinkSide<Key>::Range ObjectLinkSide<Key>::Equivalent(const ObjectLinkStore& links,
                                                                    const ObjectID& key) const
{
    const ObjectIDLess less;
    const auto before = [&](uint32_t place) { return less(KeyOf(links[place]), key); };
    const auto block = std::partition_point(m_blocks.begin(), m_blocks.end(),
                                            [&](const Block& b) { return before(b.back()); });
    if (block == m_blocks.end())
        return Range(m_blocks, links, key, m_blocks.size(), 0);
    const auto at = std::partition_point(block->begin(), block->end(), before);
    return Range(m_blocks, links, key, static_cast<size_t>(block - m_blocks.begin()),
                 static_cast<size_t>(at - block->begin()));
}

template <ObjectID ObjectLink::*Key>
void ObjectLinkSide<Key>::Erase(const ObjectLinkStore& links, uint32_t at)
{
    const ObjectID& key = KeyOf(links[at]);
    const uint64_t number = links[at].number;
    const auto before = [&](uint32_t place)
    {
        const ObjectIDLess less;
        const ObjectLink& link = links[place];
        return less(KeyOf(link), key) || (!less(key, KeyOf(link)) && link.number < number);
    };
    auto block = std::partition_point(m_blocks.begin(), m_blocks.end(),
                                      [&](const Block& b) { return before(b.back()); });
    if (block == m_blocks.end())
        return;
    auto place = std::partition_point(block->begin(), block->end(), before);
    if (*place != at)
        return;
    block->erase(place);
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
        block->insert(block->end(), (block + 1)->begin(), (block + 1)->end());
        m_blocks.erase(block + 1);
    }
    else if (block != m_blocks.begin() && (block - 1)->size() + block->size() <= kMaxBlock)
    {
        (block - 1)->insert((block - 1)->end(), block->begin(), block->end());
        m_blocks.erase(block);
    }
}

template <ObjectID ObjectLink::*Key>
typename ObjectLinkSide<Key>::Position ObjectLinkSide<Key>::NextText(const ObjectLinkStore& links,
                                                                     Position at) const
{
    const ObjectIDLess less;
    const ObjectID& key = KeyOf(links[m_blocks[at.block][at.index]]);
    const auto equivalent = [&](uint32_t place) { return !less(key, KeyOf(links[place])); };
    Position next = at;
    if (++next.index == m_blocks[next.block].size())
    {
        ++next.block;
        next.index = 0;
    }
    // Only numeric ids of other text are equivalent: the keys equivalent to any other id have
    // its text, and a run of them is passed over at once.
    if (next.block == m_blocks.size() || !equivalent(m_blocks[next.block][next.index]) ||
        ObjectID::NumericValue(key.Text()))
        return next;
    while (next.block < m_blocks.size() && equivalent(m_blocks[next.block].back()))
    {
        ++next.block;
        next.index = 0;
    }
    if (next.block == m_blocks.size())
        return next;
    // The block ends with a later key: gallop to it, then search.
    const Block& block = m_blocks[next.block];
    size_t bound = 1;
    while (next.index + bound < block.size() && equivalent(block[next.index + bound]))
        bound *= 2;
    const auto from = block.begin() + static_cast<std::ptrdiff_t>(next.index + bound / 2);
    const auto to =
        block.begin() + static_cast<std::ptrdiff_t>(std::min(next.index + bound + 1, block.size()));
    next.index = static_cast<size_t>(std::partition_point(from, to, equivalent) - block.begin());
    return next;
}

template class ObjectLinkSide<&ObjectLink::first>;
template class ObjectLinkSide<&ObjectLink::second>;

// ---- many to many

int64_t ObjectLinksManyMany::FindLink(const ObjectID& source, const ObjectID& target) const
{
    // The link is on both sides: walk the two ranges together, so that the shorter one decides.
    auto forward = m_forward.Equivalent(m_links, source);
    auto reverse = m_reverse.Equivalent(m_links, target);
    for (;;)
    {
        if (forward.AtEnd())
            return -1;
        if (SameId(forward->second, target) && SameId(forward->first, source))
            return forward.Place();
        forward.Next();
        if (reverse.AtEnd())
            return -1;
        if (SameId(reverse->first, source) && SameId(reverse->second, target))
            return reverse.Place();
        reverse.Next();
    }
}

void ObjectLinksManyMany::Remove(uint32_t at)
{
    m_forward.Erase(m_links, at);
    m_reverse.Erase(m_links, at);
    m_links.Remove(at);
}

void ObjectLinksManyMany::Link(const ObjectID& source, const ObjectID& target)
{
    if (IsLinked(source, target))
        return;
    const uint32_t at = m_links.Add({source, target, m_nextNumber++});
    m_forward.Append(m_links, at);
    m_reverse.Append(m_links, at);
}

bool ObjectLinksManyMany::IsLinked(const ObjectID& source, const ObjectID& target) const
{
    return FindLink(source, target) >= 0;
}

void ObjectLinksManyMany::Unlink(const ObjectID& source, const ObjectID& target)
{
    if (const int64_t at = FindLink(source, target); at >= 0)
        Remove(static_cast<uint32_t>(at));
}

void ObjectLinksManyMany::UnlinkSource(const ObjectID& source)
{
    for (const uint32_t at : PlacesOf(m_forward, m_links, source))
        Remove(at);
}

void ObjectLinksManyMany::UnlinkTarget(const ObjectID& target)
{
    for (const uint32_t at : PlacesOf(m_reverse, m_links, target))
        Remove(at);
}

ObjectIDList ObjectLinksManyMany::GetLinkedObjects(const ObjectID& source) const
{
    return ValuesOf(m_forward, m_links, source);
}

ObjectIDList ObjectLinksManyMany::GetSources(const ObjectID& target) const
{
    return ValuesOf(m_reverse, m_links, target);
}

ObjectIDList ObjectLinksManyMany::GetTargets() const
{
    return DistinctKeys(m_reverse, m_links);
}

ObjectIDList ObjectLinksManyMany::GetAllSources() const
{
    ObjectIDList result;
    result.reserve(static_cast<qsizetype>(m_forward.GetCount()));
    m_forward.ForEach(m_links, [&](const ObjectLink& link) { result.append(link.first); });
    return result;
}

void ObjectLinksManyMany::Clear()
{
    m_forward.Clear();
    m_reverse.Clear();
    m_links.Clear();
    m_nextNumber = 0;
}

void ObjectLinksManyMany::Assign(std::vector<ObjectLink>&& pairs)
{
    m_nextNumber = pairs.empty() ? 0 : pairs.back().number + 1;
    const bool inNumberOrder = SortEntries(pairs);
    // The record holds each pair once; a repeated pair in a damaged file is kept once.
    DropRepeatedPairs(pairs);
    m_reverse.Assign(ReverseOrder(pairs, inNumberOrder));
    m_forward.AssignInOrder(static_cast<uint32_t>(pairs.size()));
    m_links.Assign(std::move(pairs));
}

void ObjectLinksManyMany::Read(Archive& ar)
{
    Clear();
    ReadPairs(ar, "ObjectLinksManyMany", 160,
              [this](std::vector<ObjectLink>&& pairs) { Assign(std::move(pairs)); });
}

void ObjectLinksManyMany::Write(Archive& ar) const
{
    WriteLinks(ar, m_forward, m_links);
}

// ---- one to many

int64_t ObjectLinksOneMany::FindOwner(const ObjectID& many) const
{
    const auto range = m_owners.Equivalent(m_links, many);
    if (range.AtEnd() || !SameId(range->first, many))
        return -1;
    return range.Place();
}

void ObjectLinksOneMany::Remove(uint32_t at)
{
    m_members.Erase(m_links, at);
    m_owners.Erase(m_links, at);
    m_links.Remove(at);
}

void ObjectLinksOneMany::Link(const ObjectID& many, const ObjectID& one)
{
    if (const auto range = m_owners.Equivalent(m_links, many); !range.AtEnd())
    {
        if (SameId(range->first, many) && SameId(range->second, one))
            return;
        // This id, or one of other text but equal in the order, holds the slot: one per slot.
        Remove(range.Place());
    }
    const uint32_t at = m_links.Add({many, one, m_nextNumber++});
    m_owners.Append(m_links, at);
    m_members.Append(m_links, at);
}

void ObjectLinksOneMany::Unlink(const ObjectID& many)
{
    if (const int64_t at = FindOwner(many); at >= 0)
        Remove(static_cast<uint32_t>(at));
}

void ObjectLinksOneMany::UnlinkOne(const ObjectID& one)
{
    for (const uint32_t at : PlacesOf(m_members, m_links, one))
        Remove(at);
}

ObjectID ObjectLinksOneMany::GetOne(const ObjectID& many) const
{
    const int64_t at = FindOwner(many);
    return at >= 0 ? m_links[static_cast<uint32_t>(at)].second : ObjectID();
}

bool ObjectLinksOneMany::IsLinked(const ObjectID& many) const
{
    return FindOwner(many) >= 0;
}

ObjectIDList ObjectLinksOneMany::GetLinkedObjects(const ObjectID& one) const
{
    return ValuesOf(m_members, m_links, one);
}

ObjectIDList ObjectLinksOneMany::GetOnes() const
{
    return DistinctKeys(m_members, m_links);
}

void ObjectLinksOneMany::Clear()
{
    m_owners.Clear();
    m_members.Clear();
    m_links.Clear();
    m_nextNumber = 0;
}

void ObjectLinksOneMany::Assign(std::vector<ObjectLink>&& pairs)
{
    m_nextNumber = pairs.empty() ? 0 : pairs.back().number + 1;
    const bool inNumberOrder = SortEntries(pairs);
    // A damaged record may name a member twice.
    KeepLastOfEquivalentKeys(pairs);
    m_members.Assign(ReverseOrder(pairs, inNumberOrder));
    m_owners.AssignInOrder(static_cast<uint32_t>(pairs.size()));
    m_links.Assign(std::move(pairs));
}

void ObjectLinksOneMany::Read(Archive& ar)
{
    Clear();
    ReadPairs(ar, "ObjectLinksOneMany", 167,
              [this](std::vector<ObjectLink>&& pairs) { Assign(std::move(pairs)); });
}

void ObjectLinksOneMany::Write(Archive& ar) const
{
    WriteLinks(ar, m_owners, m_links);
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
