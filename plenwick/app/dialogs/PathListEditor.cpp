/*
 * Edits one ordered list of folder paths in a single-column grid with buttons to move, add, remove
 * and browse. The grid itself is the working state: the constructor fills it, the handlers change
 * it and Paths reads it back, so the caller's list stays untouched until the caller stores the
 * result. Handlers that change rows finish through SelectRow, which also brings the button states
 * up to date.
 */
#include "plenwick/app/dialogs/PathListEditor.h"

#include "shared/foundation/UiServices.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>

namespace
{
QPushButton* Button(const QString& text, int id, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("button%1").arg(id));
    button->setAutoDefault(false);
    return button;
}
} // namespace

COptionsPathsPpgDlg::COptionsPathsPpgDlg(const QStringList& paths, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dialog572"));
    auto* layout = new QGridLayout(this);
    m_grid = new QTableWidget(0, 1, this);
    m_grid->setObjectName(QStringLiteral("grid3070"));
    m_grid->horizontalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->verticalHeader()->setMinimumWidth(16);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_grid, 0, 0, 6, 1);

    m_up = Button(QString(), 3071, this);
    m_up->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    m_down = Button(QString(), 3072, this);
    m_down->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    m_new = Button(QStringLiteral("&New"), 3073, this);
    m_remove = Button(QStringLiteral("&Remove"), 3074, this);
    m_browse = Button(QStringLiteral("..."), 3173, this);
    layout->addWidget(m_up, 0, 1);
    layout->addWidget(m_down, 1, 1);
    layout->addWidget(m_new, 2, 1);
    layout->addWidget(m_remove, 3, 1);
    layout->addWidget(m_browse, 4, 1);
    auto* hint = new QLabel(QStringLiteral("Use @+ to substitute job name, @<field> for a file field"), this);
    hint->setObjectName(QStringLiteral("static3084"));
    layout->addWidget(hint, 6, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Used with ZQB files only"), this), 7, 0, 1, 2);

    // The rows are added before the signals are connected, so the first button update is the
    // explicit call at the end.
    for (const QString& path : paths)
        AddRow(path);

    connect(m_up, &QPushButton::clicked, this, [this] { OnUp(); });
    connect(m_down, &QPushButton::clicked, this, [this] { OnDown(); });
    connect(m_new, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(m_grid, &QTableWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    UpdateButtons();
}

// Appends the path as the last row; the grid owns the new item and deletes it with the row.
void COptionsPathsPpgDlg::AddRow(const QString& path)
{
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    m_grid->setItem(row, 0, new QTableWidgetItem(path));
}

// Returns the paths from top to bottom. A row left blank is returned as an empty string, so the
// result has one entry per row.
QStringList COptionsPathsPpgDlg::Paths() const
{
    QStringList paths;
    for (int row = 0; row < m_grid->rowCount(); ++row)
    {
        const QTableWidgetItem* item = m_grid->item(row, 0);
        paths << (item ? item->text() : QString());
    }
    return paths;
}

// The grid allows a single selected row, so the top of the first range is that row; -1 means none.
int COptionsPathsPpgDlg::SelectedRow() const
{
    const QList<QTableWidgetSelectionRange> ranges = m_grid->selectedRanges();
    return ranges.isEmpty() ? -1 : ranges.first().topRow();
}

void COptionsPathsPpgDlg::SelectRow(int row)
{
    // Rows out of range clear the selection, which lets OnRemove pass -1 once the grid is empty.
    if (row < 0 || row >= m_grid->rowCount())
        m_grid->clearSelection();
    else
    {
        m_grid->selectRow(row);
        m_grid->setCurrentCell(row, 0);
    }
    // Called directly because the row count can change while the selected row number stays the
    // same, and the Down button depends on both.
    UpdateButtons();
}

void COptionsPathsPpgDlg::SwapRows(int a, int b)
{
    // Both items are taken out first: takeItem hands over ownership, whereas setItem on an
    // occupied cell deletes the item already there.
    QTableWidgetItem* first = m_grid->takeItem(a, 0);
    QTableWidgetItem* second = m_grid->takeItem(b, 0);
    m_grid->setItem(a, 0, second);
    m_grid->setItem(b, 0, first);
}

// The selection follows the moved path, so repeated clicks carry it further up. Row 0 and no
// selection (-1) do nothing.
void COptionsPathsPpgDlg::OnUp()
{
    const int row = SelectedRow();
    if (row <= 0)
        return;
    SwapRows(row, row - 1);
    SelectRow(row - 1);
}

void COptionsPathsPpgDlg::OnDown()
{
    const int row = SelectedRow();
    if (row < 0 || row + 1 >= m_grid->rowCount())
        return;
    SwapRows(row, row + 1);
    SelectRow(row + 1);
}

void COptionsPathsPpgDlg::OnNew()
{
    AddRow(QString());
    const int row = m_grid->rowCount() - 1;
    SelectRow(row);
    // Opens the blank cell for typing at once; the row must be in the grid before it can be
    // edited.
    m_grid->editItem(m_grid->item(row, 0));
}

void COptionsPathsPpgDlg::OnRemove()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    m_grid->removeRow(row);
    // Selects the row that moved into the gap, or the new last one. Removing row 2 of three gives
    // min(2, 1) = 1; removing the sole row gives -1 and clears the selection.
    SelectRow(std::min(row, m_grid->rowCount() - 1));
}

void COptionsPathsPpgDlg::OnBrowse()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    QString chosen;
    const QTableWidgetItem* item = m_grid->item(row, 0);
    // The present path is passed along to the folder chooser. On success setItem deletes the old
    // item, so the item pointer must not be used after it.
    if (GetUiServices().BrowseForFolder(QString(), item ? item->text() : QString(), chosen))
        m_grid->setItem(row, 0, new QTableWidgetItem(chosen));
    UpdateButtons();
}

// Uses the same limits as OnUp and OnDown. With one row selected in a grid of one, Remove and
// browse are enabled and both arrows are disabled.
void COptionsPathsPpgDlg::UpdateButtons()
{
    const int row = SelectedRow();
    m_remove->setEnabled(row >= 0);
    m_browse->setEnabled(row >= 0);
    m_up->setEnabled(row > 0);
    m_down->setEnabled(row >= 0 && row + 1 < m_grid->rowCount());
}
