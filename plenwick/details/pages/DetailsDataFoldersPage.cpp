/*
 * Fills the folders grid from the document and keeps it in step with it. What is listed follows
 * m_shown: the whole folder list, the root folders, or the tree below m_folder. Edits go to the
 * document, which answers with events; OnPageEvent turns those into added, removed or refreshed
 * rows, so a change made elsewhere arrives by the same path. While the page deletes folders
 * itself, m_busy holds back the row events, and the rows are taken out together afterwards.
 */
#include "plenwick/details/pages/DetailsDataFoldersPage.h"

#include "plenwick/details/pages/DetailsCommandIds.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "shared/foundation/Archive.h"
#include "shared/foundation/UiServices.h"

namespace
{
const QString DeleteQuestion = QStringLiteral("Are you sure you want to delete these folders?");

/// The children of `folder`, then the descendants of each child in turn.
void AppendDescendants(CTheDocument& doc, const ObjectID& folder, ObjectIDList& list)
{
    // The recursion ends at folders without children, so it relies on the folder tree having no
    // loop. With A and B below `folder` and A1 below A, the list becomes A, B, A1.
    const ObjectIDList children = doc.GetChildFolders(folder);
    list += children;
    for (const ObjectID& child : children)
        AppendDescendants(doc, child, list);
}
} // namespace

const QString& CDetailsDataFoldersPage::DragFormat()
{
    // Static, so the returned reference stays valid after the call.
    static const QString format = QStringLiteral("vj_hqe_FolderIDs");
    return format;
}

void CDetailsDataFoldersPage::ShowFamily(const ObjectID&)
{
    // The page keeps what it shows.
}

DetailsFields CDetailsDataFoldersPage::KindFields() const
{
    return Document().GetFolderFields();
}

ObjectIDList CDetailsDataFoldersPage::ListObjects()
{
    CTheDocument& doc = Document();
    switch (m_shown)
    {
    case All:
        return doc.GetFolders();
    case Unallocated:
        return doc.GetRootFolders();
    case Folder:
    {
        // The chosen folder itself is not listed, since the walk starts with its children.
        ObjectIDList list;
        AppendDescendants(doc, m_folder, list);
        return list;
    }
    default:
        return {};
    }
}

ObjectID CDetailsDataFoldersPage::CreateObject(int, const QString& name)
{
    // The new folder goes below the shown one; in the other views the empty parent id makes it a
    // root folder. The row plays no part.
    return Document().AddFolder(m_shown == Folder ? m_folder : ObjectID(), name, DetailsValues());
}

void CDetailsDataFoldersPage::FireSelectEvent(const ObjectID& id)
{
    Document().FireEvent(FolderSelectEvent(0, id, {}, 0));
}

void CDetailsDataFoldersPage::WriteDragContainers(Archive& ar)
{
    // One id is written in every view, empty when no folder is shown, so the reader can always
    // take exactly one.
    ObjectID::Write(ar, m_shown == Folder ? m_folder : ObjectID());
}

ObjectID CDetailsDataFoldersPage::CopyObject(const ObjectID& id)
{
    // The copy becomes a sibling of the original with the same details and an empty name.
    // Sub-folders are not copied here.
    CTheDocument& doc = Document();
    return doc.AddFolder(doc.GetParentFolder(id), QString(), doc.GetFolderDetails(id));
}

ObjectIDList CDetailsDataFoldersPage::SortedObjects()
{
    const ObjectIDList all = Document().GetFolders();
    return Document().SortFolders(ObjectIDSet(all.begin(), all.end()));
}

void CDetailsDataFoldersPage::FireBatchBegin()
{
    Document().FireEvent(FolderMultipleBeginEvent());
}

void CDetailsDataFoldersPage::FireBatchEnd()
{
    Document().FireEvent(FolderMultipleEndEvent());
}

bool CDetailsDataFoldersPage::IsBatchBegin(const Event* event) const
{
    return dynamic_cast<const FolderMultipleBeginEvent*>(event) != nullptr;
}

bool CDetailsDataFoldersPage::IsBatchEnd(const Event* event) const
{
    return dynamic_cast<const FolderMultipleEndEvent*>(event) != nullptr;
}

