// The LUT editor dialog.
#include "plenwick/imaging/dialogs/LUTsDlg.h"

#include "plenwick/details/values/UniqueKey.h"
#include "shared/controls/GridCtrl.h"
#include "shared/controls/GridTypes.h"
#include "shared/foundation/MyException.h"
#include "shared/imaging/ToneCurve.h"
#include "shared/window/SystemInfo.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cstring>

namespace
{
// Identifies the grid twice: when it is created and when WindowProc filters notifications by
// sender.
constexpr UINT GridId = 2503;
}

// ---- The editor

CLutEditorCtl::CLutEditorCtl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("control2504"));
    auto* form = new QFormLayout(this);
    // The order is the curve index used everywhere in the editor: curve k occupies the 256 table
    // entries starting at k * 256.
    const char* names[] = {"&Master:", "&Red:", "&Green:", "&Blue:"};
    for (int k = 0; k < 4; ++k)
    {
        auto* spin = new QDoubleSpinBox(this);
        spin->setObjectName(QStringLiteral("gamma%1").arg(k));
        spin->setRange(0.1, 10.0);
        spin->setSingleStep(0.05);
        spin->setDecimals(2);
        spin->setValue(1.0);
        form->addRow(QString::fromLatin1(names[k]), spin);
        m_gamma[size_t(k)] = spin;
        // Connected after the range and start value are set, so building the control does not
        // reach OnGamma and overwrite a curve.
        QObject::connect(spin, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                         [this, k] { OnGamma(k); });
    }
    setMinimumSize(160, 140);
}

// A table does not tell which gamma made it, so the boxes go back to 1.00 while the table is kept
// as given. m_setting keeps OnGamma from replacing curves during that reset.
void CLutEditorCtl::SetLut(const Lut& lut)
{
    m_lut = lut;
    m_setting = true;
    for (QDoubleSpinBox* spin : m_gamma)
        spin->setValue(1.0);
    m_setting = false;
    update();
}

// Rebuilds one whole curve from its gamma alone. The previous contents of that curve, including a
// loaded one, are replaced and not adjusted; the other three stay as they are.
void CLutEditorCtl::OnGamma(int curve)
{
    if (m_setting)
        return;
    ToneCurve c;
    c.gammaMid = c.gammaStart = c.gammaEnd = float(m_gamma[size_t(curve)]->value());
    std::array<uint8_t, 256> table;
    BuildToneCurve(c, table);
    // Curve 2, for example, fills entries 512 to 767.
    std::memcpy(m_lut.table.data() + curve * 256, table.data(), 256);
    update();
}

void CLutEditorCtl::paintEvent(QPaintEvent*)
{
    // The four curves over the lower part of the control.
    QPainter p(this);
    // Each curve gets a square of 64 by 64 pixels, side by side. Every fourth entry is drawn and
    // values are divided by 4: entry 129 of curve 1 with value 200 lands at x = 32 + 64 = 96, 50
    // pixels above the bottom. Value 255 gives 63, the top row.
    const QRect area(0, height() - 64, 64 * 4, 64);
    const QColor colours[] = {Qt::black, Qt::red, Qt::darkGreen, Qt::blue};
    for (int k = 0; k < 4; ++k)
    {
        p.setPen(colours[k]);
        for (int i = 1; i < 256; i += 4)
            p.drawPoint(area.left() + i / 4 + k * 64, area.bottom() - m_lut.table[size_t(k * 256 + i)] / 4);
    }
}

// ---- The dialog

