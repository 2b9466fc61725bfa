// The link containers between job objects: many-to-many, one-to-many and one-to-one.
#pragma once

#include "plenwick/document/ObjectID.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

class Archive;

/// A link of a container: its two ids and its number, higher for later links.
struct ObjectLink
{
    ObjectID first;  // the source, or the object that has an owner
    ObjectID second; // the target, or the owner
    uint64_t number = 0;
};

/// The links of a container, each held once at a place that stays while the link lives; the
/// two sides of the container order these places.
class ObjectLinkStore
{
public:
    const ObjectLink& operator[](uint32_t at) const { return m_links[at]; }
    /// Holds `link`; returns its place.
    uint32_t Add(ObjectLink link);
    /// Drops the link at `at`; a later link may take its place.
    void Remove(uint32_t at);
    void Clear();
    /// Replaces the links by `links`, at the places 0, 1, ...
    void Assign(std::vector<ObjectLink>&& links);

private:
    std::vector<ObjectLink> m_links;
    std::vector<uint32_t> m_free; // the places of removed links
};

/// One side of a link container: the places of its links in ObjectID order of their `Key`
/// ids, and links of equivalent ids in the order of their numbers. The places sit in sorted
/// blocks of bounded size: a side is built in bulk, and an insertion or erasure finds its
/// place by binary search and moves the places of one block at most. Every call names the
/// store that holds the links.
template <ObjectID ObjectLink::*Key> class ObjectLinkSide
{
public:
    using Block = std::vector<uint32_t>;

    static const ObjectID& KeyOf(const ObjectLink& link) { return link.*Key; }

    /// The links of ids equivalent to one key, in order; valid while the links and the key it
    /// was made with are unchanged.
    class Range
    {
    public:
        bool AtEnd() const { return m_block >= m_blocks->size() || ObjectIDLess()(*m_key, KeyOf(**this)); }
        uint32_t Place() const { return (*m_blocks)[m_block][m_index]; }
        const ObjectLink& operator*() const { return (*m_links)[Place()]; }
        const ObjectLink* operator->() const { return &**this; }
        void Next()
        {
            if (++m_index == (*m_blocks)[m_block].size())
            {
                ++m_block;
                m_index = 0;
            }
        }

    private:
        friend class ObjectLinkSide;
        Range(const std::vector<Block>& blocks, const ObjectLinkStore& links, const ObjectID& key,
              size_t block, size_t index)
            : m_blocks(&blocks), m_links(&links), m_key(&key), m_block(block), m_index(index)
        {
        }
        const std::vector<Block>* m_blocks;
        const ObjectLinkStore* m_links;
        const ObjectID* m_key;
        size_t m_block;
        size_t m_index;
    };

    size_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    void Clear();
    /// Replaces the places by `sorted`, given in the order of the links' keys and numbers.
    void Assign(std::vector<uint32_t>&& sorted);
    /// Replaces the places by 0, 1, ..., count - 1, whose links are in this side's order.
    void AssignInOrder(uint32_t count);
    /// Adds the link at `at`, whose number is higher than every number held: after equivalent
    /// keys.
    void Append(const ObjectLinkStore& links, uint32_t at);
    Range Equivalent(const ObjectLinkStore& links, const ObjectID& key) const;
    /// Removes the link at `at`, if this side holds it.
    void Erase(const ObjectLinkStore& links, uint32_t at);
    template <class Visit> void ForEach(const ObjectLinkStore& links, Visit&& visit) const
    {
        for (const Block& block : m_blocks)
            for (const uint32_t at : block)
                visit(links[at]);
    }
    /// Calls `visit(key)` once for every distinct key text, in ObjectID order (equivalent keys
    /// of other text in the order they first come).
    template <class Visit> void ForEachKey(const ObjectLinkStore& links, Visit&& visit) const
    {
        const ObjectIDLess less;
        std::vector<const ObjectID*> run; // the keys visited of the run of equivalent keys
        for (Position at; at.block < m_blocks.size(); at = NextText(links, at))
        {
            const ObjectID& key = KeyOf(links[m_blocks[at.block][at.index]]);
            if (!run.empty())
            {
                const QString& last = run.back()->Text();
                const QString& text = key.Text();
                if (last.constData() == text.constData() && last.size() == text.size())
                    continue;
                if (less(*run.back(), key))
                    run.clear();
                else if (std::any_of(run.begin(), run.end(),
                                     [&](const ObjectID* held) { return *held == key; }))
                    continue; // equivalent ids of other text may interleave
            }
            run.push_back(&key);
            visit(key);
        }
    }

private:
    struct Position
    {
        size_t block = 0;
        size_t index = 0;
    };
    // The first link after `at` whose key may have another text than the key at `at`: the next
    // one, or the first after the keys equivalent to it when they all have its text.
    Position NextText(const ObjectLinkStore& links, Position at) const;

    std::vector<Block> m_blocks; // none empty
    size_t m_count = 0;
};

extern template class ObjectLinkSide<&ObjectLink::first>;
extern template class ObjectLinkSide<&ObjectLink::second>;
using ObjectLinksByFirst = ObjectLinkSide<&ObjectLink::first>;
using ObjectLinksBySecond = ObjectLinkSide<&ObjectLink::second>;

