// The owner interfaces through which the Poses mode's three views call their frame, and the
// command ids of the mode.
#pragma once

#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/ObjectID.h"

#include <set>

/// Folder ids in ObjectID order; the empty id stands for the root "All".
using FolderIdSet = std::set<ObjectID, ObjectIDLess>;

class CPosesFoldersViewOwner
{
public:
    virtual ~CPosesFoldersViewOwner() = default;
    virtual void OnAllFoldersChosen() = 0;
    virtual void OnFoldersChosen(const FolderIdSet& folders) = 0;
};

class CPosesItemsViewOwner
{
public:
    virtual ~CPosesItemsViewOwner() = default;
    virtual void OnNoObjectChosen() = 0;
    virtual void OnObjectChosen(const ObjectRef& object) = 0;
};

class CPosesImagesViewOwner
{
public:
    virtual ~CPosesImagesViewOwner() = default;
    virtual void OnObjectShown(const ObjectRef& object) = 0;
};

namespace PosesCommandId
{
constexpr unsigned ArrangeOff = 33012;
constexpr unsigned ArrangeOn = 33013;
constexpr unsigned CellSize = 33014;
constexpr unsigned LockCellSize = 33015;
constexpr unsigned EditImage = 33003;
constexpr unsigned Undo = 57643;
constexpr unsigned Retouching = 35249;
constexpr unsigned RemoveImagePoses = 35289;
constexpr unsigned PreviousSubject = 35287;
constexpr unsigned NextSubject = 35288;
constexpr unsigned ImageNumbers = 35256;
constexpr unsigned ImageTags = 35257;
constexpr unsigned PoseSets = 35248;
constexpr unsigned GetNext = 35250;
constexpr unsigned AutoAssign = 35303;
constexpr unsigned RemoveObjectPoses = 35418;
constexpr unsigned RemoveFolderPoses = 35419;
} // namespace PosesCommandId
