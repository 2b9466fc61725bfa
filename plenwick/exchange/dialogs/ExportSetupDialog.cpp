// The export setup dialog: its grid of columns, its buttons and OK.
#include "plenwick/exchange/dialogs/ExportSetupDialog.h"

#include "plenwick/document/TheDocument.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{
// `value` becomes the button's id in the group, which checkedId() returns and the rest of the
// dialog compares; `id` goes only into the object name.
QRadioButton* Radio(QWidget* parent, QButtonGroup* group, int id, const QString& text, int value)
{
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(QStringLiteral("radio%1").arg(id));
    group->addButton(radio, value);
    return radio;
}

QPushButton* Button(QWidget* parent, int id, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("button%1").arg(id));
    return button;
}
} // namespace

// Builds the controls, fills them from the settings and connects them last. The settings are only
// read here and written in accept(), so Cancel leaves them as they were. Throughout the dialog one
// number tells what a column holds: 0 is nothing, f + 1 the subject field at index f, and -(k + 1)
// the export column kind at index k.
CItemsDetailsExportSetupDlg::CItemsDetailsExportSetupDlg(CTheDocument& document, QWidget* parent,
                                                         DetailsExportSettings& settings)
    : QDialog(parent), m_settings(settings), m_fields(document.GetSubjectFields())
{
    setWindowTitle(QStringLiteral("Setup subject details text file export"));
    setObjectName(QStringLiteral("dialog663"));
    auto* layout = new QVBoxLayout(this);

    auto* map = new QGroupBox(QStringLiteral("Field map"), this);
    auto* mapLayout = new QHBoxLayout(map);
    // Column 0 holds the row number and column 2 the length, both as items; column 1 holds a combo
    // box as a cell widget and has no item.
    m_grid = new QTableWidget(0, 3, map);
    m_grid->setObjectName(QStringLiteral("grid3332"));
    m_grid->setHorizontalHeaderLabels(QStringLiteral("Field#|Field|Length").split(QLatin1Char('|')));
    m_grid->horizontalHeaderItem(1)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    mapLayout->addWidget(m_grid);
    auto* side = new QVBoxLayout;
    QPushButton* add = Button(map, 3336, QStringLiteral("&New"));
    m_remove = Button(map, 3337, QStringLiteral("&Remove"));
    m_up = Button(map, 3334, QStringLiteral("Up"));
    m_down = Button(map, 3335, QStringLiteral("Down"));
    m_up->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    m_down->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    for (QPushButton* b : {add, m_remove, m_up, m_down})
        side->addWidget(b);
    side->addStretch();
    mapLayout->addLayout(side);
    layout->addWidget(map);

    auto* type = new QGroupBox(QStringLiteral("Type"), this);
    auto* typeLayout = new QHBoxLayout(type);
    m_type = new QButtonGroup(this);
    typeLayout->addWidget(Radio(type, m_type, 3327, QStringLiteral("&Fixed"), 0));
    typeLayout->addWidget(Radio(type, m_type, 3328, QStringLiteral("&Delimited"), 1));
    // The ids follow fieldDelimitedTab: 1 for TAB, 0 for the character typed in the box.
    m_separator = new QButtonGroup(this);
    typeLayout->addWidget(Radio(type, m_separator, 3330, QStringLiteral("by T&AB"), 1));
    typeLayout->addWidget(Radio(type, m_separator, 3331, QStringLiteral("b&y:"), 0));
    m_delimiter = new QLineEdit(type);
    m_delimiter->setObjectName(QStringLiteral("edit3329"));
    // accept() stores a single UTF-16 unit, so no more than that can be typed.
    m_delimiter->setMaxLength(1);
    typeLayout->addWidget(m_delimiter);
    layout->addWidget(type);

    auto* encoding = new QGroupBox(QStringLiteral("Encoding"), this);
    auto* encodingLayout = new QHBoxLayout(encoding);
    m_utf8 = new QCheckBox(QStringLiteral("Unicode (UTF-8) text files"), encoding);
    m_utf8->setObjectName(QStringLiteral("check3468"));
    encodingLayout->addWidget(m_utf8);
    layout->addWidget(encoding);

    auto* lines = new QGroupBox(QStringLiteral("For subjects matched to more than one image"), this);
    auto* linesLayout = new QVBoxLayout(lines);
    m_how = new QButtonGroup(this);
    linesLayout->addWidget(
        Radio(lines, m_how, 3346, QStringLiteral("Export a line for the main &image only"), 0));
    linesLayout->addWidget(
        Radio(lines, m_how, 3347, QStringLiteral("Export a line for &each image (main will be last)"), 1));
    layout->addWidget(lines);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The settings are narrowed to ids that exist, since button() returns null for an unknown one:
    // a fileType other than 0 selects Delimited, and below a `how` other than 1 selects the main
    // image only.
    m_type->button(m_settings.fileType == 0 ? 0 : 1)->setChecked(true);
    m_separator->button(m_settings.fieldDelimitedTab ? 1 : 0)->setChecked(true);
    // 0 means no delimiter and leaves the box empty; 44 shows a comma.
    m_delimiter->setText(m_settings.fieldDelimiter ? QString(QChar(char16_t(m_settings.fieldDelimiter)))
                                                   : QString());
    m_utf8->setChecked(m_settings.utf8TextFiles);
    m_how->button(m_settings.how == 1 ? 1 : 0)->setChecked(true);

    const std::vector<ExportColumnKind>& kinds = ExportColumnKinds();
    for (int i = 0; i < m_settings.columns.GetCount(); ++i)
    {
        const DetailsExportColumn& column = m_settings.columns.GetAt(i);
        int value = 0;
        // The search stops at the first match, because `value` is then no longer 0. A name equal
        // to the third field's, in whatever case, gives 3.
        for (int f = 0; f < m_fields.GetCount() && value == 0; ++f)
            if (!column.name.isEmpty() &&
                m_fields.GetAt(f).name.compare(column.name, Qt::CaseInsensitive) == 0)
                value = f + 1;
        // Reached with 0 only when no field matched, so a field name wins over an id. The second
        // kind gives -2. A column that matches neither stays 0 and is stored as an empty column on
        // OK.
        for (size_t k = 0; k < kinds.size() && value == 0; ++k)
            if (!column.id.isEmpty() &&
                column.id.compare(QLatin1String(kinds[k].id), Qt::CaseInsensitive) == 0)
                value = -int(k + 1);
        AppendRow(value, column.length);
    }

    connect(add, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(m_up, &QPushButton::clicked, this, [this] { OnUp(); });
    connect(m_down, &QPushButton::clicked, this, [this] { OnDown(); });
    connect(m_type, &QButtonGroup::idClicked, this, [this] { UpdateStates(); });
    connect(m_separator, &QButtonGroup::idClicked, this, [this] { UpdateStates(); });
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] { UpdateStates(); });
    // AppendRow() leaves the numbers blank, so they are filled in here. The states need an
    // explicit call because idClicked reports clicks by the user, not setChecked().
    Renumber();
    UpdateStates();
}

