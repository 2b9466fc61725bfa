// CTheDocument: the facade's own match dispatchers by object kind.
#include "plenwick/document/TheDocument.h"

#include <stdexcept>

ObjectRef CTheDocument::GetMatchedObject(const ObjectID& row) const
{
    // Subject first, then family, folder and misc text.
    if (m_backEnd->IsMatchedToSubject(row))
        return {ObjectKindSubject, m_backEnd->GetMatchedSubject(row)};
    if (m_backEnd->IsMatchedToFamily(row))
        return {ObjectKindFamily, m_backEnd->GetMatchedFamily(row)};
    if (m_backEnd->IsMatchedToFolder(row))
        return {ObjectKindFolder, m_backEnd->GetMatchedFolder(row)};
    if (m_backEnd->IsMatchedToMisc(row))
        return {ObjectKindMisc, ObjectID()};
    return {ObjectKindNone, ObjectID()};
}

ObjectIDList CTheDocument::GetMatchesForObject(const ObjectRef& object) const
{
    switch (object.kind)
    {
    case ObjectKindFolder:
        return m_backEnd->GetFolderMatches(object.id);
    case ObjectKindSubject:
        return m_backEnd->GetSubjectMatches(object.id);
    case ObjectKindFamily:
        return m_backEnd->GetFamilyMatches(object.id);
    default:
        throw std::invalid_argument("Invalid object type in GetMatchesForObject()");
    }
}

ObjectIDList CTheDocument::GetObjectImages(const ObjectRef& object) const
{
    switch (object.kind)
    {
    case ObjectKindFolder:
        return m_backEnd->GetFolderImages(object.id);
    case ObjectKindSubject:
        return m_backEnd->GetSubjectImages(object.id);
    case ObjectKindFamily:
        return m_backEnd->GetFamilyImages(object.id);
    default:
        throw std::invalid_argument("Invalid object type in GetObjectImages()");
    }
}
