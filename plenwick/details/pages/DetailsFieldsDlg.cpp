/*
 * Lets the user edit the field definitions of subjects, families, folders and files, one sheet
 * page for each kind. A page copies its field list into a grid on first show, edits only the grid,
 * and writes back to the sheet's setup in OnOK. Each loaded row carries a number that leads to a
 * record with the field's key and scope, which is how renamed or moved rows keep their identity.
 * CollectFields turns the grid back into a list and checks for duplicates; leaving the page,
 * pressing OK and opening the tags dialog all go through it.
 */
#include "plenwick/details/pages/DetailsFieldsDlg.h"

#include "plenwick/details/pages/DetailsTagsDlg.h"
#include "shared/controls/GridCtrl.h"
#include "shared/controls/GridTypes.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/UiServices.h"
#include "shared/window/SystemInfo.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace
{
constexpr UINT GridId = 3001;
// Column 0 is the fixed column. It holds no field data, but its read-only flag is what
// UpdateButtons and OnRemove test to see whether a row is locked.
constexpr int NameCol = 1;
constexpr int TypeCol = 2;
constexpr int SpecialCol = 3;

const QString DuplicateNames = QStringLiteral("Duplicate field names are not allowed");
const QString DuplicateSpecials = QStringLiteral("Duplicate special fields are not allowed");

// A value of another type, such as that of a cell never set, reads as 0, which in the special
// column means no special field.
int IntOf(const Variant& value)
{
    switch (value.vt)
    {
    case VT_I2:
        return value.iVal;
    case VT_I4:
        return int(value.lVal);
    default:
        return 0;
    }
}

// Cuts the number to 16 bits but stores it as a LONG, so 65537 becomes 1. Choices and cell values
// are both made here, so the same code gives the same value in the list and in the cell.
Variant Short(int value)
{
    return Variant(LONG(int16_t(value)));
}
} // namespace

// ---- Page

CDetailsFieldsPpg::CDetailsFieldsPpg(CDetailsFieldsDlg& sheet, const QString& caption,
                                     std::vector<int32_t> specialCodes, DetailsFields& fields,
                                     DetailsTags* tags)
    : CPropertyPage(caption), m_sheet(sheet), m_fields(fields), m_tags(tags), m_codes(std::move(specialCodes))
{
    setObjectName(QStringLiteral("dialog503"));
    auto* layout = new QGridLayout(this);
    auto* label = new QLabel(QStringLiteral("&Fields"), this);
    m_grid = new CGridCtrl(this);
    m_grid->Create(RECT{0, 0, 320, 200}, this, GridId);
    m_grid->setObjectName(QStringLiteral("grid3001"));
    // The window title doubles as the source of the column headings: FillGrid splits it at the
    // bars, so the order must follow NameCol, TypeCol and SpecialCol.
    m_grid->setWindowTitle(QStringLiteral("Name|Type|Special"));
    m_grid->setMinimumSize(440, 200);
    label->setBuddy(m_grid);
    auto button = [this](int id, const QString& text)
    {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QStringLiteral("button%1").arg(id));
        m_buttons[id] = b;
        return b;
    };
    QPushButton* up = button(3004, QString());
    up->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    QPushButton* down = button(3005, QString());
    down->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    QPushButton* add = button(3002, QStringLiteral("&Add"));
    QPushButton* remove = button(3003, QStringLiteral("&Remove"));
    QPushButton* asTags = button(3032, QStringLiteral("As &tags ..."));
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_grid, 1, 0, 1, 6);
    layout->addWidget(up, 2, 0);
    layout->addWidget(down, 2, 1);
    layout->setColumnStretch(2, 1);
    layout->addWidget(add, 2, 3);
    layout->addWidget(remove, 2, 4);
    layout->addWidget(asTags, 2, 5);
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(up, &QPushButton::clicked, this, [this] { OnMove(-1); });
    connect(down, &QPushButton::clicked, this, [this] { OnMove(1); });
    connect(asTags, &QPushButton::clicked, this, [this] { OnAsTags(); });
    if (m_tags)
        m_workingTags = *m_tags;
    else
        asTags->setEnabled(false);
}

CDetailsFieldsPpg::~CDetailsFieldsPpg() = default;