CLUTsDlg::CLUTsDlg(LutList& list, bool mode, const QString& selectKey, QWidget* parent)
    : QDialog(parent), m_list(list), m_mode(mode)
{
    setObjectName(QStringLiteral("dialog176"));
    setWindowTitle(QStringLiteral("Look Up Table (LUT) Editor"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout();
    m_grid = new CGridCtrl(this);
    m_grid->Create(RECT{0, 0, 220, 200}, this, GridId);
    m_grid->setObjectName(QStringLiteral("grid2503"));
    m_grid->setWindowTitle(QStringLiteral("Description"));
    left->addWidget(m_grid, 1);
    auto* buttons = new QHBoxLayout();
    m_new = new QPushButton(QStringLiteral("&New"), this);
    m_new->setObjectName(QStringLiteral("button2505"));
    m_remove = new QPushButton(QStringLiteral("&Remove"), this);
    m_remove->setObjectName(QStringLiteral("button2506"));
    m_up = new QPushButton(style()->standardIcon(QStyle::SP_ArrowUp), QString(), this);
    m_up->setObjectName(QStringLiteral("button2507"));
    m_down = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), QString(), this);
    m_down->setObjectName(QStringLiteral("button2509"));
    for (QPushButton* b : {m_new, m_remove, m_up, m_down})
        buttons->addWidget(b);
    left->addLayout(buttons);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout();
    auto* values = new QGroupBox(QStringLiteral("Values"), this);
    auto* valuesLayout = new QVBoxLayout(values);
    m_editor = new CLutEditorCtl(values);
    valuesLayout->addWidget(m_editor);
    right->addWidget(values, 1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    right->addWidget(box);
    layout->addLayout(right);
    QObject::connect(box, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    QObject::connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QObject::connect(m_new, &QPushButton::clicked, this, [this] { OnNew(); });
    QObject::connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    QObject::connect(m_up, &QPushButton::clicked, this, [this] { OnMove(-1); });
    QObject::connect(m_down, &QPushButton::clicked, this, [this] { OnMove(1); });

    // Two columns: the fixed one and the descriptions; one fixed header row.
    m_grid->SetColumnCount(2);
    m_grid->SetFixedRowCount(1);
    m_grid->SetFixedColumnCount(1);
    // Converts dialog units to pixels: a quarter of the base width and an eighth of the base
    // height each. With base units of 8 by 16 the column is 13 pixels wide and the header row 18
    // high.
    const LONG units = GetDialogBaseUnits();
    m_grid->SetColumnWidth(0, int(6.5 * LOWORD(units) / 4));
    m_grid->SetRowHeight(0, int(9.0 * HIWORD(units) / 8));
    // The header text comes from the grid's window title, up to the first bar character if there
    // is one.
    m_grid->SetItemText(0, 1, m_grid->windowTitle().section(QLatin1Char('|'), 0, 0));
    m_grid->ExpandColumnToFit();
    int select = -1;
    for (const LutRef& lut : m_list.luts)
    {
        const int row = AppendRow(lut);
        // The first matching row wins if a key occurs twice. Without a match select stays -1 and
        // SelectRow does nothing, so UpdateButtons is called separately below.
        if (select < 0 && lut.key == selectKey)
            select = row;
    }
    SelectRow(select);
    UpdateButtons();
}

CLUTsDlg::~CLUTsDlg() = default;

// Links a row to its copy by a running id and not by row number, because moving and deleting rows
// changes the numbers. Ids are not reused after a removal.
int CLUTsDlg::AppendRow(const LutRef& lut)
{
    const LONG id = m_nextId++;
    m_copies[id] = lut;
    const int row = m_grid->InsertRow(QString());
    m_grid->SetItemText(row, 1, lut.description);
    m_grid->SetRowData(row, Variant(id));
    return row;
}

// Returns null for the header row, a row out of range, data that is no id, and an id already
// erased. Callers can therefore pass m_shown while it is -1. The pointer stays valid while other
// entries of the map come and go.
LutRef* CLUTsDlg::RowCopy(int row)
{
    if (row < 1 || row >= m_grid->GetRowCount())
        return nullptr;
    const Variant data = m_grid->GetRowData(row);
    const auto it = data.vt == VT_I4 ? m_copies.find(data.lVal) : m_copies.end();
    return it == m_copies.end() ? nullptr : &it->second;
}

int CLUTsDlg::SelectedRow() const
{
    return m_grid->GetFocusCell().row;
}

void CLUTsDlg::SelectRow(int row)
{
    if (row < 1)
        return;
    m_grid->SetFocusRow(row, true);
    // Called directly so that the editor follows whether or not the grid sends a notification. If
    // it did, m_shown already equals the row and this call returns at once.
    OnSelChange(row);
}

// Editor changes reach a copy only here, so this must run before m_shown changes or the shown row
// moves.
void CLUTsDlg::TakeFromEditor()
{
    if (LutRef* shown = RowCopy(m_shown))
        shown->SetLut(m_editor->GetLut());
}

void CLUTsDlg::OnSelChange(int row)
{
    if (row == m_shown)
        return;
    TakeFromEditor();
    m_shown = row;
    if (LutRef* lut = RowCopy(row))
        m_editor->SetLut(lut->GetLut());
    UpdateButtons();
}

void CLUTsDlg::OnNew()
{
    // Must come before m_shown is reset below, otherwise the changes to the row shown so far would
    // be lost.
    TakeFromEditor();
    LutRef lut;
    lut.key = NewUniqueKey();
    lut.SetMode(m_mode);
    lut.GetLut(); // a new, empty table
    const int row = AppendRow(lut);
    m_shown = -1;
    SelectRow(row);
    m_grid->SetFocusCell(row, 1);
    m_grid->EditFocusCell();
    UpdateButtons();
}

void CLUTsDlg::OnRemove()
{
    const int row = SelectedRow();
    if (row < 1)
        return;
    // The id is read from the row, so the copy has to be erased before the row is deleted. A
    // non-null RowCopy also proves that the data is a LONG.
    if (RowCopy(row))
        m_copies.erase(m_grid->GetRowData(row).lVal);
    m_grid->DeleteRow(row);
    m_shown = -1;
    UpdateButtons();
}

void CLUTsDlg::OnMove(int step)
{
    const int row = SelectedRow();
    const int other = row + step;
    // Row 0 is the header, so row 1 cannot go up. With three LUTs the row count is 4, and row 3
    // cannot go down to 4.
    if (row < 1 || other < 1 || other >= m_grid->GetRowCount())
        return;
    // Before the swap, while m_shown still names the edited row; afterwards the table would be
    // written into its neighbour's copy.
    TakeFromEditor();
    m_grid->SwapRows(row, other);
    m_shown = -1; // shown again when the selection arrives
    SelectRow(other);
    UpdateButtons();
}

void CLUTsDlg::UpdateButtons()
{
    const int row = SelectedRow();
    const int rows = m_grid->GetRowCount();
    const bool data = row > 0 && row < rows;
    m_remove->setEnabled(data);
    m_editor->setEnabled(data);
    m_up->setEnabled(data && row > 1);
    m_down->setEnabled(data && row + 1 < rows);
}

// Rebuilds the caller's list from the rows in their current order. Until this point the list is
// only read, so Cancel leaves it unchanged. With no row shown the result key stays unset.
void CLUTsDlg::OnOK()
{
    TakeFromEditor();
    if (LutRef* shown = RowCopy(m_shown))
        m_resultKey = shown->key;
    m_list.luts.clear();
    for (int row = 1; row < m_grid->GetRowCount(); ++row)
        if (LutRef* copy = RowCopy(row))
        {
            // Descriptions are edited in the grid cells and do not reach the copies before this
            // line.
            copy->description = m_grid->GetItemText(row, 1);
            m_list.luts.push_back(*copy);
        }
    accept();
}

LRESULT CLUTsDlg::WindowProc(UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_NOTIFY)
        return 0;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->idFrom != GridId)
        return 0;
    const auto* notify = reinterpret_cast<const CGridCtrl::NOTIFY*>(lParam);
    if (int(header->code) == grid::GVN_ROWSCHANGED)
        OnSelChange(SelectedRow());
    else if (int(header->code) == grid::GVN_DELETINGROW)
    {
        // The row's copy goes with it.
        const Variant data = m_grid->GetRowData(notify->row);
        if (data.vt == VT_I4)
            m_copies.erase(data.lVal);
    }
    return 0;
}
