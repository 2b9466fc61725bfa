// FamilyCaches: what the database back end has read of the open job's families and family
// sets: sets, records, the id list, labels, tags, the ID index, members, home folders and
// folder links, and the statements built from the family fields.
#pragma once

#include "plenwick/database/backend/DetailStore.h"
#include "plenwick/database/backend/IdList.h"
#include "plenwick/database/backend/LinkCache.h"
#include "plenwick/document/CaseInsensitiveLess.h"
#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/ObjectID.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

using FamilyIdSet = std::set<ObjectID, ObjectIDLess>;

struct FamilyCaches
{
    // ---- Family sets
    std::map<ObjectID, FamilySetRecord, ObjectIDLess> sets; // all sets of the job
    bool setsStale = true;
    std::map<ObjectID, ObjectID, ObjectIDLess> setOfFamily; // family -> set (empty: none)
    LinkCache setFamilies;                                  // set (empty: none) -> its families

    // ---- Records, the id list, labels, tags and the ID index
    std::map<ObjectID, FamilyRecord, ObjectIDLess> records; // also ids without a row
    HeldStatement loadStatement;                            // a family's joined row
    DetailStore store{{"FamilyDetails", "FamilyExtras", "FamilyTags", "FamilyID"}};
    IdList ids;
    std::map<QString, FamilyIdSet, CaseInsensitiveLess> labelFamilies; // label -> families, per label read
    std::map<ObjectID, TextSet, ObjectIDLess> tags;
    std::set<std::pair<QString, ObjectID>, IdIndexLess> idIndex; // ID value -> family
    bool idIndexStale = true;

    // ---- Members, home folders and folder links; each entry complete for its key once read
    LinkCache members;         // family -> subjects
    LinkCache subjectFamilies; // subject -> families
    std::map<ObjectID, std::map<ObjectID, FamilyMember, ObjectIDLess>, ObjectIDLess> memberInfo;
    std::map<ObjectID, ObjectID, ObjectIDLess> homeFolder; // family -> home folder (empty: none)
    LinkCache folderFamilies;                              // folder (empty: none) -> families at home there
    LinkCache linkedFolders;                               // family -> further folders

    /// Empties everything and marks the lists stale; drops the held statements.
    void Reset();
};