QPushButton* CDetailsFieldsPpg::Button(int id) const
{
    // Looks up with find because the index operator would add a null entry for an unknown id.
    const auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

void CDetailsFieldsPpg::showEvent(QShowEvent* event)
{
    CPropertyPage::showEvent(event);
    // The grid is filled once, at the first show; a later show must not append the fields again or
    // lose edits. m_filled also tells OnKillActive and OnOK whether the grid stands for the field
    // list at all.
    if (m_filled)
        return;
    m_filled = true;
    try
    {
        FillGrid();
    }
    catch (...)
    {
        ReportCurrentException();
    }
    UpdateButtons();
}

void CDetailsFieldsPpg::FillGrid()
{
    CGridCtrl& grid = *m_grid;
    grid.Editable = true;
    grid.ListMode = true;
    grid.SingleRowSelection = true;
    grid.HeaderSort = false;
    grid.EditOnTyping = true;
    grid.EditOnClick = true;
    grid.SetColumnCount(4);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    const LONG units = GetDialogBaseUnits();
    // Nine vertical dialog units, an eighth of the base height each: a base height of 16 gives 18
    // pixels. The fixed column below is 6.5 horizontal units wide, 13 pixels for a base width of
    // 8.
    grid.SetRowHeight(0, int(HIWORD(units) * 9 * 0.125));
    grid.SetColumnWidth(0, int(LOWORD(units) * 6.5 * 0.25));
    const QStringList headings = grid.windowTitle().split(QLatin1Char('|'));
    for (int col = 1; col < 4 && col - 1 < headings.size(); ++col)
    {
        grid.SetItemText(0, col, headings.at(col - 1));
        grid.SetItemFormat(0, col, grid::DT_VCENTER | grid::DT_SINGLELINE);
    }
    grid::ITEM dropList;
    dropList.mask = grid::MaskType | grid::MaskFormat;
    dropList.type = grid::TypeChoice;
    dropList.format = grid::DT_VCENTER | grid::DT_SINGLELINE;
    grid.SetColumnEditType(TypeCol, dropList);
    grid.SetColumnEditType(SpecialCol, dropList);
    grid.SetColumnChoices(TypeCol, {{Short(DetailFieldText), QStringLiteral("text")},
                                    {Short(DetailFieldInteger), QStringLiteral("integer no.")},
                                    {Short(DetailFieldDate), QStringLiteral("date")},
                                    {Short(DetailFieldGraphic), QStringLiteral("graphic")}});
    grid.SetColumnWidth(1, 38);
    grid.SetColumnWidth(2, 20);
    // A page without special codes keeps the column, so the column numbers stay valid, but hides
    // it with width 0.
    if (m_codes.empty())
        grid.SetColumnWidth(3, 0);
    else
    {
        grid.SetColumnWidth(3, 20);
        // The choices appear in the order of the codes given to the constructor, after the entry
        // for none.
        CGridCore::ChoiceList specials{{Short(0), QStringLiteral("[none]")}};
        for (const int32_t code : m_codes)
            specials.push_back({Short(code), DetailSpecialCodeText(code)});
        grid.SetColumnChoices(SpecialCol, specials);
    }
    grid.ExpandColumnsToFit();
    grid.SetRedraw(false);
    for (int i = 0; i < m_fields.GetCount(); ++i)
    {
        const DetailsField& field = m_fields.GetAt(i);
        const int row = grid.InsertRow(QString());
        grid.SetItemText(row, NameCol, field.name);
        grid.SetItemValue(row, TypeCol, Short(field.type));
        if (!grid.GetColumnChoices(TypeCol).isEmpty() && grid.GetItemText(row, TypeCol).isEmpty())
            grid.SetItemText(row, TypeCol, DetailFieldTypeText(field.type)); // a type not offered
        grid.SetItemValue(row, SpecialCol, Short(field.specialCode));
        // The row data holds a running number and not the row index, because moving and removing
        // rows changes the indexes.
        const LONG id = m_nextRecord++;
        m_records[id] = RowRecord{field.key, field.scope};
        grid.SetRowData(row, Variant(id));
        // Only fields of scope 2 can be edited here, which is also the scope CollectFields gives
        // to new rows. Other rows are locked across all four columns, including column 0, which
        // the button logic reads.
        if (field.scope != 2)
            for (int col = 0; col < 4; ++col)
                grid.SetItemReadOnly(row, col, true);
    }
    grid.SetRedraw(true);
}

// Returns null for the header, for a row out of range and for a row added by the user, since OnAdd
// stores no row data. CollectFields relies on that null to recognise a new field.
const CDetailsFieldsPpg::RowRecord* CDetailsFieldsPpg::Record(int row) const
{
    if (row < 1 || row >= m_grid->GetRowCount())
        return nullptr;
    const Variant data = m_grid->GetRowData(row);
    const auto it = data.vt == VT_I4 ? m_records.find(data.lVal) : m_records.end();
    return it == m_records.end() ? nullptr : &it->second;
}

void CDetailsFieldsPpg::FocusRow(int row)
{
    m_grid->SetFocusCell(-1, -1);
    m_grid->SetFocusRow(row, true);
    m_grid->SetFocusCell(row, NameCol);
    m_grid->EnsureVisible(row, NameCol);
}

void CDetailsFieldsPpg::UpdateButtons()
{
    const int r = m_grid->GetFocusCell().row;
    const int n = m_grid->GetRowCount();
    // No focused row, -1, counts as not locked; the row comparisons below then disable the
    // buttons.
    const bool locked = r != -1 && m_grid->IsItemReadOnly(r, 0);
    m_buttons[3003]->setEnabled(!locked && r > 0);
    // Row 0 is the header, so the first row that can move up is 2, and it must not pass a locked
    // row. With three unlocked fields, row 1 can only move down, row 2 both ways and row 3 only
    // up.
    m_buttons[3004]->setEnabled(!locked && r >= 2 && !m_grid->IsItemReadOnly(r - 1, 0));
    m_buttons[3005]->setEnabled(!locked && r >= 1 && r + 1 < n);
}

void CDetailsFieldsPpg::OnAdd()
{
    // Closes an edit still open in another cell before the rows change. The new row starts as a
    // text field without a special code, and its name cell opens for typing at once.
    m_grid->EndEditing();
    const int row = m_grid->InsertRow(QString());
    m_grid->SetItemValue(row, TypeCol, Short(DetailFieldText));
    m_grid->SetItemValue(row, SpecialCol, Short(DetailSpecialNone));
    FocusRow(row);
    m_grid->EditFocusCell();
    UpdateButtons();
}

void CDetailsFieldsPpg::OnRemove()
{
    const int row = m_grid->GetFocusCell().row;
    // Tests the lock again and does not rely on the button being disabled. The row's record is
    // dropped by WindowProc when the grid announces the deletion.
    if (row > 0 && !m_grid->IsItemReadOnly(row, 0))
    {
        m_grid->EndEditing();
        m_grid->DeleteRow(row);
        m_grid->SetFocusCell(-1, -1);
    }
    UpdateButtons();
}

void CDetailsFieldsPpg::OnMove(int step)
{
    const int row = m_grid->GetFocusCell().row;
    const int other = row + step;
    // Both rows must lie below the header and inside the grid. The focus follows the moved field,
    // so repeated clicks carry the same field further.
    if (row > 0 && other > 0 && other < m_grid->GetRowCount())
    {
        m_grid->EndEditing();
        m_grid->SwapRows(row, other);
        FocusRow(other);
    }
    UpdateButtons();
}

void CDetailsFieldsPpg::OnAsTags()
{
    DetailsFields scratch;
    // The tags dialog gets the fields as they stand in the grid, including changes not yet
    // confirmed. Duplicates stop it from opening, after CollectFields has shown its message.
    if (!m_tags || !CollectFields(scratch))
        return;
    CDetailsTagsDlg dialog(m_workingTags, &scratch, this);
    dialog.exec();
}

// Rebuilds a field list from the rows, in grid order. The target is emptied first and m_fields is
// read for the keys, so m_fields itself must never be passed as the target. After a false return
// the target holds only the rows before the duplicate, and callers discard it.
bool CDetailsFieldsPpg::CollectFields(DetailsFields& target)
{
    target.RemoveAll();
    // Commits the cell being edited; without this its typed text would be missing from the result.
    m_grid->EndEditing();
    bool ok = true;
    for (int row = 1; row < m_grid->GetRowCount(); ++row)
    {
        const RowRecord* record = Record(row);
        DetailsField field;
        field.scope = record ? record->scope : 2;
        field.name = m_grid->GetItemText(row, NameCol);
        field.type = IntOf(m_grid->GetItemValue(row, TypeCol));
        field.specialCode = IntOf(m_grid->GetItemValue(row, SpecialCol));
        // A renamed field keeps its key; a row that is new keeps none, so the back end gives it
        // a new one and no removed field's values come back to it.
        if (record)
        {
            // The record's key wins as long as the stored list knows it, whatever the row is
            // called now. Otherwise the key comes from the stored field that has the row's present
            // name, if there is one.
            if (m_fields.HasFieldKey(record->key))
                field.key = record->key;
            else if (m_fields.HasFieldName(field.name))
                field.key = m_fields.GetFieldByName(field.name).key;
        }
        // Each row is compared with those already collected, so the later one is reported. With
        // Age, Town and Age in rows 1 to 3, the focus goes to row 3.
        if (target.HasFieldName(field.name))
        {
            m_grid->SetFocusCell(row, NameCol);
            GetUiServices().MessageBox(DuplicateNames, ApplicationName(), MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        // Code 0 means no special field and may occur in many rows; other codes may occur once per
        // page.
        if (field.specialCode != 0 && target.HasSpecialField(field.specialCode))
        {
            m_grid->SetFocusCell(row, SpecialCol);
            GetUiServices().MessageBox(DuplicateSpecials, ApplicationName(), MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        try
        {
            target.Add(field);
        }
        catch (...)
        {
            ReportCurrentException();
        }
    }
    return ok;
}

BOOL CDetailsFieldsPpg::OnKillActive()
{
    // A page that was never shown has an empty grid and nothing to check. Otherwise a duplicate
    // refuses the change of page, and the collected list is thrown away because only OnOK stores
    // it.
    if (!m_filled)
        return TRUE;
    DetailsFields scratch;
    return CollectFields(scratch) ? TRUE : FALSE;
}

void CDetailsFieldsPpg::OnOK()
{
    // Collecting from a grid that was never filled would replace the field list with an empty one,
    // so an unvisited page leaves it alone. With a duplicate the method returns before the base
    // class is told, and m_fields stays unchanged.
    if (m_filled)
    {
        DetailsFields collected;
        if (!CollectFields(collected))
            return;
        m_fields = collected;
        if (m_tags)
            *m_tags = m_workingTags;
    }
    CPropertyPage::OnOK();
}

LRESULT CDetailsFieldsPpg::WindowProc(UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_NOTIFY)
        return 0;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    const auto* notify = reinterpret_cast<const CGridCtrl::NOTIFY*>(lParam);
    try
    {
        // The sender is checked before any member of the larger notify structure is used, as
        // another control may send only the plain header.
        if (header->idFrom != GridId)
            return 0;
        const int code = int(header->code);
        if (code == grid::GVN_SELCHANGED || code == grid::GVN_ROWSCHANGED)
            UpdateButtons();
        else if (code == grid::GVN_DELETINGROW && notify->row > 0)
        {
            // The notice comes before the row goes, so its data can still be read and the matching
            // record erased. A row added by the user has no number and no record to drop.
            const Variant data = m_grid->GetRowData(notify->row);
            if (data.vt == VT_I4)
                m_records.erase(data.lVal);
        }
    }
    catch (...)
    {
        ReportCurrentException();
    }
    return 0;
}

// ---- Sheet

CDetailsFieldsDlg::CDetailsFieldsDlg(QWidget* parent)
    : CPropertySheet(QStringLiteral("Detail Fields"), parent, false)
{
    setObjectName(QStringLiteral("DetailsFieldsDlg"));
    // The pages keep references to members of setup, so OK on a page writes straight into the
    // sheet's copy. The numbers are the special codes the page offers, in list order.
    m_pages.push_back(std::make_unique<CDetailsFieldsPpg>(
        *this, QStringLiteral("Subject Fields"), std::vector<int32_t>{1, 2, 3, 4, 5, 6, 9, 11, 10, 8, 7},
        setup.subjectFields, &setup.subjectTags));
    m_pages.push_back(std::make_unique<CDetailsFieldsPpg>(*this, QStringLiteral("Family Fields"),
                                                          std::vector<int32_t>{6, 9, 8, 11, 7},
                                                          setup.familyFields, &setup.familyTags));
    m_pages.push_back(std::make_unique<CDetailsFieldsPpg>(*this, QStringLiteral("Folder Fields"),
                                                          std::vector<int32_t>{6, 11, 7}, setup.folderFields,
                                                          &setup.folderTags));
    // Files have neither special codes nor tags: the empty list hides the special column and the
    // null pointer disables the tags button.
    m_pages.push_back(std::make_unique<CDetailsFieldsPpg>(*this, QStringLiteral("File Fields"),
                                                          std::vector<int32_t>{}, setup.fileFields, nullptr));
    for (const auto& page : m_pages)
        AddPage(page.get());
}

CDetailsFieldsDlg::~CDetailsFieldsDlg()
{
    // Destroys the pages while setup, which they refer to, still exists, whatever the order of the
    // members.
    m_pages.clear();
}

bool RunDetailsFieldsDialog(QWidget* parent, DetailsSetup& setup)
{
    CDetailsFieldsDlg dialog(parent);
    // The pages already exist here, but their grids read the field lists through references at
    // first show, so they display these fields. The dialog works on its own copy, and the caller's
    // setup changes only after acceptance.
    dialog.setup = setup;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    setup = dialog.setup;
    return true;
}