// Adds a row at the end; the caller must call Renumber() afterwards. The grid takes ownership of
// the items and the combo box. The items of columns 0 and 2 must be there for each row, because
// Renumber(), SwapRows() and accept() use them without a null test.
void CItemsDetailsExportSetupDlg::AppendRow(int field, int length)
{
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    auto* number = new QTableWidgetItem;
    // Without the editable flag the number cannot be typed over.
    number->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    number->setTextAlignment(Qt::AlignCenter);
    m_grid->setItem(row, 0, number);
    auto* choice = new QComboBox(m_grid);
    // Must stay the first entry: SetFieldValue() falls back to index 0 for a value it does not
    // find.
    choice->addItem(QStringLiteral("[nothing]"), 0);
    for (int f = 0; f < m_fields.GetCount(); ++f)
        choice->addItem(m_fields.GetAt(f).name, f + 1);
    const std::vector<ExportColumnKind>& kinds = ExportColumnKinds();
    for (size_t k = 0; k < kinds.size(); ++k)
        choice->addItem(QLatin1String(kinds[k].label), -int(k + 1));
    m_grid->setCellWidget(row, 1, choice);
    SetFieldValue(row, field);
    // A length of 0 is shown as a blank cell, and accept() reads a blank cell back as 0.
    auto* size = new QTableWidgetItem(length == 0 ? QString() : QString::number(length));
    size->setTextAlignment(Qt::AlignCenter);
    m_grid->setItem(row, 2, size);
}

// Reads the number stored with the chosen entry, not its position in the list: the entry of the
// first kind gives -1 wherever it stands.
int CItemsDetailsExportSetupDlg::FieldValue(int row) const
{
    const auto* choice = qobject_cast<QComboBox*>(m_grid->cellWidget(row, 1));
    return choice ? choice->currentData().toInt() : 0;
}

void CItemsDetailsExportSetupDlg::SetFieldValue(int row, int value)
{
    // findData() returns -1 for an unknown value; max() turns that into index 0, "[nothing]".
    if (auto* choice = qobject_cast<QComboBox*>(m_grid->cellWidget(row, 1)))
        choice->setCurrentIndex(std::max(0, choice->findData(value)));
}

void CItemsDetailsExportSetupDlg::Renumber()
{
    for (int r = 0; r < m_grid->rowCount(); ++r)
        m_grid->item(r, 0)->setText(QString::number(r + 1));
}

