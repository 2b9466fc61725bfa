// CDetailsDataFoldersPage: the folders page of the details data view: all folders, the root
// folders, or every folder below the folder chosen in the tree, with the name, parent and tags
// columns and deletion by what is shown. Showing a family changes nothing on this page.
#pragma once

#include "plenwick/details/pages/DetailsKindPage.h"

class CDetailsDataFoldersPage : public CDetailsNamedKindPage<kFolderFunctions, kNamedFolderFunctions>
{
public:
    /// The drag format of folders.
    static const QString& DragFormat(); // "vj_hqe_FolderIDs"

    void ShowFamily(const ObjectID& family) override;
    void DeleteSelected() override;

protected:
    DetailsFields KindFields() const override;
    ObjectIDList ListObjects() override;
    ObjectID CreateObject(int row, const QString& name) override;
    void FireSelectEvent(const ObjectID& id) override;
    QString DragFormatName() const override { return DragFormat(); }
    void WriteDragContainers(Archive& ar) override;
    void OnPageEvent(const Event* event) override;
    bool OnPageCommand(UINT id, CCmdUI* update) override;

    QString FolderHeading() const override { return QStringLiteral("Parent"); }
    ObjectID CopyObject(const ObjectID& id) override;
    ObjectIDList SortedObjects() override;
    void FireBatchBegin() override;
    void FireBatchEnd() override;
    bool IsBatchBegin(const Event* event) const override;
    bool IsBatchEnd(const Event* event) const override;
    void RefreshFolderCell(int row) override;
};
