// CDetailsDataFamiliesPage: the families page of the details data view: all families, those
// without a folder, those of one folder (home or linked) or the one family chosen in the tree,
// with the name, folder and tags columns, deletion by what is shown and the home-folder command.
#pragma once

#include "plenwick/details/pages/DetailsKindPage.h"

class CDetailsDataFamiliesPage : public CDetailsNamedKindPage<kFamilyFunctions, kNamedFamilyFunctions>
{
public:
    /// The drag format of families.
    static const QString& DragFormat(); // "vj_hqe_FamilyIDs"

    void DeleteSelected() override;
    void SetHomeFolder();

protected:
    DetailsFields KindFields() const override;
    ObjectIDList ListObjects() override;
    ObjectID CreateObject(int row, const QString& name) override;
    void FireSelectEvent(const ObjectID& id) override;
    QString DragFormatName() const override { return DragFormat(); }
    void WriteDragContainers(Archive& ar) override;
    void OnPageEvent(const Event* event) override;
    bool OnPageCommand(UINT id, CCmdUI* update) override;
    /// Not while one family is shown.
    bool HasPlaceholderRow() const override { return m_shown != Family; }

    QString FolderHeading() const override { return QStringLiteral("Folder"); }
    ObjectID CopyObject(const ObjectID& id) override;
    ObjectIDList SortedObjects() override;
    void FireBatchBegin() override;
    void FireBatchEnd() override;
    bool IsBatchBegin(const Event* event) const override;
    bool IsBatchEnd(const Event* event) const override;
    void RefreshFolderCell(int row) override;
};
