/*
 * Edits the program's column layout in a checkable list and writes it back only on OK. The list
 * itself is the working copy: row order is column order, the tick is visibility, and the item type
 * holds the column id. Selection changes lead to reset, which sets the arrow buttons, and both
 * arrows lead to Move, which shifts the selected rows and calls reset again.
 */
#include "plenwick/details/pages/DetailsDataColumnsDlg.h"

#include "plenwick/details/pages/DetailsColumnTitles.h"
#include "plenwick/settings/Options.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

// The old state is taken in the initializer list, before the body disables the window. So a second
// disabler on the same window finds it disabled and leaves it so for the first one to enable. A
// null window is accepted and ignored.
ParentWindowDisabler::ParentWindowDisabler(QWidget* window)
    : m_window(window), m_wasDisabled(window && !window->isEnabled())
{
    if (m_window)
        m_window->setEnabled(false);
}

ParentWindowDisabler::~ParentWindowDisabler()
{
    if (m_window && !m_wasDisabled)
        m_window->setEnabled(true);
}

// The base class gets no parent, so nothing in Qt's object tree deletes the dialog; its creator
// owns it.
DetailsDataColumnsDlg::DetailsDataColumnsDlg(QWidget* parent)
    : QDialog(nullptr), m_opener(parent), m_list(new QListWidget(this)), m_up(new QPushButton(this)),
      m_down(new QPushButton(this))
{
    setObjectName(QStringLiteral("DetailsDataColumnsDlg"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_up->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    m_down->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    m_up->setObjectName(QStringLiteral("up"));
    m_down->setObjectName(QStringLiteral("down"));
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_up);
    buttons->addWidget(m_down);
    auto* row = new QHBoxLayout;
    row->addWidget(m_list);
    row->addLayout(buttons);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("* special field, if defined"), this));
    layout->addWidget(box);

    for (const DetailsColumn& entry : GetOptions().detailsColumns)
    {
        const DetailsColumnTitle title = GetDetailsColumnTitle(entry.id);
        // Passing the list appends the item. The id goes in as the item's type, from which accept
        // reads it back.
        auto* item = new QListWidgetItem(title.title, m_list, entry.id);
        item->setToolTip(title.description);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.visible ? Qt::Checked : Qt::Unchecked);
        QFont font = item->font();
        if (title.bold)
            font.setWeight(75);
        font.setItalic(title.italic);
        item->setFont(font);
    }
    connect(m_list, &QListWidget::itemSelectionChanged, this, &DetailsDataColumnsDlg::reset);
    connect(m_up, &QPushButton::clicked, this, &DetailsDataColumnsDlg::moveUp);
    connect(m_down, &QPushButton::clicked, this, &DetailsDataColumnsDlg::moveDown);
    connect(box, &QDialogButtonBox::accepted, this, &DetailsDataColumnsDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &DetailsDataColumnsDlg::reject);
    reset();
}

DetailsDataColumnsDlg::~DetailsDataColumnsDlg() = default;

void DetailsDataColumnsDlg::reset()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // Both start values lie outside the list, so the first selected row replaces them.
    int lowest = m_list->count(), highest = -1;
    for (QListWidgetItem* item : selected)
    {
        lowest = std::min(lowest, m_list->row(item));
        highest = std::max(highest, m_list->row(item));
    }
    m_up->setEnabled(!selected.isEmpty() && lowest > 0);
    m_down->setEnabled(!selected.isEmpty() && highest + 1 < m_list->count());
}

void DetailsDataColumnsDlg::Move(bool up)
{
    QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    // selectedItems promises no row order, and the moves below depend on one.
    std::sort(selected.begin(), selected.end(),
              [&](QListWidgetItem* a, QListWidgetItem* b) { return m_list->row(a) < m_list->row(b); });
    const int lowest = m_list->row(selected.front()), highest = m_list->row(selected.back());
    // The selection stops as a whole at the edge: with rows 0 and 2 selected, moving up does
    // nothing, not even for row 2.
    if (up ? lowest == 0 : highest + 1 >= m_list->count())
        return;
    QListWidgetItem* current = m_list->currentItem();
    if (!up)
        std::reverse(selected.begin(), selected.end());
    // Gaps in the selection close as it moves. With B and D selected in A B C D E, up starts at
    // position 0 and gives B A C D E, then B D A C E. Down runs from the bottom, starts at
    // position 4 and gives A B C E D, then A C E B D.
    int position = up ? lowest - 1 : highest + 1;
    for (QListWidgetItem* item : selected)
    {
        // takeItem hands the item over without deleting it and insertItem gives it back to the
        // list, so the pointers in `selected` stay valid.
        QListWidgetItem* taken = m_list->takeItem(m_list->row(item));
        m_list->insertItem(position, taken);
        position += up ? 1 : -1;
    }
    // Taking items out disturbs the current item and the selection. NoUpdate restores the first
    // without touching the second, which is rebuilt below.
    if (current)
        m_list->setCurrentItem(current, QItemSelectionModel::NoUpdate);
    m_list->clearSelection();
    for (QListWidgetItem* item : selected)
        item->setSelected(true);
    reset();
}

void DetailsDataColumnsDlg::moveUp()
{
    Move(true);
}

void DetailsDataColumnsDlg::moveDown()
{
    Move(false);
}

void DetailsDataColumnsDlg::accept()
{
    std::vector<DetailsColumn> layout;
    for (int i = 0; i < m_list->count(); ++i)
    {
        const QListWidgetItem* item = m_list->item(i);
        layout.push_back({item->type(), item->checkState() == Qt::Checked});
    }
    GetOptions().detailsColumns = std::move(layout);
    QDialog::accept();
}

bool DetailsDataColumnsDlg::RunModal()
{
    // Lives until the function returns, so the opener is enabled only after the dialog is hidden.
    ParentWindowDisabler disabler(m_opener ? m_opener->window() : nullptr);
    if (m_opener)
    {
        const QRect over = m_opener->window()->frameGeometry();
        // The size must be settled before the move, as centering uses the dialog's own rectangle.
        adjustSize();
        move(over.center() - rect().center());
    }
    // A window of its own (not a child of the opener's), so that disabling the opener leaves
    // the dialog usable.
    setWindowModality(Qt::ApplicationModal);
    const int result = exec();
    hide();
    return result == QDialog::Accepted;
}
