// The link containers between job objects: many-to-many, one-to-many and one-to-one.
#pragma once

#include "plenwick/document/ObjectID.h"

#include <map>

class Archive;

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
    /// The source of every link in ObjectID order, once per link.
    ObjectIDList GetAllSources() const;
    /// Calls `visit(source, target)` for every link in ObjectID order of the sources; the
    /// links must not change meanwhile.
    template <class Visit> void ForEachLink(Visit&& visit) const
    {
        for (const auto& [source, target] : m_forward)
            visit(source, target);
    }
    bool IsEmpty() const { return m_forward.empty(); }
    size_t GetCount() const { return m_forward.size(); }
    void Clear();

    /// Empties the container, then reads the pairs; a bad schema throws Archive::BadSchema,
    /// a short record Archive::EndOfFile (the pairs read so far are kept).
    void Read(Archive& ar);
    void Write(Archive& ar) const;

private:
    using Map = std::multimap<ObjectID, ObjectID, ObjectIDLess>;
    Map m_forward;
    Map m_reverse;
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
    /// Calls `visit(many, one)` for every linked object in ObjectID order; the links must not
    /// change meanwhile.
    template <class Visit> void ForEachLink(Visit&& visit) const
    {
        for (const auto& [many, one] : m_owners)
            visit(many, one);
    }
    bool IsEmpty() const { return m_owners.empty(); }
    size_t GetCount() const { return m_owners.size(); }
    void Clear();

    void Read(Archive& ar);
    void Write(Archive& ar) const;

private:
    std::map<ObjectID, ObjectID, ObjectIDLess> m_owners;
    std::multimap<ObjectID, ObjectID, ObjectIDLess> m_members;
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