void CDetailsDataFoldersPage::RefreshFolderCell(int row)
{
    const int col = ColumnOf(QStringLiteral("\tfolder"));
    const ObjectID id = RowId(row);
    if (col < 0 || id.IsEmpty())
        return;
    CTheDocument& doc = Document();
    // An empty parent equals an empty m_folder, so under All a root folder gets image 0 and a
    // sub-folder image 7.
    const ObjectID parent = doc.GetParentFolder(id);
    m_grid->SetItemText(row, col, parent.IsEmpty() ? QString() : doc.GetFolderName(parent));
    // The page's folder id is empty for All and the root folders.
    m_grid->SetItemImage(row, col, parent == m_folder ? 0 : 7);
}

void CDetailsDataFoldersPage::DeleteSelected()
{
    const ObjectIDList ids = SelectedIds();
    if (m_shown == All || m_shown == Unallocated)
    {
        if (ids.isEmpty() || GetUiServices().MessageBox(DeleteQuestion, ApplicationName(),
                                                        MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        CTheDocument& doc = Document();
        // Keeps the RemoveFolderEvent of each deletion from taking out rows while the loop runs;
        // RemoveSelectedRows does that once at the end. The flag must be reset on the exception
        // path too, or the page would go on ignoring added and removed folders.
        m_busy = true;
        try
        {
            for (const ObjectID& id : ids)
                if (doc.FolderExists(id)) // a sub-folder goes with its parent
                    doc.DeleteFolder(id);
        }
        catch (...)
        {
            m_busy = false;
            throw;
        }
        m_busy = false;
    }
    RemoveSelectedRows();
}

bool CDetailsDataFoldersPage::OnPageCommand(UINT id, CCmdUI* update)
{
    return OnNamedCommand(id, update, DeleteQuestion);
}

void CDetailsDataFoldersPage::OnPageEvent(const Event* event)
{
    CTheDocument& doc = Document();
    // The handling shared by the named pages comes first, and an event it takes does not reach the
    // tests below.
    if (OnNamedEvent(event))
        return;
    if (const auto* added = dynamic_cast<const AddFolderEvent*>(event))
    {
        // The row test keeps a folder that is already listed from getting a second row.
        if (m_busy || RowOf(added->id) >= 0)
            return;
        const ObjectID parent = doc.GetParentFolder(added->id);
        const bool belongs = m_shown == All || (m_shown == Folder && parent == m_folder) ||
                             (m_shown == Unallocated && parent.IsEmpty());
        if (belongs)
            AddRow(added->id);
    }
    else if (dynamic_cast<const ChangeFolderEvent*>(event) || dynamic_cast<const FolderChangedEvent*>(event))
    {
        // The job file tells of new detail values with FolderChangedEvent.
        const auto* changed = static_cast<const ObjectIdEvent*>(event);
        // Folders without a row here are passed over, and during a batch the cells are left alone.
        if (const int row = RowOf(changed->id); row >= 0 && !m_batch)
        {
            RefreshDetailCells(row);
            RefreshImageCell(row);
        }
    }
    else if (const auto* removed = dynamic_cast<const RemoveFolderEvent*>(event))
    {
        if (!m_busy)
            RemoveRowOf(removed->id);
        // Tested whatever m_busy says, because the page cannot go on showing a folder that no
        // longer exists.
        if (m_shown == Folder && removed->id == m_folder)
            ShowNone();
    }
    else if (const auto* renamed = dynamic_cast<const RenameFolderEvent*>(event))
    {
        if (const int row = RowOf(renamed->id); row >= 0)
            RefreshNameCell(row);
        // The parent cells that show the name.
        for (const ObjectID& child : doc.GetChildFolders(renamed->id))
            if (const int row = RowOf(child); row >= 0)
                RefreshFolderCell(row);
    }
    else if (const auto* tags = dynamic_cast<const FolderTagsEvent*>(event))
    {
        if (const int row = RowOf(tags->id); row >= 0)
            RefreshTagsCell(row);
    }
    else if (const auto* moved = dynamic_cast<const MoveFolderEvent*>(event))
    {
        if (m_shown == Folder)
        {
            if (moved->oldParent == m_folder && RowOf(moved->id) >= 0)
                RemoveRowOf(moved->id);
            if (moved->newParent == m_folder && RowOf(moved->id) < 0)
                AddRow(moved->id);
        }
        // The row is looked up afresh, since the step above may just have removed or added it.
        if (const int row = RowOf(moved->id); row >= 0 && !m_dragging)
            RefreshFolderCell(row);
    }
    else if (dynamic_cast<const DetailFoldersFieldsChangedEvent*>(event))
    {
        // The columns must match the new fields before the rows are filled again.
        BuildColumns();
        Reload();
    }
}
