/*
 * Fills a menu list with the given fields and lets OK close the dialog only while a text field is
 * chosen. Each entry carries a number that CurrentValue reads back for both OnSelChange and
 * accept. A choice in the list goes as WM_NOTIFY to the group box, then to the dialog's
 * WindowProc, which refreshes the type text and the OK button. The fields are held by reference,
 * so they must outlive the dialog and keep their order while it is open.
 */
#include "plenwick/images/SelectFieldDlg.h"

#include "platform/com/Variant.h"
#include "plenwick/document/DetailsField.h"
#include "shared/controls/MenuList.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
constexpr UINT kFieldListId = 3390;

// The group box around the field list: the list's notifications go on to the dialog.
class FieldGroup : public QGroupBox, public MessageTarget
{
public:
    FieldGroup(const QString& title, CSelectFieldDlg* dialog) : QGroupBox(title, dialog), m_dialog(dialog) {}
    // Needed because the list is created with this box, not the dialog, as its parent.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return m_dialog->WindowProc(message, wParam, lParam);
    }

private:
    CSelectFieldDlg* m_dialog;
};
} // namespace

CSelectFieldDlg::CSelectFieldDlg(const DetailsFields& fields, const QString& title, const QString& label,
                                 const QString& selected, QWidget* parent)
    : QDialog(parent), m_fields(fields), m_selected(selected)
{
    setWindowTitle(title.isEmpty() ? QStringLiteral("Select field") : title);
    auto* layout = new QVBoxLayout(this);
    m_group = new FieldGroup(label.isEmpty() ? QStringLiteral("Field to use") : label, this);
    m_group->setObjectName(QStringLiteral("3391"));
    auto* groupLayout = new QVBoxLayout(m_group);
    CMenuList::RegisterWindowClass();
    m_list = new CMenuList;
    m_list->Create(QStringLiteral("hqeMenuListCtl"), QString(), WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                   RECT{0, 0, 160, 20}, m_group, kFieldListId);
    m_list->setObjectName(QStringLiteral("menulist3390"));
    m_list->setMinimumSize(160, 20);
    groupLayout->addWidget(m_list);
    m_typeText = new QLabel(m_group);
    m_typeText->setObjectName(QStringLiteral("3392"));
    groupLayout->addWidget(m_typeText);
    layout->addWidget(m_group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Added as selected before the fields, so it remains the choice when no field name matches.
    m_list->AddItem(Variant(LONG(0)), QStringLiteral("[undefined]"), TRUE);
    for (int i = 0; i < m_fields.GetCount(); ++i)
    {
        const QString& name = m_fields.GetAt(i).name;
        // The value is the index plus one, which keeps 0 free for "[undefined]": the field at
        // index 2 gets 3.
        m_list->AddItem(Variant(LONG(i + 1)), name, name.compare(selected, Qt::CaseInsensitive) == 0);
    }
    // Called by hand once the label, the OK button and the entries exist, so that both widgets
    // agree with the preselected entry from the start.
    OnSelChange();
}

CSelectFieldDlg::~CSelectFieldDlg() = default;

int CSelectFieldDlg::CurrentValue() const
{
    Variant value;
    m_list->GetCurValue(value.GetAddress());
    const int v = value.vt == VT_I4 ? int(value.lVal) : 0;
    // The range check makes v - 1 a valid index for the callers; with 5 fields, 5 passes and 6
    // becomes 0.
    return v >= 1 && v <= m_fields.GetCount() ? v : 0;
}

void CSelectFieldDlg::OnSelChange()
{
    const int v = CurrentValue();
    const int type = v == 0 ? -1 : m_fields.GetAt(v - 1).type;
    m_typeText->setText(v == 0 ? QString() : DetailFieldTypeText(type));
    m_list->update();
    m_ok->setEnabled(type == DetailFieldText);
}

void CSelectFieldDlg::accept()
{
    const int v = CurrentValue();
    // Repeats the condition of the OK button, since accept() is a public slot that can be reached
    // without it. A refused choice leaves the dialog open and m_selected as it was.
    if (v == 0 || m_fields.GetAt(v - 1).type != DetailFieldText)
        return;
    m_selected = m_fields.GetAt(v - 1).name;
    QDialog::accept();
}

LRESULT CSelectFieldDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY && UINT(wParam) == kFieldListId)
    {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header && header->code == 1)
            OnSelChange();
    }
    return 0;
}

bool RunSelectFieldDialog(const DetailsFields& fields, QString& name, QWidget* parent)
{
    CSelectFieldDlg dialog(fields, QStringLiteral("Set Background From Field"), QString(), name, parent);
    // On Cancel `name` keeps the caller's value.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.SelectedField();
    return true;
}
