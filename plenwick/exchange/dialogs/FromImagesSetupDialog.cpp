// The setup of subjects formed from unmatched images.
#include "plenwick/exchange/dialogs/FromImagesSetupDialog.h"

#include "plenwick/document/TheDocument.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the three rows from the settings first and connects their signals afterwards, so loading
// the stored values triggers no handler. The closing UpdateOk() call therefore has to set the
// first state of OK.
CItemsDetailsFromImagesSetupDlg::CItemsDetailsFromImagesSetupDlg(CTheDocument& document, QWidget* parent,
                                                                 DetailsFromImagesSettings& settings)
    : QDialog(parent), m_settings(settings), m_fields(document.GetSubjectFields())
{
    setWindowTitle(QStringLiteral("Form subjects from unmatched images"));
    setObjectName(QStringLiteral("dialog673"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    m_rows[0] = MakeRow(3340, 3342, 3341, QStringLiteral("Use the image &number"), m_settings.useImageNo,
                        m_settings.imageNoField);
    m_rows[1] = MakeRow(3343, 3344, 3345, QStringLiteral("Use the image &tag"), m_settings.useImageTag,
                        m_settings.imageTagField);
    m_rows[2] = MakeRow(3346, 3347, 3348, QStringLiteral("Use the image &filename"),
                        m_settings.useImageFilename, m_settings.imageFilenameField);
    for (int r = 0; r < 3; ++r)
    {
        grid->addWidget(m_rows[r].use, r, 0);
        grid->addWidget(m_rows[r].label, r, 1);
        grid->addWidget(m_rows[r].list, r, 2);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The handler captures the row by reference, which stays valid because m_rows is a member
    // array that lives as long as the dialog. Capturing a row local to the loop would leave the
    // reference dangling.
    for (Row& row : m_rows)
    {
        connect(row.use, &QCheckBox::toggled, this,
                [this, &row](bool on)
                {
                    row.label->setEnabled(on);
                    row.list->setEnabled(on);
                    UpdateOk();
                });
        connect(row.list, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { UpdateOk(); });
    }
    UpdateOk();
}

CItemsDetailsFromImagesSetupDlg::Row CItemsDetailsFromImagesSetupDlg::MakeRow(int checkId, int labelId,
                                                                              int listId, const QString& text,
                                                                              bool use, const QString& field)
{
    Row row;
    row.use = new QCheckBox(text, this);
    row.use->setObjectName(QStringLiteral("check%1").arg(checkId));
    row.use->setChecked(use);
    row.label = new QLabel(QStringLiteral("put it in this field:"), this);
    row.label->setObjectName(QStringLiteral("label%1").arg(labelId));
    row.list = new QComboBox(this);
    row.list->setObjectName(QStringLiteral("list%1").arg(listId));
    // The first item added to an empty combo box becomes its current item, so the list stands at
    // index 0 until a match is found below.
    row.list->addItem(QStringLiteral("[undefined]"), 0);
    for (int i = 0; i < m_fields.GetCount(); ++i)
    {
        // Field i sits at index i + 1, because "[undefined]" takes index 0. Names are compared
        // without regard to case since accept() stores them in upper case. The test for index 0
        // lets the first of several equal names win.
        row.list->addItem(m_fields.GetAt(i).name, i + 1);
        if (!field.isEmpty() && m_fields.GetAt(i).name.compare(field, Qt::CaseInsensitive) == 0 &&
            row.list->currentIndex() == 0)
            row.list->setCurrentIndex(i + 1);
    }
    row.label->setEnabled(use);
    row.list->setEnabled(use);
    return row;
}

// An unticked row never blocks OK, so the dialog can also be accepted with no row ticked.
bool CItemsDetailsFromImagesSetupDlg::IsOkEnabled() const
{
    for (const Row& row : m_rows)
        if (row.use->isChecked() && row.list->currentIndex() == 0)
            return false;
    return true;
}

void CItemsDetailsFromImagesSetupDlg::UpdateOk()
{
    if (m_ok)
        m_ok->setEnabled(IsOkEnabled());
}

void CItemsDetailsFromImagesSetupDlg::accept()
{
    if (!IsOkEnabled())
        return;
    // Both arrays follow the order in which the constructor filled m_rows: number, tag, filename.
    // If one order changes alone, a row's choice lands in another row's setting.
    bool* uses[] = {&m_settings.useImageNo, &m_settings.useImageTag, &m_settings.useImageFilename};
    QString* fields[] = {&m_settings.imageNoField, &m_settings.imageTagField, &m_settings.imageFilenameField};
    for (int r = 0; r < 3; ++r)
    {
        *uses[r] = m_rows[r].use->isChecked();
        // Index 3 stores the name of field 2, and index 0 stores an empty name. Unticked rows
        // store their field too, so the choice is shown again next time.
        const int index = m_rows[r].list->currentIndex();
        *fields[r] = index > 0 ? m_fields.GetAt(index - 1).name.toUpper() : QString();
    }
    QDialog::accept();
}
