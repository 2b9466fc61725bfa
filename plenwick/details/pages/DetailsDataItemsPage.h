// CDetailsDataItemsPage: the subjects page of the details data view: all subjects, those
// without a home folder, those of one folder (members and related subjects) or the members of
// one family, with the fixed columns of subjects, label and family sort-order editing,
// deletion by what is shown, duplicates, home folders and the responsible family member.
#pragma once

#include "plenwick/details/pages/DetailsKindPage.h"
#include "plenwick/document/ObjectsSort.h"

#include <QMap>
#include <QSet>

class CDetailsDataItemsPage : public CDetailsKindPage<CDetailsGridPage, kSubjectFunctions>
{
public:
    /// The drag format of subjects.
    static const QString& DragFormat(); // "vj_hqe_ItemIDs"

    CDetailsDataItemsPage();

    /// 1 the subject's home is the shown folder, 2 it is in the shown folder, 3 it is only
    /// related to it; 0 when the page shows no folder.
    int Membership(const ObjectID& subject);

    // Commands, also for the tests.
    void DeleteSelected() override;
    void DeleteWithImages();
    void SetHomeFolder();
    void SetResponsible();
    /// "Populate field ...": the dialog, then the chosen field filled for the subjects it names.
    void PopulateField();
    /// The page's sort for the populate command: the grid's sort keys as the document's.
    CItemsSort PageSort() const;
    /// "Create for unmatched images ...": the setup dialog, then one subject per unmatched image.
    void CreateForUnmatchedImages();
    /// Double entry: every detail cell not yet accepted starts blank, the rows come in image
    /// order, and a typed value that differs from the stored one asks which to keep.
    void ToggleDoubleEntry();
    bool IsDoubleEntry() const { return m_doubleEntry; }

    int SortColumnWidth() const { return m_sortColumnWidth; }

protected:
    DetailsFields KindFields() const override;
    ObjectIDList ListObjects() override;
    bool PlaceFixedColumn(int entry, int& p) override;
    void FillRow(int row) override;
    ObjectID CreateObject(int row, const QString& name) override;
    ObjectID CopyObject(const ObjectID& id) override;
    ObjectIDList SortedObjects() override;
    void FireBatchBegin() override;
    void FireBatchEnd() override;
    void FillCreatedRow(int row) override;
    bool EndEditOwnColumn(int row, int col) override;
    void FireSelectEvent(const ObjectID& id) override;
    QString DragFormatName() const override { return DragFormat(); }
    void WriteDragContainers(Archive& ar) override;
    void OnPageEvent(const Event* event) override;
    bool OnPageCommand(UINT id, CCmdUI* update) override;
    void BeforeReload() override;
    bool CommitDetailCell(int row, int col, const QString& key, const Variant& typed) override;
    /// While double entry is on: the detail cells of the row not accepted yet become blank.
    void BlankUnacceptedCells(int row);

private:
    void RefreshFolderCell(int row);
    void RefreshLabelCell(int row);
    void RefreshSortOrderCell(int row);
    void ResyncFamily();

    int m_sortColumnWidth = 0;
    bool m_doubleEntry = false;
    QMap<QString, QSet<QString>> m_reentered;
};
