// CDetailsDataFamiliesPage: the families page of the details data view: all families, those
// without a folder, those of one folder (home or linked) or the one family chosen in the tree,
// with the name, folder and tags columns, deletion by what is shown and the home-folder command.
#pragma once

#include "plenwick/details/pages/DetailsNamedPage.h"

class CDetailsDataFamiliesPage : public CDetailsNamedPage
{
public:
    /// The drag format of families.
    static const QString& DragFormat(); // "vj_hqe_FamilyIDs"

    void DeleteSelected() override;
    void SetHomeFolder();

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
    /// Not while one family is shown.
    bool HasPlaceholderRow() const override { return m_shown != Family; }

    QString FolderHeading() const override { return QStringLiteral("Folder"); }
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
