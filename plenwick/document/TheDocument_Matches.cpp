// CTheDocument: the facade's own match dispatchers by object kind.
#include "plenwick/document/TheDocument.h"

#include <stdexcept>

// Moves between object kinds and the kind-specific methods of the same class. GetMatchedObject
// takes a row and returns the first kind that claims it, so a row matched both to a subject and to
// a folder comes back as the subject. GetMatchesForObject and GetObjectImages go the other way,
// from a kind and an id to a list.
ObjectRef CTheDocument::GetMatchedObject(const ObjectID& row) const
{
    // Subject first, then family, folder and misc text.
    if (IsMatchedToSubject(row))
        return {ObjectKindSubject, GetMatchedSubject(row)};
    if (IsMatchedToFamily(row))
        return {ObjectKindFamily, GetMatchedFamily(row)};
    if (IsMatchedToFolder(row))
        return {ObjectKindFolder, GetMatchedFolder(row)};
    // No id goes with misc text, so callers must tell it from no match by the kind.
    if (IsMatchedToMisc(row))
        return {ObjectKindMisc, ObjectID()};
    return {ObjectKindNone, ObjectID()};
}

ObjectIDList CTheDocument::GetMatchesForObject(const ObjectRef& object) const
{
    switch (object.kind)
    {
    case ObjectKindFolder:
        return GetFolderMatches(object.id);
    case ObjectKindSubject:
        return GetSubjectMatches(object.id);
    case ObjectKindFamily:
        return GetFamilyMatches(object.id);
    // Misc and none, which GetMatchedObject can return, end up here and throw.
    default:
        throw std::invalid_argument("Invalid object type in GetMatchesForObject()");
    }
}

ObjectIDList CTheDocument::GetObjectImages(const ObjectRef& object) const
{
    switch (object.kind)
    {
    case ObjectKindFolder:
        return GetFolderImages(object.id);
    case ObjectKindSubject:
        return GetSubjectImages(object.id);
    case ObjectKindFamily:
        return GetFamilyImages(object.id);
    default:
        throw std::invalid_argument("Invalid object type in GetObjectImages()");
    }
}
