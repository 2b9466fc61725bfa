// CDetailsNamedPage: what the families page and the folders page share beyond the grid pages'
// machinery: the name column (always column 1, editable), the tags column, the order and payment
// columns that stay empty, the match events of their kind, the batch events, and their commands
// (delete, duplicate, unique keys and change case, the grid pages' over the kind's operations).
#pragma once

#include "plenwick/details/pages/DetailsGridPage.h"

class CDetailsNamedPage : public CDetailsGridPage
{
public:
    void DeleteWithImages() { DeleteSelectedWithImages(); }

protected:
    /// The heading of the container column ("Folder" or "Parent").
    virtual QString FolderHeading() const = 0;
    virtual QString ObjectName(const ObjectID& id) = 0;
    virtual void SetObjectName(const ObjectID& id, const QString& name) = 0;
    virtual TextSet ObjectTags(const ObjectID& id) = 0;
    virtual void SetObjectTags(const ObjectID& id, const TextSet& tags) = 0;
    virtual bool IsMatchedToKind(const ObjectID& row) = 0;
    virtual ObjectID MatchedOfKind(const ObjectID& row) = 0;
    virtual bool IsBatchBegin(const Event* event) const = 0;
    virtual bool IsBatchEnd(const Event* event) const = 0;
    virtual void SetObjectFieldText(const ObjectID& id, const QString& text) = 0;
    /// The folder cell of a row.
    virtual void RefreshFolderCell(int row) = 0;

    bool PlaceFixedColumn(int entry, int& p) override;
    int NameColumn() const override { return 1; }
    void FillRow(int row) override;
    void FillCreatedRow(int row) override;
    bool EndEditOwnColumn(int row, int col) override;
    /// The shared events; true when the event was one of them.
    bool OnNamedEvent(const Event* event);
    /// The shared commands; false for another command.
    bool OnNamedCommand(UINT id, CCmdUI* update, const QString& deleteQuestion);

    void RefreshNameCell(int row);
    void RefreshTagsCell(int row);
};
