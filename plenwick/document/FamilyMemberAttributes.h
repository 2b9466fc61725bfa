// FamilyMemberAttributes: the sort order and responsible flag of subjects in families.
#pragma once

#include "plenwick/document/DocumentTypes.h"

#include <map>

class Archive;

/// family -> subject -> attributes, ObjectID order at both levels. A pair without an entry
/// reads as an empty sort order and responsible false.
class FamilyMemberAttributes
{
public:
    FamilyMember Get(const ObjectID& family, const ObjectID& subject) const;
    void Set(const ObjectID& family, const ObjectID& subject, const FamilyMember& member);
    void RemoveFamily(const ObjectID& family);
    /// Removes the subject under every family.
    void RemoveSubject(const ObjectID& subject);
    bool IsEmpty() const { return m_families.empty(); }
    void Clear() { m_families.clear(); }

    /// Reads the record: an unknown schema of the record throws Archive::BadSchema and changes
    /// nothing; otherwise the map is emptied first and a later failure keeps what was read.
    void Read(Archive& ar);
    void Write(Archive& ar) const;

private:
    using Members = std::map<ObjectID, FamilyMember, ObjectIDLess>;
    std::map<ObjectID, Members, ObjectIDLess> m_families;
};
