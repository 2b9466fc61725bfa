/*
 * Edits the pose sets in two grids, sets above and poses below, and leaves CPoses untouched until
 * OK writes the result back. Each set row carries an id in its row data that leads to a RowRecord
 * with the set's key and poses; the description is held in the grid cell alone. The pose grid
 * belongs to the set row in m_setRow: StorePoses writes it back to that row's record, and
 * LoadPoses moves m_setRow to the focused row and refills the grid. A change of set must therefore
 * store first and load afterwards, as WindowProc does when the set grid reports a row change.
 */
#include "plenwick/match/poses/PoseSetsDlg.h"

#include "plenwick/details/values/UniqueKey.h"
#include "shared/controls/GridCtrl.h"
#include "shared/controls/GridTypes.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/window/SystemInfo.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace
{
constexpr UINT SetGridId = 3481;
constexpr UINT PoseGridId = 3486;
} // namespace

CPoseSetsDlg::CPoseSetsDlg(CPoses& poses, QWidget* parent) : QDialog(parent), m_posesSettings(poses)
{
    setObjectName(QStringLiteral("dialog722"));
    setWindowTitle(QStringLiteral("Pose Sets"));
    // 199 x 191 dialog units.
    const LONG base = GetDialogBaseUnits();
    // With base units of 8 by 16 pixels this gives 199 * 8 / 4 = 398 by 191 * 16 / 8 = 382 pixels.
    resize(199 * LOWORD(base) / 4, 191 * HIWORD(base) / 8);
    auto* layout = new QGridLayout(this);
    m_sets = new CGridCtrl(this);
    m_sets->Create(RECT{0, 0, 220, 90}, this, SetGridId);
    m_sets->setObjectName(QStringLiteral("grid3481"));
    m_sets->setWindowTitle(QStringLiteral("Description"));
    m_poses = new CGridCtrl(this);
    m_poses->Create(RECT{0, 0, 220, 120}, this, PoseGridId);
    m_poses->setObjectName(QStringLiteral("grid3486"));
    m_poses->setWindowTitle(QStringLiteral("Pose"));
    // Makes a button as a child of the dialog, which deletes it, and files it in m_buttons, where
    // Button and UpdateButtons find it by id.
    auto button = [this](int id, const QString& text)
    {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QStringLiteral("button%1").arg(id));
        m_buttons[id] = b;
        return b;
    };
    QPushButton* setUp = button(3482, QString());
    setUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    QPushButton* setDown = button(3483, QString());
    setDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    QPushButton* poseUp = button(3489, QString());
    poseUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    QPushButton* poseDown = button(3490, QString());
    poseDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    QPushButton* newSet = button(3484, QStringLiteral("&New"));
    QPushButton* removeSet = button(3485, QStringLiteral("Remo&ve"));
    QPushButton* addPose = button(3487, QStringLiteral("&Add"));
    QPushButton* removePose = button(3488, QStringLiteral("&Remove"));
    QPushButton* ok = button(1, QStringLiteral("OK"));
    ok->setDefault(true);
    QPushButton* cancel = button(2, QStringLiteral("Cancel"));

    auto* setLabel = new QLabel(QStringLiteral("Set &list"), this);
    setLabel->setBuddy(m_sets);
    layout->addWidget(setLabel, 0, 0);
    layout->addWidget(m_sets, 1, 0, 3, 1);
    auto* setArrows = new QHBoxLayout();
    setArrows->addWidget(setUp);
    setArrows->addWidget(setDown);
    layout->addLayout(setArrows, 1, 1);
    layout->addWidget(newSet, 2, 1);
    layout->addWidget(removeSet, 3, 1);
    auto* poseLabel = new QLabel(QStringLiteral("&Poses in set"), this);
    poseLabel->setBuddy(m_poses);
    layout->addWidget(poseLabel, 4, 0);
    layout->addWidget(m_poses, 5, 0, 3, 1);
    auto* poseArrows = new QHBoxLayout();
    poseArrows->addWidget(poseUp);
    poseArrows->addWidget(poseDown);
    layout->addLayout(poseArrows, 5, 1);
    layout->addWidget(addPose, 6, 1);
    layout->addWidget(removePose, 7, 1);
    auto* bottom = new QHBoxLayout();
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom, 8, 0, 1, 2);

    connect(newSet, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(removeSet, &QPushButton::clicked, this, [this] { OnRemoveSet(); });
    connect(setUp, &QPushButton::clicked, this, [this] { OnMoveSet(-1); });
    connect(setDown, &QPushButton::clicked, this, [this] { OnMoveSet(1); });
    connect(addPose, &QPushButton::clicked, this, [this] { OnAddPose(); });
    connect(removePose, &QPushButton::clicked, this, [this] { OnRemovePose(); });
    connect(poseUp, &QPushButton::clicked, this, [this] { OnMovePose(-1); });
    connect(poseDown, &QPushButton::clicked, this, [this] { OnMovePose(1); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    try
    {
        // The buttons must exist before the grids are filled: a row change reported from here on
        // ends in UpdateButtons, which dereferences them.
        SetUpGrid(m_sets);
        SetUpGrid(m_poses);
        m_sets->SetRedraw(false);
        for (const CPoses::PoseSet& set : m_posesSettings.Sets)
            AddSetRow(set);
        m_sets->SetFocusRow(0);
        m_sets->SetRedraw(true);
        LoadPoses();
        UpdateButtons();
    }
    catch (...)
    {
        ReportCurrentException();
    }
}

CPoseSetsDlg::~CPoseSetsDlg() = default;

QPushButton* CPoseSetsDlg::Button(int id) const
{
    // Uses find rather than operator[], so an unknown id gives null and leaves no empty entry in
    // the map.
    const auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

// Gives the grid one fixed header row and one fixed column, so in both grids data rows count from
// 1 and the text sits in column 1.
void CPoseSetsDlg::SetUpGrid(CGridCtrl* grid)
{
    grid->SetColumnCount(2);
    grid->SetFixedRowCount(1);
    grid->SetFixedColumnCount(1);
    grid->HeaderSort = false;
    grid->ListMode = true;
    grid->SingleRowSelection = true;
    const LONG units = GetDialogBaseUnits();
    // At base units of 8 by 16 the header is 9 * 16 / 8 = 18 pixels high and the fixed column 6.5
    // * 8 / 4 = 13 wide.
    grid->SetRowHeight(0, int(9.0 * HIWORD(units) / 8));
    grid->SetColumnWidth(0, int(6.5 * LOWORD(units) / 4));
    // The header text is the grid's window title up to the first bar, so the title must be set
    // before this call.
    grid->SetItemText(0, 1, grid->windowTitle().section(QLatin1Char('|'), 0, 0));
    grid->SetItemFormat(0, 1, grid::DT_VCENTER | grid::DT_SINGLELINE);
    grid->ExpandColumnToFit();
}

// Ids come from a counter that never goes back, so the id of a deleted row cannot lead to the
// record of a later one.
int CPoseSetsDlg::AddSetRow(const CPoses::PoseSet& set)
{
    const LONG id = m_nextId++;
    m_records[id] = RowRecord{set.key, set.poses};
    const int row = m_sets->InsertRow(QString());
    m_sets->SetItemText(row, 1, set.description);
    m_sets->SetRowData(row, Variant(id));
    return row;
}

// Goes from row to record through the id in the row data, not the row number, and gives null for
// the header, a row out of range (such as m_setRow at -1) or a row without a known id. The pointer
// stays good until that id is erased from m_records, since map entries do not move.
CPoseSetsDlg::RowRecord* CPoseSetsDlg::Record(int row)
{
    if (row < 1 || row >= m_sets->GetRowCount())
        return nullptr;
    const Variant data = m_sets->GetRowData(row);
    const auto it = data.vt == VT_I4 ? m_records.find(data.lVal) : m_records.end();
    return it == m_records.end() ? nullptr : &it->second;
}

// Throws away what the pose grid shows, so unsaved poses must have gone through StorePoses before.
// With no set focused the grid stays empty and the next StorePoses writes nothing.
void CPoseSetsDlg::LoadPoses()
{
    m_poses->DeleteNonFixedRows();
    m_setRow = m_sets->GetFocusCell().row;
    if (const RowRecord* record = Record(m_setRow))
        for (const QString& pose : record->poses)
        {
            const int row = m_poses->InsertRow(QString());
            m_poses->SetItemText(row, 1, pose);
        }
}

void CPoseSetsDlg::StorePoses()
{
    // Closes the in-place editor before the cells are read below.
    m_poses->EndEditing();
    if (RowRecord* record = Record(m_setRow))
    {
        record->poses.clear();
        for (int row = 1; row < m_poses->GetRowCount(); ++row)
            record->poses << m_poses->GetItemText(row, 1);
    }
}

void CPoseSetsDlg::FocusRow(CGridCtrl* grid, int row)
{
    grid->SetFocusRow(row, true);
    grid->SetFocusCell(row, 1);
    grid->EnsureVisible(row, 1);
}

// Row 0 is the header, so a focus row of 0 or less turns off all seven buttons. With three sets
// the grid has 4 rows: focus on row 3 allows up (3 > 1) but not down (3 + 1 < 4 fails). Each id
// used here must have been made in the constructor, because operator[] would yield a null pointer
// for a missing one.
void CPoseSetsDlg::UpdateButtons()
{
    const int s = m_sets->GetFocusCell().row;
    const int p = m_poses->GetFocusCell().row;
    m_buttons[3487]->setEnabled(s > 0);
    m_buttons[3485]->setEnabled(s > 0);
    m_buttons[3488]->setEnabled(p > 0);
    m_buttons[3482]->setEnabled(s > 1);
    m_buttons[3483]->setEnabled(s > 0 && s + 1 < m_sets->GetRowCount());
    m_buttons[3489]->setEnabled(p > 1);
    m_buttons[3490]->setEnabled(p > 0 && p + 1 < m_poses->GetRowCount());
}

void CPoseSetsDlg::OnNew()
{
    // Saves the shown poses while m_setRow still names their set; LoadPoses below then switches to
    // the new, empty one.
    StorePoses();
    const int row = AddSetRow(CPoses::PoseSet{NewUniqueKey(), QString(), {}});
    FocusRow(m_sets, row);
    m_sets->EditFocusCell();
    LoadPoses();
    UpdateButtons();
}

void CPoseSetsDlg::OnRemoveSet()
{
    const int row = m_sets->GetFocusCell().row;
    if (row > 0)
    {
        m_sets->EndEditing();
        // Detaches the pose grid first: the poses shown belong to the set being deleted, and a row
        // change reported during the deletion must not store them in another set that has moved to
        // this row number. They are dropped with the record, which WindowProc erases.
        m_setRow = -1;
        m_sets->DeleteRow(row);
    }
    LoadPoses();
    UpdateButtons();
}

void CPoseSetsDlg::OnMoveSet(int step)
{
    StorePoses();
    // The poses are stored by now. With m_setRow at -1, a row change reported during the swap
    // cannot write them to the set that has taken over the old row number.
    m_setRow = -1;
    const int row = m_sets->GetFocusCell().row;
    const int other = row + step;
    if (row > 0 && other > 0 && other < m_sets->GetRowCount())
    {
        m_sets->SwapRows(row, other);
        m_sets->SetFocusCell(-1, -1);
        FocusRow(m_sets, other);
        LoadPoses();
    }
    UpdateButtons();
}

void CPoseSetsDlg::OnAddPose()
{
    // A pose needs a set to belong to. The new row lives in the grid alone until the next
    // StorePoses.
    if (!Record(m_sets->GetFocusCell().row))
        return;
    const int row = m_poses->InsertRow(QString());
    FocusRow(m_poses, row);
    m_poses->EditFocusCell();
    UpdateButtons();
}

void CPoseSetsDlg::OnRemovePose()
{
    const int row = m_poses->GetFocusCell().row;
    if (row > 0)
    {
        m_poses->EndEditing();
        m_poses->DeleteRow(row);
    }
    UpdateButtons();
}

void CPoseSetsDlg::OnMovePose(int step)
{
    const int row = m_poses->GetFocusCell().row;
    const int other = row + step;
    if (row > 0 && other > 0 && other < m_poses->GetRowCount())
    {
        // The editor is closed while its row is still in place, before the rows trade positions.
        m_poses->EndEditing();
        m_poses->SwapRows(row, other);
        m_poses->SetFocusCell(-1, -1);
        FocusRow(m_poses, other);
    }
    UpdateButtons();
}

// Replaces the sets in CPoses with the grid's rows from top to bottom. StorePoses has to come
// first, as the loop takes the poses from the records and not from the pose grid.
void CPoseSetsDlg::OnOK()
{
    StorePoses();
    m_posesSettings.ClearSets();
    m_sets->EndEditing();
    bool currentFound = false;
    for (int row = 1; row < m_sets->GetRowCount(); ++row)
        if (const RowRecord* record = Record(row))
        {
            m_posesSettings.AddSet(CPoses::PoseSet{record->key, m_sets->GetItemText(row, 1), record->poses});
            currentFound = currentFound || record->key == m_posesSettings.CurrentSet;
        }
    accept();
    // Reached when the current set was removed here, or when no row has its key. The field is
    // written and the event sent by hand, without the PosesChangeEvent that SetCurrentSet would
    // add.
    if (!currentFound)
    {
        m_posesSettings.CurrentSet.clear();
        const PosesCurrentSetChange change;
        m_posesSettings.Notify(&change);
    }
    // Sent last, when Sets is complete, so a receiver reading CPoses sees the whole new list.
    const PosesSetsChange sets;
    m_posesSettings.Notify(&sets);
}

LRESULT CPoseSetsDlg::WindowProc(UINT message, WPARAM, LPARAM lParam)
{
    // The casts below hold for WM_NOTIFY alone, where lParam points to a notification header.
    if (message != WM_NOTIFY)
        return 0;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    const auto* notify = reinterpret_cast<const CGridCtrl::NOTIFY*>(lParam);
    try
    {
        if (header->idFrom == SetGridId && int(header->code) == grid::GVN_ROWSCHANGED)
        {
            // The focus has already moved but m_setRow has not. Going from set row 1 to 3,
            // StorePoses still writes to row 1, then LoadPoses sets m_setRow to 3 and shows that
            // set.
            StorePoses();
            LoadPoses();
            UpdateButtons();
        }
        else if (header->idFrom == PoseGridId && int(header->code) == grid::GVN_ROWSCHANGED)
            UpdateButtons();
        else if (header->idFrom == SetGridId && int(header->code) == grid::GVN_DELETINGROW)
        {
            // Drops the record along with its row, so m_records keeps no entry for a deleted set.
            const Variant data = m_sets->GetRowData(notify->row);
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