// Exchanges the contents and leaves the combo boxes and items in their places, so no cell widget
// has to be moved between rows. The row numbers need no exchange, as they follow the position.
void CItemsDetailsExportSetupDlg::SwapRows(int a, int b)
{
    const int value = FieldValue(a);
    SetFieldValue(a, FieldValue(b));
    SetFieldValue(b, value);
    const QString length = m_grid->item(a, 2)->text();
    m_grid->item(a, 2)->setText(m_grid->item(b, 2)->text());
    m_grid->item(b, 2)->setText(length);
}

void CItemsDetailsExportSetupDlg::OnNew()
{
    AppendRow(0, 0);
    // The new row becomes the current one, so Remove and Up act on it straight away.
    m_grid->setCurrentCell(m_grid->rowCount() - 1, 1);
    if (auto* choice = qobject_cast<QComboBox*>(m_grid->cellWidget(m_grid->rowCount() - 1, 1)))
    {
        choice->setFocus();
        // The list drops down only when the dialog is on the screen, as a popup needs a visible
        // place to open.
        if (isVisible())
            choice->showPopup();
    }
    Renumber();
    UpdateStates();
}

void CItemsDetailsExportSetupDlg::OnRemove()
{
    // currentRow() is -1 when no cell is current.
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    // Takes the row's items and combo box with it; the rows below move up and need new numbers.
    m_grid->removeRow(row);
    Renumber();
    UpdateStates();
}

void CItemsDetailsExportSetupDlg::OnUp()
{
    const int row = m_grid->currentRow();
    if (row <= 0)
        return;
    SwapRows(row, row - 1);
    // The selection follows the moved column, so repeated clicks carry it further: from row 2 the
    // contents go to row 1, then to row 0, where Up does nothing more.
    m_grid->setCurrentCell(row - 1, m_grid->currentColumn());
    Renumber();
    UpdateStates();
}

void CItemsDetailsExportSetupDlg::OnDown()
{
    const int row = m_grid->currentRow();
    // The last row has no neighbour below: with 3 rows, row 2 stops here because 2 + 1 is not less
    // than 3.
    if (row < 0 || row + 1 >= m_grid->rowCount())
        return;
    SwapRows(row, row + 1);
    m_grid->setCurrentCell(row + 1, m_grid->currentColumn());
    Renumber();
    UpdateStates();
}

// Derives the enabled and hidden states from the radio buttons, the current row and the row count.
// It must run after a change to one of these that sends none of the connected signals, such as a
// row added or removed.
void CItemsDetailsExportSetupDlg::UpdateStates()
{
    const bool delimited = m_type->checkedId() == 1;
    for (QAbstractButton* b : m_separator->buttons())
        b->setEnabled(delimited);
    // The box counts only for a delimited file whose separator is not TAB.
    m_delimiter->setEnabled(delimited && m_separator->checkedId() == 0);
    // Hiding keeps the lengths: the items stay in the grid, and accept() still stores them for a
    // delimited file.
    m_grid->setColumnHidden(2, delimited);
    const int row = m_grid->currentRow();
    m_remove->setEnabled(row >= 0);
    // With 3 rows, row 0 can only go down, row 1 both ways and row 2 only up.
    m_up->setEnabled(row > 0);
    m_down->setEnabled(row >= 0 && row + 1 < m_grid->rowCount());
}

void CItemsDetailsExportSetupDlg::accept()
{
    DetailsExportSettings& s = m_settings;
    s.fileType = m_type->checkedId() == 0 ? 0 : 1;
    // Stored for a fixed file too, since a disabled radio button keeps its checked state.
    s.fieldDelimitedTab = m_separator->checkedId() == 1;
    s.fieldDelimiter = m_delimiter->text().isEmpty() ? 0 : m_delimiter->text().at(0).unicode();
    s.how = m_how->checkedId() == 1 ? 1 : 0;
    s.utf8TextFiles = m_utf8->isChecked();
    // The list is rebuilt from the grid, so the order of the rows becomes the order of the
    // columns.
    s.columns.RemoveAll();
    const std::vector<ExportColumnKind>& kinds = ExportColumnKinds();
    for (int r = 0; r < m_grid->rowCount(); ++r)
    {
        const int f = FieldValue(r);
        // Text that is not a whole number gives 0, the same as a blank cell.
        const int length = m_grid->item(r, 2)->text().trimmed().toInt();
        // Reverses the numbering used for filling: 3 is the field at index 2, and -2 is the kind
        // at index 1, from -(-2) - 1. A row set to "[nothing]" is kept as an empty column with its
        // length, so it still holds its place.
        if (f > 0 && f <= m_fields.GetCount())
            s.columns.AddField(m_fields.GetAt(f - 1).name, length);
        else if (f < 0 && -f <= int(kinds.size()))
            s.columns.AddToken(QLatin1String(kinds[size_t(-f - 1)].id), length);
        else
            s.columns.AddEmpty(length);
    }
    // Called last, so the settings are complete when the dialog closes and exec() returns to the
    // chooser.
    QDialog::accept();
}
