/*
 * Fills and stores the name, tags and fixed columns of a details page, and keeps its rows in step
 * with the document. Finished edits go to the document through the kind's virtual functions, and
 * the cell is then refreshed from there. Document events refresh single image cells, or every row
 * at the end of a batch. An unmatching is handled in two steps: the object is remembered while the
 * match still exists, and its image cell is refreshed when the change is reported. Commands share
 * one path for their enabled state and their execution.
 */
#include "plenwick/details/pages/DetailsNamedPage.h"

#include "plenwick/details/pages/DetailsChangeCaseDlg.h"
#include "plenwick/details/pages/DetailsCommandIds.h"
#include "plenwick/details/pages/DetailsTagList.h"
#include "plenwick/details/values/DetailValues.h"
#include "plenwick/document/BarcodeEvents.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "shared/controls/GridCellValues.h"
#include "shared/foundation/UiServices.h"

using namespace grid;

namespace
{
// One fixed column, found by its `entry` number; the other members are handed to PlaceFixed.
struct FixedColumn
{
    const char* key;
    const char* heading; // null: the page's container heading
    int flags;
    int type;
    int entry;
};
// The leading tab sets these keys apart from details fields, and CommitCell skips such columns
// when it stores a whole row.
constexpr FixedColumn FixedColumns[] = {
    {"\tfolder", nullptr, 3, 0, 1},
    {"\timage", "Image", 7, 0, 2},
    {"\tkey", "Key", 3, 0, 3},
    {"\torder", "Paper order", 3, 0, 14},
    {"\tcost-paid", "Cost/Paid", 9, 4, 15},
    {"\tcomment", "Comment", 1, 0, 16},
    {"\tonline", "Pre-orders", 3, 0, 17},
    {"\tordavo", "Ordavo", 3, 0, 18},
    {"\ttags", "Tags", 1, 0, 20},
};

const QString Name = QStringLiteral("\tname");
const QString Tags = QStringLiteral("\ttags");
} // namespace

// True means the entry is dealt with, even if no column was placed. `p` is passed on by reference
// to PlaceFixed.
bool CDetailsNamedPage::PlaceFixedColumn(int entry, int& p)
{
    for (const FixedColumn& column : FixedColumns)
        if (column.entry == entry)
        {
            PlaceFixed(QString::fromLatin1(column.key),
                       column.heading ? QString::fromLatin1(column.heading) : FolderHeading(), column.flags,
                       column.type, p);
            return true;
        }
    // Label (12) and family sort order (13) place nothing on these pages.
    return entry == 12 || entry == 13;
}

void CDetailsNamedPage::RefreshNameCell(int row)
{
    const ObjectID id = RowId(row);
    if (!id.IsEmpty())
        SetCellText(row, ColumnOf(Name), ObjectName(id));
}

void CDetailsNamedPage::RefreshTagsCell(int row)
{
    const ObjectID id = RowId(row);
    if (!id.IsEmpty())
        SetCellText(row, ColumnOf(Tags), JoinTagList(ObjectTags(id)));
}

void CDetailsNamedPage::FillRow(int row)
{
    RefreshNameCell(row);
    RefreshFolderCell(row);
    RefreshImageCell(row);
    RefreshTagsCell(row);
    RefreshDetailCells(row);
}

// Only the container is missing at this point: OnEndEdit writes the key and refreshes the image
// itself.
void CDetailsNamedPage::FillCreatedRow(int row)
{
    RefreshFolderCell(row);
}

// Returns true for a column that is finished here, which keeps OnEndEdit from committing it as a
// details field. It runs after the object has been created, so the row has an id.
bool CDetailsNamedPage::EndEditOwnColumn(int row, int col)
{
    const ObjectID id = RowId(row);
    if (col == ColumnOf(Name))
    {
        SetObjectName(id, m_grid->GetItemText(row, col));
        // Shows the name as the document now returns it, which replaces the typed text.
        RefreshNameCell(row);
    }
    else if (col == ColumnOf(Tags))
    {
        SetObjectTags(id, ParseTagList(m_grid->GetItemText(row, col)));
        RefreshTagsCell(row);
    }
    else if (col != ColumnOf(QStringLiteral("\tcost-paid")) && col != ColumnOf(QStringLiteral("\tcomment")))
        return false;
    // Cost/Paid and Comment take text that is not stored.
    m_grid->SetModified(false, row, col);
    return true;
}

