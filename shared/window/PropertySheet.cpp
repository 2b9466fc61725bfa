// Property sheets and pages.
#include "shared/window/PropertySheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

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

// The base version only clears the changed mark. An override that neither calls it nor
// SetModified(FALSE) leaves the page counted as changed.
void CPropertyPage::OnOK()
{
    m_modified = false;
}

void CPropertyPage::OnCancel() {}

// It goes through OnOK, so a page that overrides only OnOK has its changes stored by both OK and
// Apply.
BOOL CPropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}

void CPropertyPage::SetModified(BOOL changed)
{
    m_modified = changed != FALSE;
    // A page that is not in a sheet only keeps the mark.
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
    // Every page's name in full, as a property sheet shows its tabs: the sheet is as wide as they
    // need rather than eliding them ("Job/f...").
    m_tabs->setElideMode(Qt::ElideNone);
    m_tabs->setUsesScrollButtons(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);
    QObject::connect(m_tabs, &QTabWidget::currentChanged, this,
                     [this](int index)
                     {
                         // The page is found by its widget, not by the tab's number; an index
                         // without a known page gives -1 and is ignored.
                         const int page = GetPageIndex(static_cast<CPropertyPage*>(m_tabs->widget(index)));
                         if (m_switching || page < 0 || page == m_active)
                             return;
                         // The tab widget has already switched when this signal arrives. If either
                         // page refuses, the tab is put back, with m_switching set so that this
                         // change does not come in here again.
                         if (!SetActivePage(page))
                         {
                             m_switching = true;
                             if (CPropertyPage* active = GetActivePage())
                                 m_tabs->setCurrentWidget(active);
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
    // Inserting the first tab makes it current and sends currentChanged. The flag silences that,
    // since the first page is activated below.
    m_switching = true;
    m_tabs->addTab(page, page->windowTitle());
    m_switching = false;
    if (m_active < 0)
    {
        m_active = 0;
        page->OnSetActive();
    }
    OnPagesChanged();
}

// The page's OnKillActive is not asked, so a page cannot refuse its removal.
void CPropertySheet::RemovePage(int index)
{
    CPropertyPage* page = GetPage(index);
    if (!page)
        return;
    m_switching = true;
    if (const int tab = m_tabs->indexOf(page); tab >= 0)
        m_tabs->removeTab(tab);
    m_switching = false;
    page->m_sheet = nullptr;
    page->hide();
    m_pages.erase(m_pages.begin() + index);
    // The active index follows the shift in the list. Removing page 1 while 3 is active makes it
    // 2. Removing the active page 0 leaves 0, now the page that followed; removing the active last
    // page of three gives min(2, 1) = 1.
    if (m_pages.empty())
        m_active = -1;
    else if (index < m_active)
        --m_active;
    else if (index == m_active)
    {
        m_active = std::min(index, int(m_pages.size()) - 1);
        GetActivePage()->OnSetActive();
    }
    // The tab widget chooses a current tab of its own after a removal; this brings it back in line
    // with m_active.
    m_switching = true;
    if (CPropertyPage* active = GetActivePage(); active && m_tabs->indexOf(active) >= 0)
        m_tabs->setCurrentWidget(active);
    m_switching = false;
    OnPagesChanged();
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] == page)
            return int(i);
    return -1;
}

void CPropertySheet::OnInitDialog() {}

void CPropertySheet::OnPagesChanged() {}

void CPropertySheet::OnActivePageChanged() {}

void CPropertySheet::showEvent(QShowEvent* event)
{
    if (!m_initialised)
    {
        // The flag is set before the call, so a sheet that is hidden and shown again is not
        // initialised twice.
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < int(m_pages.size()) ? m_pages[size_t(index)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(m_active);
}

// The current page is asked first, then the next one. When the next one refuses, the current page
// stays active although its OnKillActive has already run, and it gets no new OnSetActive.
// OnKillActive therefore does not prove that a page was left.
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
    // The index changes before the tab does. After a click the tab is already the right one and
    // setCurrentWidget changes nothing; after a call from code it moves the tab.
    m_active = index;
    m_switching = true;
    if (m_tabs->indexOf(next) >= 0)
        m_tabs->setCurrentWidget(next);
    m_switching = false;
    OnActivePageChanged();
    return true;
}

bool CPropertySheet::PressOK()
{
    if (CPropertyPage* current = GetActivePage(); current && !current->OnKillActive())
        return false;
    // Pages store in the order they were added, changed or not. The first refusal stops the loop,
    // and what earlier pages stored stays stored.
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
    // Unlike OK, this skips pages without changes.
    for (CPropertyPage* page : m_pages)
        if (page->IsModified() && !page->OnApply())
            return false;
    // OnApply has cleared the marks by now, so counting them again turns the button off, unless a
    // page still reports changes.
    PageChanged();
    return true;
}

QPushButton* CPropertySheet::ApplyButton() const
{
    // This is null for a sheet made without Apply, so callers test it.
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
