/*
 * Edits a layout's cut marks in a table of offsets and hard flags, in inches (unit 3) or
 * millimetres (unit 4). FillGrid writes the marks to the table and ReadGrid reads them back; a
 * change of unit passes through both, with a conversion between. Because cells show rounded text,
 * m_held keeps each row's exact offset, or NaN once the text is to be read, and must stay in step
 * with the rows. m_marks changes only in accept.
 */
#include "shared/design/editor/DesignCutMarksDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// A stable sort keeps marks with equal offsets in their table order.
void SortCutMarks(std::vector<CutMark>& marks)
{
    std::stable_sort(marks.begin(), marks.end(),
                     [](const CutMark& a, const CutMark& b) { return a.offset < b.offset; });
}

// Knows only units 3 and 4: a target of 3 divides, any other multiplies. The result is rounded to
// float, so 2 inches become the float nearest 50.8, and converting that back gives 2 again.
double ConvertCutMarkOffset(double offset, LONG from, LONG to)
{
    if (from == to)
        return offset;
    const float single = float(offset);
    return double(float(to == 3 ? single / 25.4 : single * 25.4));
}

CDesignCutMarksDlg::CDesignCutMarksDlg(const CutMarks& marks, QWidget* parent)
    : QDialog(parent), m_marks(marks)
{
    setObjectName(QStringLiteral("633"));
    setWindowTitle(QStringLiteral("Cut Marks"));
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Cut along the "), this);
    auto* boxLayout = new QHBoxLayout(box);
    m_axis[0] = new QRadioButton(QStringLiteral("&Horizontal axis"), box);
    m_axis[0]->setObjectName(QStringLiteral("3193"));
    m_axis[1] = new QRadioButton(QStringLiteral("&Vertical axis"), box);
    m_axis[1]->setObjectName(QStringLiteral("3194"));
    boxLayout->addWidget(m_axis[0]);
    boxLayout->addWidget(m_axis[1]);
    layout->addWidget(box);
    auto* tableLabel = new QLabel(QStringLiteral("&Table"), this);
    layout->addWidget(tableLabel);
    m_grid = new QTableWidget(0, 2, this);
    tableLabel->setBuddy(m_grid);
    m_grid->setObjectName(QStringLiteral("3195"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Offset"), QStringLiteral("Hard")});
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(m_grid);
    auto* row = new QHBoxLayout;
    m_unitList = new QComboBox(this);
    m_unitList->setObjectName(QStringLiteral("3198"));
    m_unitList->addItem(QStringLiteral("inch"), 3);
    m_unitList->addItem(QStringLiteral("mm"), 4);
    auto* add = new QPushButton(QStringLiteral("&New"), this);
    add->setObjectName(QStringLiteral("3196"));
    m_remove = new QPushButton(QStringLiteral("&Remove"), this);
    m_remove->setObjectName(QStringLiteral("3197"));
    row->addWidget(m_unitList);
    row->addWidget(add);
    row->addWidget(m_remove);
    layout->addLayout(row);
    auto* notes = new QLabel(
        QStringLiteral(
            "Notes: Cut marks are not required for the start or end of a layout. By default cut marks are "
            "'Hard' and the layout will be printed as separate pages. To simply relay the cut mark "
            "information to the printer (if supported) uncheck the Hard option."),
        this);
    notes->setWordWrap(true);
    layout->addWidget(notes);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // accept() is virtual, so this reaches the override below, which stores the marks before
    // closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, &CDesignCutMarksDlg::OnNew);
    connect(m_remove, &QPushButton::clicked, this, &CDesignCutMarksDlg::OnRemove);
    // activated fires only on the user's choice, so setting the index further down does not start
    // a conversion.
    connect(m_unitList, qOverload<int>(&QComboBox::activated), this, &CDesignCutMarksDlg::OnUnitChange);
    connect(m_grid, &QTableWidget::currentCellChanged, this, &CDesignCutMarksDlg::UpdateRemove);
    // Filling the table also raises cellChanged. Without the m_filling test, FillGrid would wipe
    // the exact offsets it has just stored.
    connect(m_grid, &QTableWidget::cellChanged, this,
            [this](int r, int column)
            {
                // An offset the user edits is read from its text from now on.
                if (!m_filling && column == 0 && r < int(m_held.size()))
                    m_held[size_t(r)] = std::nan("");
            });

    m_axis[marks.axis ? 0 : 1]->setChecked(true);
    // Any unit other than 4 is treated as inches, without converting the offsets.
    const LONG unit = marks.unit == 4 ? 4 : 3;
    m_unitList->setCurrentIndex(unit == 4 ? 1 : 0);
    FillGrid(marks.Marks(), unit);
    UpdateRemove();
}

void CDesignCutMarksDlg::FillGrid(const std::vector<CutMark>& marks, LONG unit)
{
    m_filling = true;
    m_grid->setRowCount(int(marks.size()));
    m_held.assign(marks.size(), 0);
    for (size_t i = 0; i < marks.size(); ++i)
    {
        const double offset = marks[i].offset;
        m_held[i] = offset;
        // Only the display is shortened: 50.8 mm shows as "50" while m_held keeps 50.8, so
        // switching units does not add up the loss.
        const QString text = unit == 4 ? QString::number(static_cast<long long>(std::trunc(offset)))
                                       : QString::number(offset, 'g', 7);
        m_grid->setItem(int(i), 0, new QTableWidgetItem(text));
        auto* hard = new QTableWidgetItem;
        hard->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        hard->setCheckState(marks[i].hard ? Qt::Checked : Qt::Unchecked);
        m_grid->setItem(int(i), 1, hard);
    }
    m_gridUnits = unit;
    m_filling = false;
}

std::vector<CutMark> CDesignCutMarksDlg::ReadGrid() const
{
    std::vector<CutMark> marks;
    for (int r = 0; r < m_grid->rowCount(); ++r)
    {
        CutMark mark;
        const QTableWidgetItem* offset = m_grid->item(r, 0);
        // A held value wins over the text; NaN marks a row that was typed in or newly added. In
        // millimetres a typed "12.7" is then read as 12.
        const double held = r < int(m_held.size()) ? m_held[size_t(r)] : std::nan("");
        if (!std::isnan(held))
            mark.offset = held;
        else if (offset)
        {
            bool ok = false;
            const double typed = offset->text().trimmed().toDouble(&ok);
            // An empty or unreadable offset reads as 0; millimetres are whole numbers.
            mark.offset = ok && std::isfinite(typed) ? (m_gridUnits == 4 ? std::trunc(typed) : typed) : 0;
        }
        const QTableWidgetItem* hard = m_grid->item(r, 1);
        mark.hard = hard && hard->checkState() == Qt::Checked;
        mark.second = false;
        marks.push_back(mark);
    }
    return marks;
}

void CDesignCutMarksDlg::UpdateRemove()
{
    m_remove->setEnabled(m_grid->currentRow() >= 0 && m_grid->rowCount() > 0);
}

void CDesignCutMarksDlg::OnNew()
{
    m_filling = true;
    const int r = m_grid->rowCount();
    m_grid->insertRow(r);
    // Every added row needs its entry here, as m_held is indexed by row number.
    m_held.push_back(std::nan("")); // read from the cell, empty as 0
    m_grid->setItem(r, 0, new QTableWidgetItem);
    auto* hard = new QTableWidgetItem;
    hard->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    hard->setCheckState(Qt::Checked);
    m_grid->setItem(r, 1, hard);
    m_filling = false;
    m_grid->setCurrentCell(r, 0);
    m_grid->editItem(m_grid->item(r, 0));
    UpdateRemove();
}

void CDesignCutMarksDlg::OnRemove()
{
    const int r = m_grid->currentRow();
    if (r < 0)
        return;
    m_grid->removeRow(r);
    // Later entries move up with their rows. With offsets 1, 2, 3 held, removing row 1 leaves 1,
    // 3; without the erase, the row showing 3 would be read as 2.
    if (r < int(m_held.size()))
        m_held.erase(m_held.begin() + r);
    UpdateRemove();
}

void CDesignCutMarksDlg::OnUnitChange()
{
    const LONG units = m_unitList->currentData().toInt();
    // Choosing the same unit again also raises activated; nothing needs converting then.
    if (units == m_gridUnits)
        return;
    // Read before FillGrid changes m_gridUnits, since typed text has to be taken in the old unit.
    std::vector<CutMark> marks = ReadGrid();
    for (CutMark& mark : marks)
        mark.offset = ConvertCutMarkOffset(mark.offset, m_gridUnits, units);
    FillGrid(marks, units);
}

void CDesignCutMarksDlg::accept()
{
    m_marks.axis = m_axis[0]->isChecked();
    std::vector<CutMark> marks = ReadGrid();
    SortCutMarks(marks);
    m_marks.SetMarks(std::move(marks));
    // The unit the table was last filled in, which is the one the offsets just read are in.
    m_marks.unit = m_gridUnits;
    QDialog::accept();
}