bool CDetailsNamedPage::OnNamedEvent(const Event* event)
{
    if (IsBatchBegin(event))
    {
        m_batch = true;
        m_grid->SetRedraw(false);
    }
    else if (IsBatchEnd(event))
    {
        // Rows start at 1, below the heading. All cells are refreshed before the sort, so that it
        // sees the new values, and drawing resumes only after both.
        const int rows = m_grid->GetRowCount(false);
        for (int row = 1; row < rows; ++row)
        {
            RefreshNameCell(row);
            RefreshDetailCells(row);
        }
        m_grid->Resort();
        m_batch = false;
        m_grid->SetRedraw(true, true);
    }
    else if (const auto* unmatching = dynamic_cast<const UnmatchingWithEvent*>(event))
    {
        // The match still exists at this event. Its object is remembered because the following
        // MatchChangedEvent can no longer find it through the row.
        if (IsMatchedToKind(unmatching->key))
            m_pendingMatched = MatchedOfKind(unmatching->key);
    }
    else if (const auto* matchChanged = dynamic_cast<const MatchChangedEvent*>(event))
    {
        // A remembered object is used for one change only and then cleared. Without one, the row's
        // present match is refreshed, unless m_matchMoving is set.
        if (!m_pendingMatched.IsEmpty())
        {
            if (const int row = RowOf(m_pendingMatched); row >= 0)
                RefreshImageCell(row);
            m_pendingMatched = ObjectID();
        }
        else if (!m_matchMoving && IsMatchedToKind(matchChanged->key))
        {
            if (const int row = RowOf(MatchedOfKind(matchChanged->key)); row >= 0)
                RefreshImageCell(row);
        }
    }
    else if (const auto* matched = dynamic_cast<const MatchedWithEvent*>(event))
    {
        if (IsMatchedToKind(matched->key))
            if (const int row = RowOf(MatchedOfKind(matched->key)); row >= 0)
                RefreshImageCell(row);
    }
    else if (const auto* details = dynamic_cast<const BCDetailsEvent*>(event))
    {
        // Only the active page of the active view takes the text, yet the event still counts as
        // handled.
        if (!m_view->IsActive() || !IsActivePage())
            return true;
        for (const ObjectID& id : SelectedIds())
        {
            // An open editor is closed before the field text is set, so its edit does not come
            // after the new text.
            EndEditing();
            SetObjectFieldText(id, details->text);
        }
    }
    else
        return false;
    return true;
}

bool CDetailsNamedPage::OnNamedCommand(UINT id, CCmdUI* update, const QString& deleteQuestion)
{
    const std::size_t selected = m_grid->SelectedRows().size();
    const bool open = Document().IsOpen();
    // With `update` given, only the enabled state is set; without it the command runs, and only if
    // enabled. Both uses share one condition, so a command cannot run where its menu entry would
    // be disabled. The result is true either way, meaning the id was recognized.
    auto command = [&](bool enabled, const std::function<void()>& run)
    {
        if (update)
            update->Enable(enabled);
        else if (enabled)
            run();
        return true;
    };
    switch (id)
    {
    case DetailsCommand::DeleteWithImages:
        return command(selected > 0,
                       [&]
                       {
                           // The question is asked only on execution, never while the menu state
                           // is updated.
                           if (GetUiServices().MessageBox(deleteQuestion, ApplicationName(),
                                                          MB_YESNO | MB_ICONQUESTION) == IDYES)
                               DeleteWithImages();
                       });
    case DetailsCommand::Duplicate:
        return command(selected > 0, [this] { Duplicate(false); });
    case DetailsCommand::DuplicateWithImages:
        return command(selected > 0, [this] { Duplicate(true); });
    case DetailsCommand::UniqueKeys:
        return command(open, [this] { SetUniqueKeys(); });
    case DetailsCommand::ChangeCase:
        return command(open,
                       [this]
                       {
                           // Nothing is passed from the dialog to ApplyChangeCase, which reads the
                           // choice through GetChangeCaseSettings.
                           CDetailsChangeCaseDlg dialog(KindFields(), this);
                           if (dialog.exec() == QDialog::Accepted)
                               ApplyChangeCase();
                       });
    default:
        return false;
    }
}
