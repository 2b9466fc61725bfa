// The import setup dialog: its controls, their enabling rules and OK.
#include "plenwick/exchange/dialogs/ImportSetupDialog.h"

#include "plenwick/document/TheDocument.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{
// Number of built-in rows ahead of the subject fields. Subject field i is therefore at grid row 13
// + i, and "Label" follows the last of them.
constexpr int kFixedRows = 13;

// The value becomes the button's id in the group, which is what checkedId() returns and what is
// compared or stored later. The id argument only forms the object name.
QRadioButton* Radio(QWidget* parent, QButtonGroup* group, int id, const QString& text, int value)
{
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(QStringLiteral("radio%1").arg(id));
    group->addButton(radio, value);
    return radio;
}

QCheckBox* Check(QWidget* parent, int id, const QString& text)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QStringLiteral("check%1").arg(id));
    return box;
}

// Zero means "not set" and is shown as a blank cell. RowColumn() reads a blank cell back as 0, so
// an unset place survives loading and storing unchanged.
QString PartText(int value)
{
    return value == 0 ? QString() : QString::number(value);
}

/// The column place members of rows 1 to 13.
ImportColumn DetailsImportSettings::*const kRowColumns[kFixedRows] = {
    &DetailsImportSettings::fieldFolder,      &DetailsImportSettings::fieldFamily,
    &DetailsImportSettings::fieldKey,         &DetailsImportSettings::fieldImage,
    &DetailsImportSettings::fieldPose,        &DetailsImportSettings::fieldPrimary,
    &DetailsImportSettings::fieldBackground,  &DetailsImportSettings::fieldCropping,
    &DetailsImportSettings::fieldCorrections, &DetailsImportSettings::fieldMask,
    &DetailsImportSettings::fieldChromakey,   &DetailsImportSettings::fieldChromaProtect,
    &DetailsImportSettings::fieldRetouch,
};

// Entry r names the setting in entry r of kRowColumns, so the two tables must change together.
// UpdateStates() and accept() also use fixed row numbers: 2 for the key, 3 for the image id and 4
// to 12 for the image details.
const char* const kRowNames[kFixedRows] = {"Folder",
                                           "Family",
                                           "Key",
                                           "Image-id (number/tag/filename)",
                                           "Image-pose",
                                           "Image-primary",
                                           "Image-background",
                                           "Image-cropping",
                                           "Image-corrections",
                                           "Image-mask",
                                           "Image-chromakey",
                                           "Image-chromakey-protect",
                                           "Retouch-flag"};
} // namespace

