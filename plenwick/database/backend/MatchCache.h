// MatchCache: the match rows of a database job by image id, with the index of every matched
// subject, family and folder, and what the database back end keeps around it (per-object image
// lists, the rows waiting to be written, the batch flag).
#pragma once

#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/ObjectID.h"
#include "plenwick/match/table/MatchTable.h"

#include <map>
#include <set>

using ObjectIDSet = std::set<ObjectID, ObjectIDLess>;

/// Invariant: an image id is in an object index exactly when its row has that object's kind
/// (1 folder, 2 subject, 4 family) and id; rows of kind 0 and 3 are in none.
struct MatchCache
{
    std::map<ObjectID, MatchRow, ObjectIDLess> rows;
    std::map<ObjectID, ObjectIDSet, ObjectIDLess> subjects;
    std::map<ObjectID, ObjectIDSet, ObjectIDLess> families;
    std::map<ObjectID, ObjectIDSet, ObjectIDLess> folders;
    bool reload = true; // the next access loads the cache

    /// The index of a kind; null for 0, 3 and unknown kinds.
    std::map<ObjectID, ObjectIDSet, ObjectIDLess>* IndexOf(int kind);
    const std::map<ObjectID, ObjectIDSet, ObjectIDLess>* IndexOf(int kind) const;
    /// The row of an image; the shared empty row when it has none.
    const MatchRow& Find(const ObjectID& image) const;
    /// Enters a row's image into the index of its kind, or takes it out.
    void Index(const ObjectID& image, const MatchRow& row);
    void Unindex(const ObjectID& image, const MatchRow& row);
    void Clear();
};

struct MatchState
{
    MatchCache cache;
    // The images of one object in number order, built on request, dropped when a match of the
    // object changes.
    std::map<ObjectID, ObjectIDList, ObjectIDLess> subjectLists;
    std::map<ObjectID, ObjectIDList, ObjectIDLess> familyLists;
    std::map<ObjectID, ObjectIDList, ObjectIDLess> folderLists;
    ObjectIDSet pending; // rows changed while batching, to be written
    bool batch = false;  // set while a shift runs: changed rows are queued, not written

    std::map<ObjectID, ObjectIDList, ObjectIDLess>* ListsOf(int kind);
    /// Empties everything; the cache loads again on its next access.
    void Reset();
};
