// FamilyMemberAttributes: the member attributes of families and their archive record.
#include "plenwick/document/FamilyMemberAttributes.h"

#include "plenwick/document/DocumentArchive.h"

// Keeps the member attributes of subjects per family in a map of maps, and stores them in an
// archive. Lookups never add entries, while Set creates the family's inner map when its first
// member arrives. Read fills the maps through Set and must follow the field order of Write
// exactly.
FamilyMember FamilyMemberAttributes::Get(const ObjectID& family, const ObjectID& subject) const
{
    const auto members = m_families.find(family);
    if (members == m_families.end())
        return {};
    const auto member = members->second.find(subject);
    return member == members->second.end() ? FamilyMember() : member->second;
}

void FamilyMemberAttributes::Set(const ObjectID& family, const ObjectID& subject, const FamilyMember& member)
{
    // A second call for the same pair replaces the earlier attributes.
    m_families[family][subject] = member;
}

void FamilyMemberAttributes::RemoveFamily(const ObjectID& family)
{
    m_families.erase(family);
}

void FamilyMemberAttributes::RemoveSubject(const ObjectID& subject)
{
    for (auto it = m_families.begin(); it != m_families.end();)
    {
        // A subject may belong to several families, so the whole map is walked. A family left
        // without members is dropped; erase returns the next iterator, since the erased one is no
        // longer valid.
        it->second.erase(subject);
        it = it->second.empty() ? m_families.erase(it) : std::next(it);
    }
}

void FamilyMemberAttributes::Read(Archive& ar)
{
    doc_archive::ReadKnownSchema(ar, "FamiliesList", 720);
    // Cleared only after the schema is accepted, so a rejected one leaves the old attributes in
    // place. A failure further on keeps the members read up to then.
    Clear();
    const int32_t familyCount = doc_archive::ReadInt32(ar);
    for (int32_t f = 0; f < familyCount; ++f)
    {
        ObjectID family;
        ObjectID::Read(ar, family);
        const int32_t memberCount = doc_archive::ReadInt32(ar);
        for (int32_t m = 0; m < memberCount; ++m)
        {
            ObjectID subject;
            ObjectID::Read(ar, subject);
            doc_archive::ReadKnownSchema(ar, "FamiliesList", 735);
            FamilyMember member;
            member.sortOrder = doc_archive::ReadString(ar);
            uint16_t responsible = 0;
            // The flag takes two bytes in the archive: any non-zero value reads as true, and Write
            // stores just 1 or 0.
            doc_archive::ReadBytes(ar, &responsible, 2);
            member.responsible = responsible != 0;
            // A family with a member count of 0 gets no entry, as only this call creates one; a
            // repeated subject keeps its last values.
            Set(family, subject, member);
        }
    }
}

void FamilyMemberAttributes::Write(Archive& ar) const
{
    doc_archive::WriteSchema(ar, 0x0100);
    doc_archive::WriteInt32(ar, static_cast<int32_t>(m_families.size()));
    for (const auto& [family, members] : m_families)
    {
        ObjectID::Write(ar, family);
        doc_archive::WriteInt32(ar, static_cast<int32_t>(members.size()));
        for (const auto& [subject, member] : members)
        {
            ObjectID::Write(ar, subject);
            // Each member carries its own schema, which Read checks after the subject id.
            doc_archive::WriteSchema(ar, 0x0100);
            doc_archive::WriteString(ar, member.sortOrder);
            const uint16_t responsible = member.responsible ? 1 : 0;
            doc_archive::WriteBytes(ar, &responsible, 2);
        }
    }
}