// Creates the controls, loads them from the settings and only then connects them to
// UpdateStates(). The grid has to be filled in its fixed order, because accept() finds each
// setting again by row number alone.
CItemsDetailsImportSetupDlg::CItemsDetailsImportSetupDlg(CTheDocument& document, QWidget* parent,
                                                         DetailsImportSettings& settings)
    : QDialog(parent), m_settings(settings), m_fields(document.GetSubjectFields())
{
    setWindowTitle(QStringLiteral("Setup subject details text file import"));
    setObjectName(QStringLiteral("dialog621"));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    // Each choice needs its own button group. Many of these radio buttons share the dialog as
    // parent, and without groups Qt would treat them as one exclusive set, so that picking a
    // separator would clear the file type.
    m_type = new QButtonGroup(this);
    top->addWidget(Radio(this, m_type, 2001, QStringLiteral("&Fixed"), 0));
    top->addWidget(Radio(this, m_type, 2002, QStringLiteral("&Delimited"), 1));
    m_separator = new QButtonGroup(this);
    top->addWidget(Radio(this, m_separator, 2004, QStringLiteral("by T&AB"), 1));
    top->addWidget(Radio(this, m_separator, 2005, QStringLiteral("b&y:"), 0));
    m_delimiter = new QLineEdit(this);
    m_delimiter->setObjectName(QStringLiteral("edit2003"));
    // One character is enough, since accept() stores only the first UTF-16 unit of the text.
    m_delimiter->setMaxLength(1);
    top->addWidget(m_delimiter);
    m_skipFirst = Check(this, 2006, QStringLiteral("I&gnore first line"));
    top->addWidget(m_skipFirst);
    layout->addLayout(top);

    m_grid = new QTableWidget(0, 4, this);
    m_grid->setObjectName(QStringLiteral("grid3126"));
    m_grid->setHorizontalHeaderLabels(QStringLiteral("Position|From|To|Field#").split(QLatin1Char('|')));
    m_grid->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(m_grid);
    for (int r = 0; r < kFixedRows; ++r)
        AddRow(QLatin1String(kRowNames[r]), m_settings.*kRowColumns[r], true);
    for (int i = 0; i < m_fields.GetCount(); ++i)
        AddRow(m_fields.GetAt(i).name, m_settings.fieldMapItem.Lookup(m_fields.GetAt(i).name), false);
    // "Label" must stay the last row, because accept() reads it from rowCount() - 1.
    AddRow(QStringLiteral("Label"), m_settings.fieldLabel, true);

    auto* search = new QHBoxLayout;
    auto* searchLabel = new QLabel(QStringLiteral("Search wit&h:"), this);
    search->addWidget(searchLabel);
    m_search = new QComboBox(this);
    searchLabel->setBuddy(m_search);
    m_search->setObjectName(QStringLiteral("list3150"));
    m_search->addItem(QStringLiteral("[none] - don't search"), 0);
    m_search->addItem(QStringLiteral("[key]"), 1);
    // Values 0 and 1 are taken by the two items above, so field i carries 2 + i. This equals the
    // item's index in the list, which is why the loading code below can pass the same number to
    // setCurrentIndex().
    for (int i = 0; i < m_fields.GetCount(); ++i)
        m_search->addItem(m_fields.GetAt(i).name, 2 + i);
    search->addWidget(m_search);
    layout->addLayout(search);

    auto* merge = new QGroupBox(this);
    auto* mergeLayout = new QVBoxLayout(merge);
    m_different = new QButtonGroup(this);
    const char* differentTexts[] = {"&Leave existing details", "&Replace all existing details",
                                    "Only replace existing fields if &blank", "&Update existing fields"};
    for (int i = 0; i < 4; ++i)
        mergeLayout->addWidget(Radio(merge, m_different, 3129 + i, QLatin1String(differentTexts[i]), i));
    layout->addWidget(merge);

    m_match = Check(this, 3149, QStringLiteral("Match &with images as well"));
    layout->addWidget(m_match);
    m_matchBy = new QButtonGroup(this);
    layout->addWidget(
        Radio(this, m_matchBy, 3239, QStringLiteral("Match according to the &order in the file"), 0));
    layout->addWidget(
        Radio(this, m_matchBy, 3240, QStringLiteral("Match according to the (image-&id) field"), 1));
    auto* imageRow = new QHBoxLayout;
    auto* imageLabel = new QLabel(QStringLiteral("image-id is the image:"), this);
    imageLabel->setObjectName(QStringLiteral("imageIdLabel"));
    imageRow->addWidget(imageLabel);
    m_matchImage = new QButtonGroup(this);
    const int imageIds[] = {3152, 3153, 3514, 3540};
    const char* imageTexts[] = {"&number", "&tag", "sequence-code", "filename (import image&s)"};
    for (int i = 0; i < 4; ++i)
        imageRow->addWidget(Radio(this, m_matchImage, imageIds[i], QLatin1String(imageTexts[i]), i));
    layout->addLayout(imageRow);
    auto* setRow = new QGridLayout;
    setRow->addWidget(new QLabel(QStringLiteral("Set"), this), 0, 0);
    const int setIds[] = {3515, 3516, 3818, 3709, 3710, 3799, 3819, 3821, 3820};
    const char* setTexts[] = {"&pose", "primary",   "bac&kground", "&cropping", "corrections",
                              "mask",  "chromakey", "protect",     "retouch"};
    for (int i = 0; i < 9; ++i)
    {
        m_set.push_back(Check(this, setIds[i], QLatin1String(setTexts[i])));
        setRow->addWidget(m_set.back(), 1 + i / 5, i % 5);
    }
    layout->addLayout(setRow);
    for (int id : {3522, 3523})
    {
        QCheckBox* hidden =
            Check(this, id,
                  id == 3522 ? QStringLiteral("Import ord&er (a blank field will delete order)")
                             : QStringLiteral("Import order in queue format"));
        hidden->hide();
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The controls from the settings.
    m_type->button(m_settings.fileType == 0 ? 0 : 1)->setChecked(true);
    m_separator->button(m_settings.fieldDelimitedTab ? 1 : 0)->setChecked(true);
    // A stored 0 means that no delimiter is set and gives an empty box; otherwise the number is a
    // character code, so 44 shows a comma.
    m_delimiter->setText(m_settings.fieldDelimiter ? QString(QChar(char16_t(m_settings.fieldDelimiter)))
                                                   : QString());
    m_skipFirst->setChecked(m_settings.skipFirstLine);
    // The clamp keeps the id within the four existing buttons. A stored 7 selects id 3 and a
    // stored -1 selects id 0, where button() would return null for the unclamped number.
    m_different->button(std::clamp(m_settings.different, 0, 3))->setChecked(true);
    m_match->setChecked(m_settings.itemMatchImage);
    m_matchBy->button(m_settings.matchBy == 1 ? 1 : 0)->setChecked(true);
    m_matchImage->button(std::clamp(m_settings.matchImage, 0, 3))->setChecked(true);
    // These flags are in the same order as m_set and as the array in accept(), and all three must
    // stay aligned.
    const bool flags[] = {
        m_settings.importPose,      m_settings.importPrimary,       m_settings.importBackground,
        m_settings.importCropping,  m_settings.importCorrections,   m_settings.importMask,
        m_settings.importChromakey, m_settings.importChromaProtect, m_settings.importRetouch};
    for (int i = 0; i < 9; ++i)
        m_set[size_t(i)]->setChecked(flags[i]);
    // Stays 0, "[none]", when the stored search field is empty or names a field that this document
    // doesn't have.
    int current = 0;
    if (m_settings.itemUniqueField == QLatin1String("{key}"))
        current = 1;
    else
        for (int i = 0; i < m_fields.GetCount(); ++i)
            if (!m_settings.itemUniqueField.isEmpty() &&
                m_fields.GetAt(i).name.compare(m_settings.itemUniqueField, Qt::CaseInsensitive) == 0)
            {
                current = 2 + i;
                break;
            }
    m_search->setCurrentIndex(current);

    // idClicked reports clicks by the user and not setChecked() calls. Code that changes one of
    // these radio buttons must call UpdateStates() itself, as the constructor does at its end.
    for (QButtonGroup* group : {m_type, m_separator, m_matchBy})
        connect(group, &QButtonGroup::idClicked, this, [this] { UpdateStates(); });
    connect(m_match, &QCheckBox::toggled, this, [this] { UpdateStates(); });
    for (QCheckBox* box : m_set)
        connect(box, &QCheckBox::toggled, this, [this] { UpdateStates(); });
    connect(m_search, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { UpdateStates(); });
    UpdateStates();
}

// Appends at the end, so the order of the calls decides the row numbers. The name cell gets only
// the enabled flag and can't be edited, while the three number cells keep the default flags, which
// allow editing.
void CItemsDetailsImportSetupDlg::AddRow(const QString& name, const ImportColumn& place, bool grey)
{
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    auto* position = new QTableWidgetItem(name);
    position->setFlags(Qt::ItemIsEnabled);
    if (grey)
        position->setBackground(QColor(224, 224, 224));
    m_grid->setItem(row, 0, position);
    const int parts[] = {place.from, place.to, place.field};
    for (int c = 0; c < 3; ++c)
    {
        auto* item = new QTableWidgetItem(PartText(parts[c]));
        item->setTextAlignment(Qt::AlignCenter);
        m_grid->setItem(row, c + 1, item);
    }
}

// Reverses AddRow(): columns 1 to 3 become from, to and field. A cell holding " 12 " gives 12; a
// blank or missing cell gives 0.
ImportColumn CItemsDetailsImportSetupDlg::RowColumn(int row) const
{
    auto part = [&](int column)
    {
        const QTableWidgetItem* item = m_grid->item(row, column);
        return item ? item->text().trimmed().toInt() : 0; // text that is no number counts as 0
    };
    return {part(1), part(2), part(3)};
}

// Derives every state from the current controls and keeps nothing between calls, so it can be
// called at any time once all controls exist. Hiding or disabling leaves the contents alone, and
// accept() still reads hidden rows and columns.
void CItemsDetailsImportSetupDlg::UpdateStates()
{
    const bool delimited = m_type->checkedId() == 1;
    for (QAbstractButton* b : m_separator->buttons())
        b->setEnabled(delimited);
    // The character box is of use only for a delimited file whose separator is the "by:" choice,
    // which has id 0.
    m_delimiter->setEnabled(delimited && m_separator->checkedId() == 0);
    // A fixed file locates a value by its From and To positions, a delimited one by its field
    // number, so only the columns that suit the file type are shown.
    m_grid->setColumnHidden(1, delimited);
    m_grid->setColumnHidden(2, delimited);
    m_grid->setColumnHidden(3, !delimited);
    const bool match = m_match->isChecked();
    for (QAbstractButton* b : m_matchBy->buttons())
        b->setEnabled(match);
    for (QCheckBox* box : m_set)
        box->setEnabled(match);
    // The image-id controls and row 3 need both conditions: matching with images is on, and the
    // match goes by the field instead of the order in the file.
    const bool byId = match && m_matchBy->checkedId() == 1;
    for (QAbstractButton* b : m_matchImage->buttons())
        b->setEnabled(byId);
    if (QWidget* label = findChild<QWidget*>(QStringLiteral("imageIdLabel")))
        label->setEnabled(byId);
    // Rows 3 to 13 (0-based 2 to 12).
    m_grid->setRowHidden(2, m_search->currentData().toInt() != 1);
    m_grid->setRowHidden(3, !byId);
    // Tick box i belongs to row 4 + i. For example, i = 2 is the background box and controls row
    // 6, "Image-background". With matching off, all nine rows are hidden whatever the boxes say.
    for (int i = 0; i < 9; ++i)
        m_grid->setRowHidden(4 + i, !(match && m_set[size_t(i)]->isChecked()));
}

// Copies every control to the settings, including those that are disabled or hidden, so switching
// an option off doesn't lose the values entered for it. The settings change only here, so Cancel
// leaves them as they were.
void CItemsDetailsImportSetupDlg::accept()
{
    DetailsImportSettings& s = m_settings;
    s.fileType = m_type->checkedId() == 0 ? 0 : 1;
    s.fieldDelimitedTab = m_separator->checkedId() == 1;
    s.fieldDelimiter = m_delimiter->text().isEmpty() ? 0 : m_delimiter->text().at(0).unicode();
    s.skipFirstLine = m_skipFirst->isChecked();
    // checkedId() returns -1 if no button is checked, and max() turns this into 0.
    s.different = std::max(0, m_different->checkedId());
    s.itemMatchImage = m_match->isChecked();
    s.matchBy = m_matchBy->checkedId() == 1 ? 1 : 0;
    s.matchImage = std::clamp(m_matchImage->checkedId(), 0, 3);
    bool* flags[] = {&s.importPose,      &s.importPrimary,       &s.importBackground,
                     &s.importCropping,  &s.importCorrections,   &s.importMask,
                     &s.importChromakey, &s.importChromaProtect, &s.importRetouch};
    for (int i = 0; i < 9; ++i)
        *flags[i] = m_set[size_t(i)]->isChecked();
    for (int r = 0; r < kFixedRows; ++r)
        s.*kRowColumns[r] = RowColumn(r);
    // Places are stored under the field's name, the same key that the constructor looks up. The
    // first field is read from row 13, the second from row 14.
    for (int i = 0; i < m_fields.GetCount(); ++i)
        s.fieldMapItem.Set(m_fields.GetAt(i).name, RowColumn(kFixedRows + i));
    s.fieldLabel = RowColumn(m_grid->rowCount() - 1);
    // The item data decides which of three cases applies: 0 for no search, 1 for the key, and 2 or
    // more for a subject field. fieldItem gets a copy of the chosen row's place, so it must be set
    // after the user's last edit of the grid.
    const int value = m_search->currentData().toInt();
    if (value == 0)
    {
        s.itemUniqueField.clear();
        // The place is reset together with the name, so no column from an earlier search choice is
        // left behind.
        s.fieldItem = {};
    }
    else if (value == 1)
    {
        s.itemUniqueField = QStringLiteral("{key}");
        // Row 2 is the "Key" row, the one that UpdateStates() shows only for this choice.
        s.fieldItem = RowColumn(2);
    }
    else
    {
        s.itemUniqueField = m_search->currentText();
        // Field i has value 2 + i and row 13 + i, hence the difference of 11. For the third field,
        // i = 2, the value is 4 and the row is 15. A change to kFixedRows or to the items ahead of
        // the fields in the search list changes this number.
        s.fieldItem = RowColumn(value + 11); // the field's row: value + 12, 1-based
    }
    QDialog::accept();
}
