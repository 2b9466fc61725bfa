/*
 * Answers two selection questions using only the public operations of a back end, so the result
 * does not depend on how that back end stores its data. Both gather ids in an ordered container
 * first, which settles duplicates and order, and then copy them to the result list. Neither
 * changes the back end.
 */
#include "plenwick/document/BackEndQueries.h"

#include "plenwick/document/TheDocumentImpl.h"

#include <map>
#include <set>

SubjectSelection CollectExportSubjectsOf(const CTheDocumentImpl& backEnd, const ObjectIDList& includedFolders,
                                         const ObjectIDList& excludedFolders,
                                         const ObjectIDList& includedSubjects,
                                         const ObjectIDList& excludedSubjects)
{
    // A set, so a subject that is in two included folders, or is also named by itself, appears
    // once.
    std::set<ObjectID, ObjectIDLess> chosen;
    for (const ObjectID& folder : includedFolders)
    {
        if (folder.IsEmpty())
        {
            for (const ObjectID& subject : backEnd.GetSubjects())
                chosen.insert(subject);
        }
        else if (backEnd.FolderExists(folder))
        {
            for (const ObjectID& subject : backEnd.GetFolderSubjects(folder))
                chosen.insert(subject);
        }
    }
    for (const ObjectID& subject : includedSubjects)
    {
        if (backEnd.SubjectExists(subject))
            chosen.insert(subject);
    }
    // Exclusions run after all additions, so they win: a subject named in includedSubjects still
    // drops out if its folder is excluded.
    for (const ObjectID& folder : excludedFolders)
    {
        for (const ObjectID& subject : backEnd.GetFolderSubjects(folder))
            chosen.erase(subject);
    }
    // Erasing an id that was not chosen does nothing, so these need no existence check.
    for (const ObjectID& subject : excludedSubjects)
        chosen.erase(subject);

    SubjectSelection selection;
    for (const ObjectID& subject : chosen)
    {
        selection.subjects.append(subject);
        if (!backEnd.SubjectHasImages(subject))
            selection.withoutImages.append(subject);
    }
    return selection;
}

ObjectIDList SubjectFamiliesInSetOf(const CTheDocumentImpl& backEnd, const ObjectID& subject,
                                    const ObjectID& set)
{
    std::map<QString, ObjectID> byName;
    for (const ObjectID& family : backEnd.GetSubjectFamilies(subject))
    {
        // The id text follows the name in the key, so two families with the same name both stay
        // and have a fixed order.
        if (backEnd.GetFamilyFamilySet(family).Text() == set.Text())
            byName.emplace(backEnd.GetFamilyName(family) + family.Text(), family);
    }
    ObjectIDList families;
    for (const auto& entry : byName)
        families.append(entry.second);
    return families;
}
