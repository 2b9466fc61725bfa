// CDetailsFoldersViewOwner: what the folders tree of the Details mode tells the window that
// made it (the mode's frame): the node the user chose. The tree calls exactly one operation
// each time its selected node changes.
#pragma once

class ObjectID;

class CDetailsFoldersViewOwner
{
public:
    virtual ~CDetailsFoldersViewOwner() = default;
    /// The "All" node.
    virtual void OnAllSelected() = 0;
    /// The "Folders" node.
    virtual void OnFoldersSelected() = 0;
    virtual void OnFolderSelected(const ObjectID& folder) = 0;
    /// A named family set, or the "Families" node with the empty id.
    virtual void OnFamilySetSelected(const ObjectID& set) = 0;
    virtual void OnFamilySelected(const ObjectID& family) = 0;
};
