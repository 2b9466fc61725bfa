// FolderCaches: what the database back end has read of the open job's folders: the id list,
// the records, parents, children and tags, and the statements built from the folder fields.
#pragma once

#include "plenwick/database/backend/DetailStore.h"
#include "plenwick/database/backend/IdList.h"
#include "plenwick/database/backend/LinkCache.h"
#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/ObjectID.h"

#include <map>
#include <vector>

struct FolderCaches
{
    IdList ids;
    std::map<ObjectID, FolderRecord, ObjectIDLess> records; // also ids without a row
    HeldStatement loadStatement;                            // a folder's row joined with its details
    DetailStore store{{"FolderDetails", "FolderExtras", "FolderTags", "FolderID"}};
    std::map<ObjectID, ObjectID, ObjectIDLess> parents; // folder -> parent (empty: a root folder)
    LinkCache children;                                 // parent (empty: the root) -> child folders
    std::map<ObjectID, TextSet, ObjectIDLess> tags;

    /// Empties everything and marks the list stale; drops the held statements.
    void Reset();
};
