// The link containers between job objects: many-to-many, one-to-many and one-to-one.
#pragma once

#include "plenwick/document/ObjectID.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

class Archive;

/// One side of a link container: (key, value) entries in ObjectID order of their keys, and
/// entries of equivalent keys in the order of their link numbers. The entries sit in sorted
/// blocks of bounded size: a table is built in bulk, and an insertion or erasure finds its place
/// by binary search and moves the entries of one block at most.
class ObjectLinkEntries
{
public:
    struct Entry
    {
        ObjectID key;
        ObjectID value;
        uint64_t number = 0; // the link's number, higher for later links
    };

    /// The entries of keys equivalent to one key, in order; valid while the entries and the key
    /// it was made with are unchanged.
    class Range
    {
    public:
        bool AtEnd() const;
        const Entry& operator*() const { return (*m_blocks)[m_block][m_index]; }
        const Entry* operator->() const { return &**this; }
        void Next();

    private:
        friend class ObjectLinkEntries;
        Range(const std::vector<std::vector<Entry>>& blocks, const ObjectID& key, size_t block, size_t index)
            : m_blocks(&blocks), m_key(&key), m_block(block), m_index(index)
        {
        }
        const std::vector<std::vector<Entry>>* m_blocks;
        const ObjectID* m_key;
        size_t m_block;
        size_t m_index;
    };

    size_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    void Clear();
    /// Replaces the entries by `sorted`, given in the order of keys and numbers.
    void Assign(std::vector<Entry>&& sorted);
    /// Replaces the entries by the links[order[0]], links[order[1]], ... with key and value
    /// swapped; `order` puts them in the order of their values and numbers.
    void AssignSwapped(const std::vector<Entry>& links, const std::vector<uint32_t>& order);
    /// Adds an entry whose number is higher than every number held: after equivalent keys.
    void Append(Entry entry);
    Range Equivalent(const ObjectID& key) const;
    /// Removes the entry of a key equivalent to `key` with `number`, if there is one.
    void Erase(const ObjectID& key, uint64_t number);
    template <class Visit> void ForEach(Visit&& visit) const
    {
        for (const std::vector<Entry>& block : m_blocks)
            for (const Entry& entry : block)
                visit(entry);
    }
    /// Calls `visit(key)` once for every distinct key text, in ObjectID order (equivalent keys
    /// of other text in the order they first come).
    template <class Visit> void ForEachKey(Visit&& visit) const
    {
        const ObjectIDLess less;
        std::vector<const ObjectID*> run; // the keys visited of the run of equivalent keys
        ForEach(
            [&](const Entry& entry)
            {
                if (!run.empty())
                {
                    const QString& last = run.back()->Text();
                    const QString& text = entry.key.Text();
                    if (last.constData() == text.constData() && last.size() == text.size())
                        return;
                    if (less(*run.back(), entry.key))
                        run.clear();
                    else if (std::any_of(run.begin(), run.end(),
                                         [&](const ObjectID* key) { return *key == entry.key; }))
                        return; // equivalent ids of other text may interleave
                }
                run.push_back(&entry.key);
                visit(entry.key);
            });
    }

private:
    std::vector<std::vector<Entry>> m_blocks; // none empty
    size_t m_count = 0;
};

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
    template <class Visit> void ForEachTarget(Visit&& visit) const { m_reverse.ForEachKey(visit); }
    /// The source of every link in ObjectID order, once per link.
    ObjectIDList GetAllSources() const;
    /// Calls `visit(source, target)` for every link in ObjectID order of the sources; the
    /// links must not change meanwhile.
    template <class Visit> void ForEachLink(Visit&& visit) const
    {
        m_forward.ForEach([&](const ObjectLinkEntries::Entry& link) { visit(link.key, link.value); });
    }
    /// Calls `visit(source, target)` for every link in ObjectID order of the targets, then in
    /// link order; the links must not change meanwhile.
    template <class Visit> void ForEachLinkByTarget(Visit&& visit) const
    {
        m_reverse.ForEach([&](const ObjectLinkEntries::Entry& link) { visit(link.value, link.key); });
    }
    bool IsEmpty() const { return m_forward.IsEmpty(); }
    size_t GetCount() const { return m_forward.GetCount(); }
    void Clear();

    /// Empties the container, then reads the pairs; a bad schema throws Archive::BadSchema,
    /// a short record Archive::EndOfFile (the pairs read so far are kept).
    void Read(Archive& ar);
    void Write(Archive& ar) const;

private:
    // The number of the link of `source` and `target` (exact texts), or -1.
    int64_t FindLink(const ObjectID& source, const ObjectID& target) const;
    void Assign(std::vector<ObjectLinkEntries::Entry>&& pairs);

    ObjectLinkEntries m_forward; // source -> target
    ObjectLinkEntries m_reverse; // target -> source, with the same numbers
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
    template <class Visit> void ForEachOne(Visit&& visit) const { m_members.ForEachKey(visit); }
    /// Calls `visit(many, one)` for every linked object in ObjectID order; the links must not
    /// change meanwhile.
    template <class Visit> void ForEachLink(Visit&& visit) const
    {
        m_owners.ForEach([&](const ObjectLinkEntries::Entry& link) { visit(link.key, link.value); });
    }
    bool IsEmpty() const { return m_owners.IsEmpty(); }
    size_t GetCount() const { return m_owners.GetCount(); }
    void Clear();

    void Read(Archive& ar);
    void Write(Archive& ar) const;

private:
    // The entry of `many` (exact text), or null.
    const ObjectLinkEntries::Entry* FindOwner(const ObjectID& many) const;
    void Assign(std::vector<ObjectLinkEntries::Entry>&& pairs);

    ObjectLinkEntries m_owners;  // many -> one, at most one entry of equivalent ids
    ObjectLinkEntries m_members; // one -> many, with the same numbers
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
