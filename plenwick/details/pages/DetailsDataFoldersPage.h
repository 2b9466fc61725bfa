// CDetailsDataFoldersPage: the folders page of the details data view: all folders, the root
// folders, or every folder below the folder chosen in the tree, with the name, parent and tags
// columns and deletion by what is shown. Showing a family changes nothing on this page.
#pragma once

#include "plenwick/details/pages/DetailsNamedPage.h"

class CDetailsDataFoldersPage : public CDetailsNamedPage
{
public:
    /// The drag format of folders.
    static const QString& DragFormat(); // "vj_hqe_FolderIDs"

    void ShowFamily(const ObjectID& family) override;
    void DeleteSelected() override;

protected:
    DetailsFields KindFields() const override;
    ObjectIDList ListObjects() override;
    DetailsValues ObjectDetails(const ObjectID& id) override;
    void SetObjectDetail(const ObjectID& id, const QString& key, const VARIANT& value) override;
    void SetObjectDetails(const ObjectID& id, const DetailsValues& values) override;
    QString ObjectKey(const ObjectID& id) override;
    MatchSummary ObjectMatchSummary(const ObjectID& id) override;
    ObjectID ObjectPrimaryImage(const ObjectID& id) override;
    ObjectID CreateObject(int row, const QString& name) override;
    void FireSelectEvent(const ObjectID& id) override;
    QString DragFormatName() const override { return DragFormat(); }
    void WriteDragContainers(Archive& ar) override;
    void OnPageEvent(const Event* event) override;
    bool OnPageCommand(UINT id, CCmdUI* update) override;

    QString FolderHeading() const override { return QStringLiteral("Parent"); }
    QString ObjectName(const ObjectID& id) override;
    void SetObjectName(const ObjectID& id, const QString& name) override;
    TextSet ObjectTags(const ObjectID& id) override;
    void SetObjectTags(const ObjectID& id, const TextSet& tags) override;
    bool IsMatchedToKind(const ObjectID& row) override;
    ObjectID MatchedOfKind(const ObjectID& row) override;
    ObjectIDList ObjectImages(const ObjectID& id) override;
    void DeleteObject(const ObjectID& id) override;
    ObjectID CopyObject(const ObjectID& id) override;
    void MatchImageToKind(const ObjectID& row, const ObjectID& id) override;
    void SetObjectKey(const ObjectID& id, const QString& key) override;
    ObjectIDList SortedObjects() override;
    Variant ObjectDetail(const ObjectID& id, const QString& key) override;
    void FireBatchBegin() override;
    void FireBatchEnd() override;
    bool IsBatchBegin(const Event* event) const override;
    bool IsBatchEnd(const Event* event) const override;
    void SetObjectFieldText(const ObjectID& id, const QString& text) override;
    void RefreshFolderCell(int row) override;
};
