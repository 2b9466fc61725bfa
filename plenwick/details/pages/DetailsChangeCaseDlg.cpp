/*
 * Offers the fields in a list and the three case modes as radio buttons, and keeps OK in step with
 * both. Each list entry carries a number, 0 for "[undefined]" and the field's index plus one
 * otherwise; the handlers read that number back and check its range before they touch the fields.
 * The choice passes between runs through the shared settings, read in the constructor and written
 * in accept.
 */
#include "plenwick/details/pages/DetailsChangeCaseDlg.h"

#include "plenwick/document/NameCase.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CDetailsChangeCaseDlg::CDetailsChangeCaseDlg(const DetailsFields& fields, QWidget* parent)
    : QDialog(parent), m_fields(fields), m_fieldList(new QComboBox(this)), m_typeText(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Change field case"));
    m_fieldList->setObjectName(QStringLiteral("menulist3803"));
    m_typeText->setObjectName(QStringLiteral("static3804"));
    auto* fieldGroup = new QGroupBox(QStringLiteral("Change case in this field"), this);
    auto* fieldLayout = new QVBoxLayout(fieldGroup);
    fieldLayout->addWidget(m_fieldList);
    fieldLayout->addWidget(m_typeText);
    auto* toGroup = new QGroupBox(QStringLiteral("To"), this);
    auto* toLayout = new QVBoxLayout(toGroup);
    auto* modes = new QButtonGroup(this);
    const char* texts[] = {"all &uppercase", "all &lowercase", "&name (only first letter uppercase)"};
    // The index is at once the button's place in `m_modes`, its group id and the stored mode, so
    // reordering the texts would change what a remembered choice means.
    for (int i = 0; i < 3; ++i)
    {
        m_modes[i] = new QRadioButton(QString::fromLatin1(texts[i]), toGroup);
        m_modes[i]->setObjectName(QStringLiteral("radio%1").arg(3805 + i));
        modes->addButton(m_modes[i], i);
        toLayout->addWidget(m_modes[i]);
        // `m_ok` is not assigned yet. This is harmless only because no button is checked until the
        // end of the constructor; checking one earlier would run UpdateOkButton on an unset
        // pointer.
        connect(m_modes[i], &QRadioButton::toggled, this, [this] { UpdateOkButton(); });
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = box->button(QDialogButtonBox::Ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fieldGroup);
    layout->addWidget(toGroup);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &CDetailsChangeCaseDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The remembered field is current when the list has it (by name, any case; the last wins).
    const ChangeCaseSettings& remembered = GetChangeCaseSettings();
    m_fieldList->addItem(QStringLiteral("[undefined]"), 0);
    int current = 0;
    for (int i = 0; i < m_fields.GetCount(); ++i)
    {
        const DetailsField& field = m_fields.GetAt(i);
        m_fieldList->addItem(field.name, i + 1);
        if (!remembered.field.isEmpty() && field.name.compare(remembered.field, Qt::CaseInsensitive) == 0)
            current = i + 1;
    }
    // Positions and entry numbers agree: the placeholder is at 0 and field i at i + 1.
    m_fieldList->setCurrentIndex(current);
    // A remembered mode outside 0 to 2 falls back to upper case.
    m_modes[remembered.type >= 0 && remembered.type <= 2 ? remembered.type : 0]->setChecked(true);
    // Connected after the list is filled and set, so the type text and OK button get their first
    // state from the direct call below.
    connect(m_fieldList, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { OnFieldChanged(); });
    OnFieldChanged();
}

void CDetailsChangeCaseDlg::OnFieldChanged()
{
    const int entry = m_fieldList->currentData().toInt();
    m_typeText->setText(entry > 0 && entry <= m_fields.GetCount()
                            ? DetailFieldTypeText(m_fields.GetAt(entry - 1).type)
                            : QString());
    UpdateOkButton();
}

void CDetailsChangeCaseDlg::UpdateOkButton()
{
    const int entry = m_fieldList->currentData().toInt();
    m_ok->setEnabled(entry > 0 && entry <= m_fields.GetCount() &&
                     m_fields.GetAt(entry - 1).type == DetailFieldText);
}

void CDetailsChangeCaseDlg::accept()
{
    // With the placeholder chosen the dialog stays open and the settings keep their old values.
    const int entry = m_fieldList->currentData().toInt();
    if (entry < 1 || entry > m_fields.GetCount())
        return;
    ChangeCaseSettings& remembered = GetChangeCaseSettings();
    // The constructor compares names without regard to case, so "Title", stored as "TITLE", is
    // found again.
    remembered.field = m_fields.GetAt(entry - 1).name.toUpper();
    for (int i = 0; i < 3; ++i)
        if (m_modes[i]->isChecked())
            remembered.type = i;
    QDialog::accept();
}
