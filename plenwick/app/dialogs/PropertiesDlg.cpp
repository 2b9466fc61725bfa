/*
 * Builds a two-page sheet whose pages hold a reference to it and share its public members as their
 * values. The installed callback copies the job file's values into those members and runs the
 * sheet modally. OnInitDialog then has the pages load their controls from the members, and each
 * page's OnOK writes the controls back. The callback hands the members to the caller only after an
 * accepted sheet, so a cancelled one leaves the caller's values as they were.
 */
#include "plenwick/app/dialogs/PropertiesDlg.h"

#include "plenwick/jobfile/JobFilePropertiesUi.h"
#include "plenwick/settings/Options.h"
#include "shared/window/DataExchange.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{
QRadioButton* Radio(const QString& text, int id, QWidget* parent)
{
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(QStringLiteral("radio%1").arg(id));
    return radio;
}

// The number becomes the object name, 1405 giving "edit1405", and the DDX_Text calls below use the
// same numbers, so both places have to change together.
QLineEdit* Edit(int id, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("edit%1").arg(id));
    return edit;
}
} // namespace

// ---- General

CPropertiesGeneralPpg::CPropertiesGeneralPpg(CPropertiesDlg& sheet)
    : CPropertyPage(QStringLiteral("General")), m_sheet(sheet)
{
    setObjectName(QStringLiteral("dialog181"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Images in file are"), this);
    auto* groupLayout = new QVBoxLayout(group);
    // Both buttons have the group box as parent, which makes Qt treat them as exclusive; OnOK can
    // therefore read just one of them.
    m_sequential = Radio(QStringLiteral("&Sequentially numbered"), 1402, group);
    m_indexed = Radio(QStringLiteral("&Indexed"), 1401, group);
    groupLayout->addWidget(m_sequential);
    groupLayout->addWidget(m_indexed);
    layout->addWidget(group);
    layout->addStretch();
}

void CPropertiesGeneralPpg::OnInitPage()
{
    (m_sheet.m_indexed ? m_indexed : m_sequential)->setChecked(true);
}

void CPropertiesGeneralPpg::OnOK()
{
    m_sheet.m_indexed = m_indexed->isChecked();
    CPropertyPage::OnOK();
}

// ---- Bitmap sizes

CPropertiesSizesPpg::CPropertiesSizesPpg(CPropertiesDlg& sheet)
    : CPropertyPage(QStringLiteral("Bitmap sizes")), m_sheet(sheet)
{
    setObjectName(QStringLiteral("dialog182"));
    auto* layout = new QVBoxLayout(this);

    auto* stored = new QGroupBox(QStringLiteral("For images imported and stored in file"), this);
    auto* storedLayout = new QGridLayout(stored);
    m_keepOriginal = Radio(QStringLiteral("keep &original size"), 1403, stored);
    m_adjust = Radio(QStringLiteral("&adjust to:"), 1404, stored);
    m_storedEdit = Edit(1405, stored);
    storedLayout->addWidget(m_keepOriginal, 0, 0, 1, 3);
    storedLayout->addWidget(m_adjust, 1, 0);
    storedLayout->addWidget(m_storedEdit, 1, 1);
    storedLayout->addWidget(new QLabel(QStringLiteral("KB"), stored), 1, 2);
    layout->addWidget(stored);

    auto* preview = new QGroupBox(QStringLiteral("Stored size of bitmap used for previewing"), this);
    auto* previewLayout = new QGridLayout(preview);
    auto* previewLabel = new QLabel(QStringLiteral("adjust &to:"), preview);
    m_previewEdit = Edit(1406, preview);
    previewLabel->setBuddy(m_previewEdit);
    previewLayout->addWidget(previewLabel, 0, 0);
    previewLayout->addWidget(m_previewEdit, 0, 1);
    previewLayout->addWidget(new QLabel(QStringLiteral("KB"), preview), 0, 2);
    auto* setDefault = new QPushButton(QStringLiteral("Set as &default"), preview);
    setDefault->setObjectName(QStringLiteral("button1407"));
    // Push buttons in a QDialog are auto-default, so without this Enter could press this button
    // instead of OK.
    setDefault->setAutoDefault(false);
    previewLayout->addWidget(setDefault, 1, 1);
    layout->addWidget(preview);
    layout->addStretch();

    // QRadioButton emits clicked for a user's click or click(), not for setChecked(), so
    // OnInitPage has to call EnableStoredEdit itself.
    QObject::connect(m_keepOriginal, &QRadioButton::clicked, this, [this] { EnableStoredEdit(); });
    QObject::connect(m_adjust, &QRadioButton::clicked, this, [this] { EnableStoredEdit(); });
    QObject::connect(setDefault, &QPushButton::clicked, this, [this] { OnSetAsDefault(); });
}

void CPropertiesSizesPpg::EnableStoredEdit()
{
    m_storedEdit->setEnabled(m_adjust->isChecked());
}

void CPropertiesSizesPpg::OnInitPage()
{
    int stored = m_sheet.m_storedSize;
    if (stored == 0)
    {
        m_keepOriginal->setChecked(true);
        // The edit still gets a number while it is disabled, so switching to "adjust to" starts
        // from 1024 and not from 0. Only the local copy changes; the sheet's 0 stays.
        stored = 1024;
    }
    else
    {
        m_adjust->setChecked(true);
    }
    int preview = m_sheet.m_previewSize;
    UpdateData(this, false,
               [&](CDataExchange* dx)
               {
                   DDX_Text(dx, 1405, stored);
                   DDX_Text(dx, 1406, preview);
               });
    EnableStoredEdit();
}

// Reads both edits and returns false when one is refused. The stored edit takes part even while
// "keep original size" is chosen.
bool CPropertiesSizesPpg::Exchange(int& stored, int& preview)
{
    return UpdateData(this, true,
                      [&](CDataExchange* dx)
                      {
                          DDX_Text(dx, 1405, stored);
                          DDX_Text(dx, 1406, preview);
                      });
}

BOOL CPropertiesSizesPpg::OnKillActive()
{
    // The numbers are thrown away: leaving the page only checks them, and the sheet's members
    // change in OnOK.
    int stored = 0;
    int preview = 0;
    return Exchange(stored, preview) ? TRUE : FALSE;
}

void CPropertiesSizesPpg::OnOK()
{
    int stored = 0;
    int preview = 0;
    if (Exchange(stored, preview))
    {
        m_sheet.m_previewSize = preview;
        // Zero stands for "keep original size" whatever the edit holds: 800 in the edit is stored
        // as 0 when that button is checked.
        m_sheet.m_storedSize = m_adjust->isChecked() ? stored : 0;
    }
    CPropertyPage::OnOK();
}

// Writes to the program's options at once, so a later Cancel of the sheet does not undo it. The
// edit counts KiB and the option bytes: 300 becomes 307200.
void CPropertiesSizesPpg::OnSetAsDefault()
{
    int stored = 0;
    int preview = 0;
    if (Exchange(stored, preview))
        GetOptions().defaultPreviewSize = preview * 1024;
}

// ---- the sheet

CPropertiesDlg::CPropertiesDlg(QWidget* parent)
    : CPropertySheet(QStringLiteral("File Properties"), parent, false), m_general(*this), m_sizes(*this)
{
    // The page constructors ran with a sheet still being built and only stored the reference to
    // it. The order of the AddPage calls gives the page numbers, 0 for General and 1 for Bitmap
    // sizes.
    setObjectName(QStringLiteral("sheet1395"));
    AddPage(&m_general);
    AddPage(&m_sizes);
}

void CPropertiesDlg::OnInitDialog()
{
    // Loading here and not in the constructors lets a caller set the members between building the
    // sheet and showing it.
    m_general.OnInitPage();
    m_sizes.OnInitPage();
}

void InstallFilePropertiesDialog()
{
    SetJobFilePropertiesEditor(
        [](QWidget* parent, JobFileProperties& values)
        {
            CPropertiesDlg dialog(parent);
            dialog.m_indexed = values.indexed;
            dialog.m_primaryFirst = values.primaryImageFirst;
            dialog.m_storedSize = values.storedSize;
            dialog.m_previewSize = values.previewSize;
            dialog.m_text = values.text;
            if (dialog.exec() != QDialog::Accepted)
                return false;
            values.indexed = dialog.m_indexed;
            values.primaryImageFirst = dialog.m_primaryFirst;
            values.storedSize = dialog.m_storedSize;
            values.previewSize = dialog.m_previewSize;
            values.text = dialog.m_text;
            return true;
        });
}
