/*
 * Supplies the family side of a details grid page: which families it lists, how they are created,
 * copied and removed, and how document events change its rows. Almost everything depends on
 * `m_shown`, with `m_folder` and `m_family` naming the container in the modes that have one.
 * Commands change the document, and the grid mostly follows through OnPageEvent. The flags
 * `m_busy`, `m_batch` and `m_dragging` hold back parts of that while a larger operation runs.
 */
#include "plenwick/details/pages/DetailsDataFamiliesPage.h"

#include "plenwick/details/pages/DetailsCommandIds.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/ObjectsSort.h"
#include "plenwick/document/TheDocument.h"
#include "shared/foundation/Archive.h"
#include "shared/foundation/UiServices.h"

namespace
{
// Only Yes counts as consent; any other answer is a no.
bool Ask(const QString& text)
{
    return GetUiServices().MessageBox(text, ApplicationName(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}
} // namespace

const QString& CDetailsDataFamiliesPage::DragFormat()
{
    static const QString format = QStringLiteral("vj_hqe_FamilyIDs");
    return format;
}

DetailsFields CDetailsDataFamiliesPage::KindFields() const
{
    return Document().GetFamilyFields();
}

// A mode without a case here gives an empty list, so the page shows no rows.
ObjectIDList CDetailsDataFamiliesPage::ListObjects()
{
    CTheDocument& doc = Document();
    switch (m_shown)
    {
    case All:
        return doc.GetFamilies();
    case Unallocated:
        return doc.GetFamiliesWithoutFolder();
    case Folder:
        return doc.GetFolderFamilies(m_folder);
    case Family:
        return {m_family};
    default:
        return {};
    }
}

// Only the folder mode gives the new family a home folder. In the other modes the folder id is
// empty.
ObjectID CDetailsDataFamiliesPage::CreateObject(int, const QString& name)
{
    return Document().AddFamily(ObjectID(), m_shown == Folder ? m_folder : ObjectID(), name, DetailsValues());
}

void CDetailsDataFamiliesPage::FireSelectEvent(const ObjectID& id)
{
    Document().FireEvent(FamilySelectEvent(0, id, {}, 0));
}

// Both ids are written in every mode, empty where they do not apply, because ReadDetailsDragData
// finds them by position: folder first, then family.
void CDetailsDataFamiliesPage::WriteDragContainers(Archive& ar)
{
    ObjectID::Write(ar, m_shown == Folder ? m_folder : ObjectID());
    ObjectID::Write(ar, m_shown == Family ? m_family : ObjectID());
}

// The copy takes over the family set, the home folder and the details. The name is passed empty,
// and further folders of the original are not passed on.
ObjectID CDetailsDataFamiliesPage::CopyObject(const ObjectID& id)
{
    CTheDocument& doc = Document();
    return doc.AddFamily(doc.GetFamilyFamilySet(id), doc.GetFamilyFolder(id), QString(),
                         doc.GetFamilyDetails(id));
}

// Sorts all families of the document, not just those the page shows.
ObjectIDList CDetailsDataFamiliesPage::SortedObjects()
{
    const ObjectIDList all = Document().GetFamilies();
    return Document().SortFamilies(ObjectIDSet(all.begin(), all.end()), CFamiliesSort());
}

void CDetailsDataFamiliesPage::FireBatchBegin()
{
    Document().FireEvent(FamilyMultipleBeginEvent());
}

void CDetailsDataFamiliesPage::FireBatchEnd()
{
    Document().FireEvent(FamilyMultipleEndEvent());
}

bool CDetailsDataFamiliesPage::IsBatchBegin(const Event* event) const
{
    return dynamic_cast<const FamilyMultipleBeginEvent*>(event) != nullptr;
}

bool CDetailsDataFamiliesPage::IsBatchEnd(const Event* event) const
{
    return dynamic_cast<const FamilyMultipleEndEvent*>(event) != nullptr;
}

void CDetailsDataFamiliesPage::RefreshFolderCell(int row)
{
    const int col = ColumnOf(QStringLiteral("\tfolder"));
    const ObjectID id = RowId(row);
    // The folder column may be absent from the layout, and a row may have no family yet.
    if (col < 0 || id.IsEmpty())
        return;
    CTheDocument& doc = Document();
    const ObjectID home = doc.GetFamilyFolder(id);
    m_grid->SetItemText(row, col, home.IsEmpty() ? QString() : doc.GetFolderName(home));
    // Icons matter only in the folder mode: 0 when the shown folder is the family's home, 1 when
    // the family is merely in it as well, -1 for none. A family at home in A and also in B gets 0
    // on A's page and 1 on B's.
    int icon = -1;
    if (m_shown == Folder)
        icon = home == m_folder ? 0 : doc.IsFamilyInFolder(id, m_folder) ? 1 : -1;
    m_grid->SetItemImage(row, col, icon);
}

void CDetailsDataFamiliesPage::DeleteSelected()
{
    const ObjectIDList ids = SelectedIds();
    CTheDocument& doc = Document();
    switch (m_shown)
    {
    case All:
    case Unallocated:
        if (ids.isEmpty() || !Ask(QStringLiteral("Are you sure you want to delete these families?")))
            return;
        // While busy, OnPageEvent leaves the rows alone, and RemoveSelectedRows takes them out
        // together at the end. The flag must be cleared on an exception too, or the page would go
        // on ignoring added and removed families.
        m_busy = true;
        try
        {
            for (const ObjectID& id : ids)
                doc.DeleteFamily(id);
        }
        catch (...)
        {
            m_busy = false;
            throw;
        }
        m_busy = false;
        break;
    // Takes the families out of the shown folder without calling DeleteFamily.
    case Folder:
        if (ids.isEmpty() ||
            !Ask(QStringLiteral("Are you sure you want to remove these families from the folder?")))
            return;
        // Not busy: the rows leave through the folder events.
        for (const ObjectID& id : ids)
            doc.RemoveFamilyFolder(id, m_folder);
        break;
    default:
        // Off the grid only.
        break;
    }
    // A declined question or an empty selection has returned before this in the modes that ask, so
    // the rows then stay.
    RemoveSelectedRows();
}

void CDetailsDataFamiliesPage::SetHomeFolder()
{
    if (m_shown != Folder)
        return;
    CTheDocument& doc = Document();
    for (const ObjectID& id : SelectedIds())
    {
        // The old home has to be read before it is replaced. It is then added as a further folder
        // so that the family does not vanish from it: home A, shown folder B, ends with home B and
        // membership in A.
        const ObjectID old = doc.GetFamilyFolder(id);
        // Going on here would add the home folder a second time as a further folder.
        if (old == m_folder)
            continue;
        doc.SetFamilyFolder(id, m_folder);
        if (!old.IsEmpty())
            doc.AddFamilyFolder(id, old);
    }
}

bool CDetailsDataFamiliesPage::OnPageCommand(UINT id, CCmdUI* update)
{
    if (id == DetailsCommand::SetHomeFolder)
    {
        const bool enabled = m_shown == Folder && !m_grid->SelectedRows().empty();
        // With `update` the call only asks for the command's state and must not run it. The
        // command counts as handled in both cases, even when disabled.
        if (update)
            update->Enable(enabled);
        else if (enabled)
            SetHomeFolder();
        return true;
    }
    return OnNamedCommand(id, update, QStringLiteral("Are you sure you want to delete these families?"));
}

void CDetailsDataFamiliesPage::OnPageEvent(const Event* event)
{
    CTheDocument& doc = Document();
    // Events the shared handler takes are finished here; the chain below sees only the rest.
    if (OnNamedEvent(event))
        return;
    if (const auto* added = dynamic_cast<const AddFamilyEvent*>(event))
    {
        // A family that already has a row must not get a second one.
        if (m_busy || RowOf(added->id) >= 0)
            return;
        // The single-family mode matches none of these, so a new family never joins its grid.
        const bool belongs = m_shown == All ||
                             (m_shown == Folder && doc.GetFamilyFolder(added->id) == m_folder) ||
                             (m_shown == Unallocated && !doc.HasFamilyFolder(added->id));
        if (belongs)
            AddRow(added->id);
    }
    else if (const auto* changed = dynamic_cast<const ChangeFamilyEvent*>(event))
    {
        // Inside a batch the cells are not redrawn for each changed family.
        if (const int row = RowOf(changed->id); row >= 0 && !m_batch)
        {
            RefreshDetailCells(row);
            RefreshImageCell(row);
        }
    }
    else if (const auto* removed = dynamic_cast<const RemoveFamilyEvent*>(event))
    {
        if (!m_busy)
            RemoveRowOf(removed->id);
        // Checked even while busy: once its only family is gone, the page has nothing left to
        // show.
        if (m_shown == Family && removed->id == m_family)
            ShowNone();
    }
    else if (const auto* renamed = dynamic_cast<const RenameFamilyEvent*>(event))
    {
        if (const int row = RowOf(renamed->id); row >= 0)
            RefreshNameCell(row);
    }
    else if (const auto* tags = dynamic_cast<const FamilyTagsEvent*>(event))
    {
        if (const int row = RowOf(tags->id); row >= 0)
            RefreshTagsCell(row);
    }
    else if (const auto* folder = dynamic_cast<const FamilyFolderEvent*>(event))
    {
        const bool shownFolder = m_shown == Folder && folder->folder == m_folder;
        if (dynamic_cast<const FamilyAddFolderEvent*>(event))
        {
            if (shownFolder && RowOf(folder->family) < 0)
                AddRow(folder->family);
        }
        else if (dynamic_cast<const FamilyRemoveFolderEvent*>(event))
        {
            if (shownFolder)
                RemoveRowOf(folder->family);
        }
        // The row is looked up afresh because the branches above may have just added or removed
        // it.
        if (const int row = RowOf(folder->family); row >= 0 && !m_dragging)
            RefreshFolderCell(row);
    }
    else if (dynamic_cast<const DetailFamiliesFieldsChangedEvent*>(event))
    {
        // The columns come first, since Reload fills the rows into them.
        BuildColumns();
        Reload();
    }
    else if (const auto* removedFolder = dynamic_cast<const RemoveFolderEvent*>(event))
    {
        if (m_shown == Folder && removedFolder->id == m_folder)
            ShowNone();
    }
}
