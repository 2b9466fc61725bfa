#include "plenwick/details/pages/DetailsDataView.h"

#include "plenwick/details/pages/DetailsDataItemsPage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

CDetailsDataView::CDetailsDataView(CTheDocument& document, QWidget* parent) : QWidget(parent), m_document(document)
{
    setObjectName(QStringLiteral("DetailsDataView"));
}

CDetailsDataView::~CDetailsDataView()
{
    for (CPage* page : m_pages)
        delete page;
}

bool CDetailsDataView::Create()
{
    auto* label = new QLabel(QStringLiteral("Search:"), this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("edit4201"));
    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("button4202"));
    m_clear->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
    m_clear->setAutoRaise(true);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("tab3018"));
    m_tabs->addTab(QStringLiteral(" Subjects "));
    m_pageArea = new QWidget(this);
    m_pageArea->setObjectName(QStringLiteral("static3020"));

    auto* searchLine = new QHBoxLayout;
    searchLine->addWidget(label);
    searchLine->addWidget(m_search, 1);
    searchLine->addWidget(m_clear);
    searchLine->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addLayout(searchLine);
    layout->addWidget(m_tabs);
    layout->addWidget(m_pageArea, 1);

    auto* subjects = new CDetailsDataItemsPage;
    m_pages.push_back(subjects);
    if (!subjects->Create(this, 1))
        return false;
    auto* pageLayout = new QGridLayout(m_pageArea);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    for (CPage* page : m_pages)
        pageLayout->addWidget(page, 0, 0);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { OnSearchChanged(text); });
    connect(m_clear, &QToolButton::clicked, this,
            [this]
            {
                m_search->clear();
                OnSearchChanged(QString());
            });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { OnTabChanged(tab); });
    OnTabChanged(0);
    return true;
}

CDetailsDataView::CPage* CDetailsDataView::CurrentPage() const
{
    const int tab = m_tabs ? m_tabs->currentIndex() : -1;
    return tab >= 0 && tab < int(m_pages.size()) ? m_pages[std::size_t(tab)] : nullptr;
}

void CDetailsDataView::SetActive(bool active)
{
    m_active = active;
    if (active)
    {
        if (CPage* page = CurrentPage(); page && !page->IsActivePage())
        {
            page->SetActiveFlag(true);
            page->SetActive(true);
        }
        return;
    }
    for (CPage* page : m_pages)
        if (page->IsActivePage())
        {
            page->SetActiveFlag(false);
            page->SetActive(false);
        }
}

void CDetailsDataView::OnTabChanged(int tab)
{
    for (CPage* page : m_pages)
        if (page->IsActivePage())
        {
            page->SetActiveFlag(false);
            page->SetActive(false);
        }
    CPage* current = tab >= 0 && tab < int(m_pages.size()) ? m_pages[std::size_t(tab)] : nullptr;
    if (current && !current->IsActivePage())
    {
        current->SetActiveFlag(true);
        current->SetActive(true);
    }
    for (CPage* page : m_pages)
        page->setVisible(page == current);
    LayoutPages();
}

void CDetailsDataView::OnSearchChanged(const QString& text)
{
    for (CPage* page : m_pages)
        page->SetSearchText(text);
}

bool CDetailsDataView::OnCmdMsg(UINT id, CCmdUI* update)
{
    CPage* current = CurrentPage();
    if (current && current->OnCmdMsg(id, update))
        return true;
    for (CPage* page : m_pages)
        if (page != current && page->OnCmdMsg(id, update))
            return true;
    return false;
}

void CDetailsDataView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutPages();
}

void CDetailsDataView::LayoutPages()
{
    // The page area's layout gives every page its whole rectangle.
    if (m_pageArea && m_pageArea->layout())
        m_pageArea->layout()->activate();
}
