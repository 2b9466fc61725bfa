/*
 * Lists subjects in the grid as m_shown asks: all, those without a home folder, those of one
 * folder or the members of one family. Cell edits and commands write to the document, and
 * OnPageEvent brings rows and cells up to date from the events that come back. m_busy holds back
 * row events during the page's own deletions, m_batch holds back cell refreshes during a batch. In
 * double entry, detail cells stay blank until their values are typed again; m_reentered records
 * the accepted field keys by subject. Data rows start at 1.
 */
#include "plenwick/details/pages/DetailsDataItemsPage.h"

#include "plenwick/details/pages/DetailsChangeCaseDlg.h"
#include "plenwick/details/pages/DetailsCommandIds.h"
#include "plenwick/details/pages/DetailsPopulateDlg.h"
#include "plenwick/details/pages/FolderSelectDlg.h"
#include "plenwick/details/pages/UnmatchedImagesSubjects.h"
#include "plenwick/details/values/DetailValues.h"
#include "plenwick/document/BarcodeEvents.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/exchange/PopulateSettingsModule.h"
#include "plenwick/exchange/dialogs/FromImagesSetupDialog.h"
#include "shared/controls/GridCellValues.h"
#include "shared/foundation/Archive.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/UiServices.h"

using namespace grid;

namespace
{
// The fixed columns of subjects: key, heading, set-up flags, type and the layout entry.
struct FixedColumn
{
    // The leading tab sets fixed columns apart from detail fields; BlankUnacceptedCells relies on
    // it to leave them alone.
    const char* key;
    const char* heading;
    int flags;
    int type;
    // The number PlaceFixedColumn looks for. It must be unique, as the first match wins.
    int entry;
};
constexpr FixedColumn FixedColumns[] = {
    {"\tfolder", "Folder", 3, 0, 1},
    {"\timage", "Image", 7, 0, 2},
    {"\tkey", "Key", 3, 0, 3},
    {"\tlabel", "Label", 1, 0, 12},
    {"\tsort-order", "Sort/family", 1, 0, 13},
    {"\torder", "Paper order", 3, 0, 14},
    {"\tcost-paid", "Cost/Paid", 9, 4, 15},
    {"\tcomment", "Comment", 1, 0, 16},
    {"\tonline", "Pre-orders", 3, 0, 17},
    {"\tordavo", "Ordavo", 3, 0, 18},
};

bool Ask(const QString& text)
{
    // Any answer but Yes, closing the box included, counts as a refusal.
    return GetUiServices().MessageBox(text, ApplicationName(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

const QString Label = QStringLiteral("\tlabel");
const QString SortOrder = QStringLiteral("\tsort-order");
} // namespace

const QString& CDetailsDataItemsPage::DragFormat()
{
    static const QString format = QStringLiteral("vj_hqe_ItemIDs");
    return format;
}

CDetailsDataItemsPage::CDetailsDataItemsPage() = default;

DetailsFields CDetailsDataItemsPage::KindFields() const
{
    return Document().GetSubjectFields();
}

ObjectIDList CDetailsDataItemsPage::ListObjects()
{
    CTheDocument& doc = Document();
    switch (m_shown)
    {
    case All:
        return doc.GetSubjects();
    case Unallocated:
        return doc.GetSubjectsWithoutHomeFolder();
    case Folder:
        // The two lists are joined without a check for duplicates, so a subject must not be both a
        // member of the folder and related to it. SetHomeFolder keeps to this by dropping the
        // relationship first.
        return doc.GetFolderSubjects(m_folder) + doc.GetFolderRelatedSubjects(m_folder);
    case Family:
        return doc.GetFamilyMembers(m_family);
    default:
        return {};
    }
}

// Returns true when the entry is dealt with, which includes one that places no column.
bool CDetailsDataItemsPage::PlaceFixedColumn(int entry, int& p)
{
    for (const FixedColumn& column : FixedColumns)
        if (column.entry == entry)
        {
            PlaceFixed(QString::fromLatin1(column.key), QString::fromLatin1(column.heading), column.flags,
                       column.type, p);
            return true;
        }
    // Tags (20) place nothing on this page.
    return entry == 20;
}

// Gives 0 when no folder is shown, 1 when the shown folder is the subject's home, 2 when the
// subject is in it without it being the home, and 3 otherwise, which the page treats as related.
// The home test comes first so that a home folder is not reported as 2. RefreshFolderCell uses the
// result as an array index, so a new value needs an icon there.
int CDetailsDataItemsPage::Membership(const ObjectID& subject)
{
    if (m_shown != Folder)
        return 0;
    CTheDocument& doc = Document();
    if (doc.GetSubjectHomeFolder(subject) == m_folder)
        return 1;
    return doc.IsSubjectInFolder(subject, m_folder) ? 2 : 3;
}

void CDetailsDataItemsPage::FillRow(int row)
{
    // The order matters: RefreshDetailCells writes the stored values, and BlankUnacceptedCells
    // must come after it to hide those not yet typed again.
    RefreshFolderCell(row);
    RefreshImageCell(row);
    RefreshDetailCells(row);
    BlankUnacceptedCells(row);
    RefreshLabelCell(row);
    RefreshSortOrderCell(row);
}

void CDetailsDataItemsPage::BlankUnacceptedCells(int row)
{
    const ObjectID id = RowId(row);
    if (!m_doubleEntry || id.IsEmpty())
        return;
    // A subject with no entry yields an empty set, so all its detail cells are blanked. If just
    // one field has been accepted, that cell keeps its value and the others are cleared.
    const QSet<QString> accepted = m_reentered.value(id.Text());
    for (auto it = m_columns.cbegin(); it != m_columns.cend(); ++it)
        if (!it.key().startsWith(QLatin1Char('\t')) && !accepted.contains(it.key()))
        {
            m_grid->SetItemValue(row, it.value(), Variant());
            m_grid->SetItemTextNull(row, it.value());
        }
}

void CDetailsDataItemsPage::ToggleDoubleEntry()
{
    m_doubleEntry = !m_doubleEntry;
    m_grid->EndEditing();
    // While values are being re-entered, no new subject can be started from the placeholder row
    // and a click on a heading does not sort.
    m_grid->SetNewRowPlaceholder(!m_doubleEntry);
    m_grid->HeaderSort = !m_doubleEntry;
    if (m_doubleEntry)
    {
        // Sorting moves rows, so the map from subject to row must be dropped before the next
        // lookup. The order set here is not undone when double entry is switched off.
        m_grid->SortByColumn(ColumnOf(QStringLiteral("\timage")), true);
        InvalidateRowMap();
    }
    // Works in both directions: when switching on, the refreshed cells are blanked again; when
    // switching off, BlankUnacceptedCells returns at once and the stored values stay visible.
    // m_reentered is not cleared here, so accepted fields remain accepted if the mode is switched
    // on again.
    for (int row = 1; row < m_grid->GetRowCount(false); ++row)
    {
        RefreshDetailCells(row);
        BlankUnacceptedCells(row);
    }
}

bool CDetailsDataItemsPage::CommitDetailCell(int row, int col, const QString& key, const Variant& typed)
{
    // False leaves the edit to the caller; true means it has been dealt with here.
    if (!m_doubleEntry)
        return false;
    const ObjectID id = RowId(row);
    CTheDocument& doc = Document();
    const Variant stored = doc.GetSubjectDetail(id, key);
    // Compared as text, so values of different types with the same text count as equal and no
    // question is asked.
    const QString storedText = VariantToText(stored);
    const QString typedText = VariantToText(typed);
    if (storedText != typedText)
    {
        // Yes stores the typed value, and No keeps the stored one; both accept the field. Any
        // other answer clears the cell and leaves the field unaccepted. The third button, Cancel,
        // is the default, so a hasty Enter does not overwrite the stored value.
        const int answer = GetUiServices().MessageBox(
            QStringLiteral("Previous value was '%1'. Replace with '%2'?").arg(storedText, typedText),
            ApplicationName(), MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3);
        if (answer == IDYES)
            doc.SetSubjectDetail(id, key, typed);
        else if (answer != IDNO)
        {
            m_grid->SetItemValue(row, col, Variant());
            m_grid->SetItemTextNull(row, col);
            return true;
        }
    }
    // Must come before the cells are refreshed, or BlankUnacceptedCells would clear the field that
    // was just accepted.
    m_reentered[id.Text()].insert(key);
    RefreshDetailCells(row);
    BlankUnacceptedCells(row);
    return true;
}

void CDetailsDataItemsPage::RefreshFolderCell(int row)
{
    const int col = ColumnOf(QStringLiteral("\tfolder"));
    const ObjectID id = RowId(row);
    if (col < 0 || id.IsEmpty())
        return;
    const ObjectID home = Document().GetSubjectHomeFolder(id);
    m_grid->SetItemText(row, col, home.IsEmpty() ? QString() : Document().GetFolderName(home));
    // Indexed by Membership: the home folder gives image 0, another folder membership 1, a related
    // subject 2, and -1 stands for no shown folder.
    static const int icons[] = {-1, 0, 1, 2};
    m_grid->SetItemImage(row, col, icons[Membership(id)]);
}

void CDetailsDataItemsPage::RefreshLabelCell(int row)
{
    const int col = ColumnOf(Label);
    const ObjectID id = RowId(row);
    if (col < 0 || id.IsEmpty())
        return;
    CTheDocument& doc = Document();
    QString text;
    bool italic = false;
    // For a related subject the cell shows its relationship to the shown folder. When that is
    // empty, the subject's own label takes its place in italics, to tell the two apart.
    if (Membership(id) == 3)
    {
        text = doc.GetSubjectRelationship(id, m_folder);
        if (text.isEmpty())
        {
            text = doc.GetSubjectLabel(id);
            italic = true;
        }
    }
    else
        text = doc.GetSubjectLabel(id);
    m_grid->SetItemText(row, col, text);
    // The font is set on every refresh, not just for italics, so a cell turns upright again once a
    // relationship has been typed.
    QFont font = m_grid->GetItemFont(row, col);
    font.setItalic(italic);
    m_grid->SetItemFont(row, col, font);
}

void CDetailsDataItemsPage::RefreshSortOrderCell(int row)
{
    const int col = ColumnOf(SortOrder);
    const ObjectID id = RowId(row);
    if (col < 0 || id.IsEmpty())
        return;
    // Sort order and the responsible mark belong to a subject's place in one family, so outside
    // the family view the text is empty. The responsible member gets image 0, the others 7.
    if (m_shown == Family)
    {
        const FamilyMember member = Document().GetFamilyMember(m_family, id);
        m_grid->SetItemText(row, col, member.sortOrder);
        m_grid->SetItemImage(row, col, member.responsible ? 0 : 7);
    }
    else
        m_grid->SetItemText(row, col, QString());
}

ObjectID CDetailsDataItemsPage::CreateObject(int, const QString&)
{
    CTheDocument& doc = Document();
    // The subject has to exist before it can join the family, so AddFamilyMember comes second. The
    // row and name passed in are not used.
    const ObjectID id = doc.AddSubject(m_folder, QString(), DetailsValues());
    if (m_shown == Family && !m_family.IsEmpty())
        doc.AddFamilyMember(m_family, id);
    return id;
}

ObjectID CDetailsDataItemsPage::CopyObject(const ObjectID& id)
{
    // The copy keeps the home folder and the details. Linked folders, relationships and family
    // memberships are not carried over here.
    CTheDocument& doc = Document();
    return doc.AddSubject(doc.GetSubjectHomeFolder(id), QString(), doc.GetSubjectDetails(id));
}

ObjectIDList CDetailsDataItemsPage::SortedObjects()
{
    const ObjectIDList all = Document().GetSubjects();
    return Document().SortSubjects(ObjectIDSet(all.begin(), all.end()), CItemsSort());
}

void CDetailsDataItemsPage::FireBatchBegin()
{
    Document().FireEvent(ItemMultipleBeginEvent());
}

void CDetailsDataItemsPage::FireBatchEnd()
{
    Document().FireEvent(ItemMultipleEndEvent());
}

void CDetailsDataItemsPage::FillCreatedRow(int row)
{
    RefreshFolderCell(row);
}

// Takes the edits of the two columns that are not detail fields; false passes any other column
// back to the caller. The modified mark is cleared because the text has already been dealt with.
bool CDetailsDataItemsPage::EndEditOwnColumn(int row, int col)
{
    const ObjectID id = RowId(row);
    if (col == ColumnOf(SortOrder))
    {
        if (m_shown == Family)
        {
            // The member is read first and written back whole, so that changing the sort order
            // keeps the responsible flag.
            FamilyMember member = Document().GetFamilyMember(m_family, id);
            member.sortOrder = m_grid->GetItemText(row, col);
            Document().SetFamilyMember(m_family, id, member);
        }
        m_grid->SetModified(false, row, col);
        return true;
    }
    if (col == ColumnOf(Label))
    {
        const QString text = m_grid->GetItemText(row, col);
        // Must make the same choice as RefreshLabelCell, or the text would be stored in a
        // different place from where it is shown. Clearing the cell of a related subject empties
        // the relationship, and the refresh then shows the subject's own label in italics.
        if (Membership(id) == 3)
            Document().SetSubjectRelationship(id, m_folder, text);
        else
            Document().SetSubjectLabel(id, text);
        RefreshLabelCell(row);
        m_grid->SetModified(false, row, col);
        return true;
    }
    return false;
}

void CDetailsDataItemsPage::FireSelectEvent(const ObjectID& id)
{
    Document().FireEvent(ItemSelectEvent(0, id, {}, 0));
}

void CDetailsDataItemsPage::WriteDragContainers(Archive& ar)
{
    // Both ids are written in every view, folder first and then family, with an empty id for the
    // one not shown. The reader must take them in this order.
    ObjectID::Write(ar, m_shown == Folder ? m_folder : ObjectID());
    ObjectID::Write(ar, m_shown == Family ? m_family : ObjectID());
}

void CDetailsDataItemsPage::BeforeReload()
{
    const int col = ColumnOf(SortOrder);
    if (col < 0)
        return;
    // Width 0 hides the sort order column outside the family view. With a width of 80 in a family,
    // switching to All saves 80 and sets 0, and going back to a family restores 80. A further
    // reload outside a family finds 0 and skips the save, so the remembered width is not lost.
    const int width = m_grid->GetColumnWidth(col);
    if (m_shown == Family)
    {
        if (width == 0)
            m_grid->SetColumnWidth(col, m_sortColumnWidth);
    }
    else if (width != 0)
    {
        m_sortColumnWidth = width;
        m_grid->SetColumnWidth(col, 0);
    }
}

// ---- commands

void CDetailsDataItemsPage::DeleteSelected()
{
    // What deletion means depends on the view: the subjects themselves under All and Unallocated,
    // but just their tie to the folder or family in the other two. The ids are collected up front,
    // so the loops do not depend on the grid's rows.
    const ObjectIDList ids = SelectedIds();
    if (ids.isEmpty())
        return;
    CTheDocument& doc = Document();
    switch (m_shown)
    {
    case All:
    case Unallocated:
    {
        if (!Ask(QStringLiteral("Are you sure you want to delete these subjects?")))
            return;
        // Holds back the row removal on RemoveItemEvent; RemoveSelectedRows takes the rows out
        // once the loop is done. The flag is reset on both paths, since a page left busy would
        // miss later events.
        m_busy = true;
        try
        {
            for (const ObjectID& id : ids)
                doc.DeleteSubject(id);
        }
        catch (...)
        {
            m_busy = false;
            throw;
        }
        m_busy = false;
        break;
    }
    case Folder:
        if (!Ask(QStringLiteral("Are you sure you want to remove these subjects from the folder?")))
            return;
        // A listed subject may be in the folder or merely related to it, so both ties are removed.
        for (const ObjectID& id : ids)
        {
            doc.RemoveSubjectFolder(id, m_folder);
            doc.RemoveSubjectRelationship(id, m_folder);
        }
        break;
    case Family:
    {
        if (!Ask(QStringLiteral("Are you sure you want to remove these subjects from the family?")))
            return;
        // Without this, a FamilyItemsEvent for the family would run ResyncFamily in the middle of
        // the loop.
        m_busy = true;
        try
        {
            for (const ObjectID& id : ids)
                doc.RemoveFamilyMember(m_family, id);
        }
        catch (...)
        {
            m_busy = false;
            throw;
        }
        m_busy = false;
        break;
    }
    default:
        return;
    }
    RemoveSelectedRows();
}

void CDetailsDataItemsPage::DeleteWithImages()
{
    if (SelectedIds().isEmpty() || !Ask(QStringLiteral("Are you sure you want to delete these subjects?")))
        return;
    DeleteSelectedWithImages();
}

void CDetailsDataItemsPage::SetHomeFolder()
{
    if (m_shown != Folder)
        return;
    CTheDocument& doc = Document();
    for (const ObjectID& id : SelectedIds())
    {
        // Makes the shown folder the home and keeps the old home as a linked folder. For a subject
        // with home A that is related to the shown folder B, the relationship to B is dropped, the
        // subject is put in B, B becomes its home, and A is added back as a link.
        const ObjectID old = doc.GetSubjectHomeFolder(id);
        if (old == m_folder)
            continue;
        // A related subject is not yet in the folder, so it is turned into a member before the
        // folder becomes its home.
        if (doc.IsSubjectRelatedToFolder(id, m_folder))
        {
            doc.RemoveSubjectRelationship(id, m_folder);
            doc.AddSubjectFolder(id, m_folder);
        }
        doc.SetSubjectHomeFolder(id, m_folder);
        if (!old.IsEmpty())
            doc.AddSubjectFolder(id, old);
    }
}

void CDetailsDataItemsPage::SetResponsible()
{
    const ObjectIDList ids = SelectedIds();
    if (m_shown != Family || ids.size() != 1 || m_grid->SelectedRows().size() != 1)
        return;
    // Read before writing, so the member's sort order survives.
    FamilyMember member = Document().GetFamilyMember(m_family, ids.front());
    member.responsible = true;
    Document().SetFamilyMember(m_family, ids.front(), member);
    // All rows are refreshed, not just the chosen one, since the mark of another member may change
    // as well.
    const int rows = m_grid->GetRowCount(false);
    for (int row = 1; row < rows; ++row)
        RefreshSortOrderCell(row);
}

bool CDetailsDataItemsPage::OnPageCommand(UINT id, CCmdUI* update)
{
    const std::size_t selected = m_grid->SelectedRows().size();
    const bool open = Document().IsOpen();
    // One path serves both uses of a command: with `update` it sets the enabled state and runs
    // nothing, without it the command runs if enabled. It returns true even when disabled, because
    // the id is still one this page knows.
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
        return command(selected > 0, [this] { DeleteWithImages(); });
    case DetailsCommand::Duplicate:
        return command(selected > 0, [this] { Duplicate(false); });
    case DetailsCommand::DuplicateWithImages:
        return command(selected > 0, [this] { Duplicate(true); });
    case DetailsCommand::SetHomeFolder:
        return command(m_shown == Folder && selected > 0, [this] { SetHomeFolder(); });
    case DetailsCommand::SetResponsible:
        return command(m_shown == Family && selected == 1, [this] { SetResponsible(); });
    case DetailsCommand::UniqueKeys:
        return command(open, [this] { SetUniqueKeys(); });
    case DetailsCommand::ChangeCase:
        return command(open,
                       [this]
                       {
                           CDetailsChangeCaseDlg dialog(Document().GetSubjectFields(), this);
                           if (dialog.exec() == QDialog::Accepted)
                               ApplyChangeCase();
                       });
    case DetailsCommand::DoubleEntry:
        // The check mark must be set here, as the shared helper handles nothing but enabling.
        if (update)
            update->SetCheck(m_doubleEntry ? 1 : 0);
        return command(open, [this] { ToggleDoubleEntry(); });
    case DetailsCommand::PopulateField:
        return command(open, [this] { PopulateField(); });
    case DetailsCommand::CreateForUnmatched:
        return command(open, [this] { CreateForUnmatchedImages(); });
    default:
        return false;
    }
}

CItemsSort CDetailsDataItemsPage::PageSort() const
{
    CItemsSort sort;
    // Cleared first, so positions without a sort column, and columns not translated below, keep
    // the reset kind.
    sort.Reset();
    const SortKeys& gridKeys = m_grid->GetSortKeys();
    // Stops at the shorter of the two lists, so further grid keys are dropped. Positions are kept:
    // sorting by folder and then image gives kind 2 in the first key and kind 1 with "{image:tag}"
    // in the second.
    for (size_t i = 0; i < gridKeys.size() && i < sort.keys.size(); ++i)
    {
        const int col = gridKeys[i].column;
        CObjectsSort::Key& key = sort.keys[i];
        key.ascending = gridKeys[i].ascending;
        if (col == ColumnOf(QStringLiteral("\tfolder")))
            key.kind = 2;
        else if (col == ColumnOf(QStringLiteral("\timage")))
        {
            key.kind = 1;
            key.field = QStringLiteral("{image:tag}");
        }
        else if (col == ColumnOf(Label))
        {
            key.kind = 1;
            key.field = QStringLiteral("{label}");
        }
        else if (const QString field = ColumnFieldKey(col); !field.isEmpty())
        {
            key.kind = 1;
            // The grid knows a field by its key while the sort takes its name; a key that is no
            // longer among the fields gives an empty name.
            key.field = m_fields.HasFieldKey(field) ? m_fields.GetFieldByKey(field).name : QString();
        }
    }
    return sort;
}

void CDetailsDataItemsPage::PopulateField()
{
    CTheDocument& doc = Document();
    PopulateSettings& settings = GetDetailsPopulateSettings();
    const QString folderName = m_folder.IsEmpty() ? QString() : doc.GetFolderName(m_folder);
    CDetailsPopulateDlg dialog(settings, doc.GetSubjectFields(), int(doc.GetSubjects().size()), folderName,
                               this);
    ObjectID folder = m_folder; // the dialog's folder; "Select" may change it
    // The chooser writes to the local `folder` by reference, so the choice is still there after
    // the dialog closes and m_folder stays untouched. False leaves folder and name as they were.
    dialog.SetFolderChooser(
        [&](QString& name)
        {
            CFolderSelectDlg select(doc, folder, &dialog, true);
            if (select.exec() != QDialog::Accepted)
                return false;
            folder = select.chosen;
            name = folder.IsEmpty() ? QString() : doc.GetFolderName(folder);
            return true;
        });
    if (dialog.exec() != QDialog::Accepted)
        return;
    try
    {
        // The document's populate reads the stored settings.
        settings.Save();
        // The selection wins when both limits are set. The folder limit takes GetFolderSubjects
        // alone, so related subjects listed on the page are not populated.
        const ObjectIDList chosen = settings.selectedOnly ? SelectedIds()
                                    : settings.folderOnly ? doc.GetFolderSubjects(folder)
                                                          : doc.GetSubjects();
        // The subjects are handed over in the order the page is sorted by, not the order in which
        // they were collected.
        doc.PopulateSubjectField(doc.SortSubjects(ObjectIDSet(chosen.begin(), chosen.end()), PageSort()));
    }
    catch (...)
    {
        ReportCurrentException();
    }
}

void CDetailsDataItemsPage::CreateForUnmatchedImages()
{
    CTheDocument& doc = Document();
    QWidget* mainWindow = window();
    CItemsDetailsFromImagesSetupDlg dialog(doc, mainWindow);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try
    {
        CreateSubjectsForUnmatchedImages(doc, GetDetailsFromImagesSettings(), m_folder, mainWindow,
                                         [this] { Reload(); });
    }
    catch (...)
    {
        ReportCurrentException();
    }
}

// ---- events

void CDetailsDataItemsPage::ResyncFamily()
{
    // The earlier redraw state is kept and put back at the end, so a call made while redrawing is
    // already off does not switch it on.
    const bool redraw = m_grid->SetRedraw(false);
    const ObjectIDList members = Document().GetFamilyMembers(m_family);
    QSet<QString> memberSet, present;
    for (const ObjectID& id : members)
        memberSet.insert(id.Text());
    bool deleted = false;
    // The row number advances only when the row stays. With A, B, C in rows 1 to 3 and B no longer
    // a member, row 2 is deleted, C moves up into it and is looked at next. Rows without an id are
    // left in place.
    for (int row = 1; row < m_grid->GetRowCount(false);)
    {
        const ObjectID id = RowId(row);
        if (!id.IsEmpty() && !memberSet.contains(id.Text()))
        {
            m_grid->DeleteRow(row);
            deleted = true;
            continue;
        }
        if (!id.IsEmpty())
            present.insert(id.Text());
        ++row;
    }
    // Deleting shifted the rows, so the map has to be dropped before AddRow works with the grid.
    if (deleted)
        InvalidateRowMap();
    for (const ObjectID& id : members)
        if (!present.contains(id.Text()))
            AddRow(id);
    if (deleted)
        InvalidateRowMap();
    Renumber(1);
    m_grid->SetRedraw(redraw, true);
}

void CDetailsDataItemsPage::OnPageEvent(const Event* event)
{
    CTheDocument& doc = Document();
    if (dynamic_cast<const FileClosingEvent*>(event))
    {
        // The record of re-entered values belongs to the open file and must not carry over to the
        // next one.
        m_doubleEntry = false;
        m_reentered.clear();
    }
    else if (const auto* added = dynamic_cast<const AddItemEvent*>(event))
    {
        if (m_busy || RowOf(added->id) >= 0)
            return;
        // The family view is left out: its rows follow FamilyItemsEvent through ResyncFamily.
        const bool belongs = m_shown == All ||
                             (m_shown == Folder && doc.GetSubjectHomeFolder(added->id) == m_folder) ||
                             (m_shown == Unallocated && !doc.HasSubjectHomeFolder(added->id));
        if (belongs)
            AddRow(added->id);
    }
    else if (const auto* changed = dynamic_cast<const ChangeItemEvent*>(event))
    {
        // Skipped during a batch, because the end of the batch refreshes the detail cells of every
        // row anyway.
        if (const int row = RowOf(changed->id); row >= 0 && !m_batch)
        {
            RefreshDetailCells(row);
            RefreshImageCell(row);
        }
    }
    else if (const auto* removed = dynamic_cast<const RemoveItemEvent*>(event))
    {
        if (!m_busy)
            RemoveRowOf(removed->id);
    }
    else if (const auto* folder = dynamic_cast<const ItemFolderEvent*>(event))
    {
        const bool shownFolder = m_shown == Folder && folder->folder == m_folder;
        // Other kinds of folder event reach this branch too, and lead to no more than the cell
        // refresh below.
        if (dynamic_cast<const ItemAddFolderEvent*>(event) && shownFolder && RowOf(folder->subject) < 0)
            AddRow(folder->subject);
        else if (dynamic_cast<const ItemRemoveFolderEvent*>(event) && shownFolder)
            RemoveRowOf(folder->subject);
        // The folder cell and its membership icon follow every change of the subject's folders.
        if (const int row = RowOf(folder->subject); row >= 0 && !m_dragging)
            RefreshFolderCell(row);
    }
    else if (dynamic_cast<const DetailItemsFieldsChangedEvent*>(event))
    {
        BuildColumns();
        Reload();
    }
    else if (const auto* removedFolder = dynamic_cast<const RemoveFolderEvent*>(event))
    {
        if (m_shown == Folder && removedFolder->id == m_folder)
            ShowNone();
    }
    else if (const auto* removedFamily = dynamic_cast<const RemoveFamilyEvent*>(event))
    {
        if (m_shown == Family && removedFamily->id == m_family)
            ShowNone();
    }
    else if (const auto* members = dynamic_cast<const FamilyItemsEvent*>(event))
    {
        if (!m_busy && m_shown == Family && members->id == m_family)
            ResyncFamily();
    }
    else if (dynamic_cast<const ItemMultipleBeginEvent*>(event))
    {
        // From here until the end event, single changes refresh no cells and the grid is not
        // redrawn, which spares a repaint for each subject.
        m_batch = true;
        m_grid->SetRedraw(false);
    }
    else if (dynamic_cast<const ItemMultipleEndEvent*>(event))
    {
        // Catches up on the refreshes skipped during the batch. The values must be in place before
        // Resort, or the rows would be ordered by the old ones.
        const int rows = m_grid->GetRowCount(false);
        for (int row = 1; row < rows; ++row)
            RefreshDetailCells(row);
        m_grid->Resort();
        m_batch = false;
        m_grid->SetRedraw(true, true);
    }
    else if (const auto* unmatching = dynamic_cast<const UnmatchingWithEvent*>(event))
    {
        // The subject can still be looked up at this point. It is remembered because the
        // MatchChangedEvent that follows may no longer lead to it.
        if (doc.IsMatchedToSubject(unmatching->key))
            m_pendingMatched = doc.GetMatchedSubject(unmatching->key);
    }
    else if (const auto* matchChanged = dynamic_cast<const MatchChangedEvent*>(event))
    {
        if (!m_pendingMatched.IsEmpty())
        {
            if (const int row = RowOf(m_pendingMatched); row >= 0)
                RefreshImageCell(row);
            // Cleared even when the subject has no row, so the next change is not taken for this
            // one.
            m_pendingMatched = ObjectID();
        }
        else if (!m_matchMoving && doc.IsMatchedToSubject(matchChanged->key))
        {
            if (const int row = RowOf(doc.GetMatchedSubject(matchChanged->key)); row >= 0)
                RefreshImageCell(row);
        }
    }
    else if (const auto* matched = dynamic_cast<const MatchedWithEvent*>(event))
    {
        if (doc.IsMatchedToSubject(matched->key))
            if (const int row = RowOf(doc.GetMatchedSubject(matched->key)); row >= 0)
                RefreshImageCell(row);
    }
    else if (const auto* details = dynamic_cast<const BCDetailsEvent*>(event))
    {
        // The scanned text goes to the selected subjects of the active page in the active view, so
        // other open pages leave it alone.
        if (!m_view->IsActive() || !IsActivePage())
            return;
        for (const ObjectID& id : SelectedIds())
        {
            // Closes an open cell editor before the document is changed, so its text does not end
            // up over the new value.
            EndEditing();
            doc.SetSubjectFieldText(id, details->text);
        }
    }
    else if (const auto* height = dynamic_cast<const BCHeightEvent*>(event))
    {
        if (!m_view->IsActive() || !IsActivePage() || height->text.isEmpty())
            return;
        for (const ObjectID& id : SelectedIds())
        {
            EndEditing();
            // The equals sign marks a height and is cut off: "=12" stores "12". Text without it is
            // ignored.
            if (height->text.startsWith(QLatin1Char('=')))
                doc.SetSubjectHeight(id, height->text.mid(1));
        }
    }
}
