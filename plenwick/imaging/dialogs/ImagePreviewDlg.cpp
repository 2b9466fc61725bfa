// CImagePreviewDlg: the preview size dialog.
#include "plenwick/imaging/dialogs/ImagePreviewDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Lets the user pick one preview size from a list and hands it back as a number. The constructor
// fills the list, storing each size as item data with 0 for the thumbnail, and preselects the
// current one. Selection changes run through UpdateOk, which keeps the OK button in step, while OK
// and a double click both end in OnOK, which reads the stored number into m_result before
// accepting.
CImagePreviewDlg::CImagePreviewDlg(int current, const std::vector<int>& sizes, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialog%1").arg(IDD));
    setWindowTitle(QStringLiteral("Image Preview"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Size to use for previews"), this));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("list4019"));
    layout->addWidget(m_list);
    auto add = [this, current](const QString& text, int size)
    {
        auto* item = new QListWidgetItem(text, m_list);
        item->setData(Qt::UserRole, size);
        if (size == current)
            m_list->setCurrentItem(item);
    };
    add(QStringLiteral("[thumbnail]"), 0);
    for (int size : sizes)
        add(QStringLiteral("%1Kb").arg(size), size);
    // A current size missing from the list, say 300 with 100 and 200 stored, must not leave
    // another entry preselected.
    if (m_list->currentItem() && m_list->currentItem()->data(Qt::UserRole).toInt() != current)
        m_list->setCurrentItem(nullptr);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { UpdateOk(); });
    connect(m_list, &QListWidget::currentItemChanged, this, [this] { UpdateOk(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
    // The signals are connected after the list is filled, so the first state of OK is set here.
    UpdateOk();
}

void CImagePreviewDlg::UpdateOk()
{
    // Both tests are needed, because a list can have a current item that is not selected.
    m_ok->setEnabled(m_list->currentItem() != nullptr && m_list->currentItem()->isSelected());
}

void CImagePreviewDlg::OnOK()
{
    // Tested again because a double click or a direct call does not pass through the OK button.
    if (!m_list->currentItem() || !m_list->currentItem()->isSelected())
        return;
    m_result = m_list->currentItem()->data(Qt::UserRole).toInt();
    accept();
}