/// Any number of links between sources and targets; a pair is stored at most once.
class ObjectLinksManyMany
{
public:
    void Link(const ObjectID& source, const ObjectID& target);
    bool IsLinked(const ObjectID& source, const ObjectID& target) const;
    void Unlink(const ObjectID& source, const ObjectID& target);
    void UnlinkSource(const ObjectID& source);
    void UnlinkTarget(const ObjectID& target);
    /// The targets of a source in link order; empty for an unknown source.
    ObjectIDList GetLinkedObjects(const ObjectID& source) const;
    ObjectIDList GetSources(const ObjectID& target) const;
    /// Every distinct target with at least one source, in ObjectID order.
    ObjectIDList GetTargets() const;
    /// Calls `visit(target)` for each of GetTargets; the links must not change meanwhile.
    template <class Visit> void ForEachTarget(Visit&& visit) const { m_reverse.ForEachKey(m_links, visit); }
    /// The source of every link in ObjectID order, once per link.
    ObjectIDList GetAllSources() const;
    /// Calls `visit(source, target)` for every link in ObjectID order of the sources; the
    /// links must not change meanwhile.
    template <class Visit> void ForEachLink(Visit&& visit) const
    {
        m_forward.ForEach(m_links, [&](const ObjectLink& link) { visit(link.first, link.second); });
    }
    /// Calls `visit(source, target)` for every link in ObjectID order of the targets, then in
    /// link order; the links must not change meanwhile.
    template <class Visit> void ForEachLinkByTarget(Visit&& visit) const
    {
        m_reverse.ForEach(m_links, [&](const ObjectLink& link) { visit(link.first, link.second); });
    }
    bool IsEmpty() const { return m_forward.IsEmpty(); }
    size_t GetCount() const { return m_forward.GetCount(); }
    void Clear();

    /// Empties the container, then reads the pairs; a bad schema throws Archive::BadSchema,
    /// a short record Archive::EndOfFile (the pairs read so far are kept).
    void Read(Archive& ar);
    void Write(Archive& ar) const;

private:
    // The place of the link of `source` and `target` (exact texts), or -1.
    int64_t FindLink(const ObjectID& source, const ObjectID& target) const;
    void Remove(uint32_t at);
    void Assign(std::vector<ObjectLink>&& pairs);

    ObjectLinkStore m_links;       // first: the source, second: the target
    ObjectLinksByFirst m_forward;  // by source
    ObjectLinksBySecond m_reverse; // by target
    uint64_t m_nextNumber = 0;
};

/// Each "many" object has at most one "one" object (its owner).
class ObjectLinksOneMany
{
public:
    void Link(const ObjectID& many, const ObjectID& one);
    void Unlink(const ObjectID& many);
    void UnlinkOne(const ObjectID& one);
    /// The owner, or the empty id when not linked.
    ObjectID GetOne(const ObjectID& many) const;
    bool IsLinked(const ObjectID& many) const;
    /// The members of an owner in link order.
    ObjectIDList GetLinkedObjects(const ObjectID& one) const;
    /// Every distinct owner with at least one member, in ObjectID order.
    ObjectIDList GetOnes() const;
    /// Calls `visit(one)` for each of GetOnes; the links must not change meanwhile.
    template <class Visit> void ForEachOne(Visit&& visit) const { m_members.ForEachKey(m_links, visit); }
    /// Calls `visit(many, one)` for every linked object in ObjectID order; the links must not
    /// change meanwhile.
    template <class Visit> void ForEachLink(Visit&& visit) const
    {
        m_owners.ForEach(m_links, [&](const ObjectLink& link) { visit(link.first, link.second); });
    }
    bool IsEmpty() const { return m_owners.IsEmpty(); }
    size_t GetCount() const { return m_owners.GetCount(); }
    void Clear();

    void Read(Archive& ar);
    void Write(Archive& ar) const;

private:
    // The place of the link of `many` (exact text), or -1.
    int64_t FindOwner(const ObjectID& many) const;
    void Remove(uint32_t at);
    void Assign(std::vector<ObjectLink>&& pairs);

    ObjectLinkStore m_links;       // first: the member, second: its owner
    ObjectLinksByFirst m_owners;   // by member, at most one link of equivalent ids
    ObjectLinksBySecond m_members; // by owner
    uint64_t m_nextNumber = 0;
};

/// Each first object has at most one second and each second at most one first; callers
/// remove earlier links of either side before they link.
class ObjectLinksOneOne
{
public:
    void Link(const ObjectID& first, const ObjectID& second);
    ObjectID GetSecond(const ObjectID& first) const;
    ObjectID GetFirst(const ObjectID& second) const;
    void RemoveFirst(const ObjectID& first);
    void RemoveSecond(const ObjectID& second);
    bool IsEmpty() const { return m_byFirst.empty(); }
    size_t GetCount() const { return m_byFirst.size(); }
    void Clear();

    void Read(Archive& ar);
    void Write(Archive& ar) const;

private:
    std::map<ObjectID, ObjectID, ObjectIDLess> m_byFirst;
    std::map<ObjectID, ObjectID, ObjectIDLess> m_bySecond;
};
