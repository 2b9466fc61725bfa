// Property sheets and pages.
#include "shared/window/PropertySheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

CPropertyPage::CPropertyPage(const QString& caption, QWidget* parent) : QWidget(parent)
{
    setWindowTitle(caption);
}

BOOL CPropertyPage::OnSetActive()
{
    return TRUE;
}

BOOL CPropertyPage::OnKillActive()
{
    return TRUE;
}

void CPropertyPage::OnOK()
{
    m_modified = false;
}

void CPropertyPage::OnCancel() {}

BOOL CPropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}

void CPropertyPage::SetModified(BOOL changed)
{
    m_modified = changed != FALSE;
    if (m_sheet)
        m_sheet->PageChanged();
}

CPropertySheet::CPropertySheet(const QString& caption, QWidget* parent, bool withApply)
    : QDialog(parent), m_tabs(new QTabWidget(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         (withApply ? QDialogButtonBox::Apply : QDialogButtonBox::NoButton),
                                     this))
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);
    QObject::connect(m_tabs, &QTabWidget::currentChanged, this,
                     [this](int index)
                     {
                         if (m_switching || index == m_active)
                             return;
                         if (!SetActivePage(index))
                         {
                             m_switching = true;
                             m_tabs->setCurrentIndex(m_active);
                             m_switching = false;
                         }
                     });
    QObject::connect(m_buttons, &QDialogButtonBox::accepted, this, [this] { PressOK(); });
    QObject::connect(m_buttons, &QDialogButtonBox::rejected, this, [this] { PressCancel(); });
    if (QPushButton* apply = ApplyButton())
    {
        apply->setEnabled(false);
        QObject::connect(apply, &QPushButton::clicked, this, [this] { PressApply(); });
    }
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    if (!page)
        return;
    page->m_sheet = this;
    m_pages.push_back(page);
    m_switching = true;
    m_tabs->addTab(page, page->windowTitle());
    m_switching = false;
    if (m_active < 0)
    {
        m_active = 0;
        page->OnSetActive();
    }
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < int(m_pages.size()) ? m_pages[size_t(index)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(m_active);
}

bool CPropertySheet::SetActivePage(int index)
{
    CPropertyPage* next = GetPage(index);
    if (!next)
        return false;
    if (index == m_active)
        return true;
    if (CPropertyPage* current = GetActivePage(); current && !current->OnKillActive())
        return false;
    if (!next->OnSetActive())
        return false;
    m_active = index;
    m_switching = true;
    m_tabs->setCurrentIndex(index);
    m_switching = false;
    return true;
}

bool CPropertySheet::PressOK()
{
    if (CPropertyPage* current = GetActivePage(); current && !current->OnKillActive())
        return false;
    for (CPropertyPage* page : m_pages)
        if (!page->OnApply())
            return false;
    accept();
    return true;
}

void CPropertySheet::PressCancel()
{
    for (CPropertyPage* page : m_pages)
        page->OnCancel();
    reject();
}

bool CPropertySheet::PressApply()
{
    if (CPropertyPage* current = GetActivePage(); current && !current->OnKillActive())
        return false;
    for (CPropertyPage* page : m_pages)
        if (page->IsModified() && !page->OnApply())
            return false;
    PageChanged();
    return true;
}

QPushButton* CPropertySheet::ApplyButton() const
{
    return m_buttons->button(QDialogButtonBox::Apply);
}

void CPropertySheet::PageChanged()
{
    if (QPushButton* apply = ApplyButton())
    {
        bool any = false;
        for (CPropertyPage* page : m_pages)
            any = any || page->IsModified();
        apply->setEnabled(any);
    }
}
