/*
 * Builds the pane that puts a search line, tabs and a customer panel around three grid pages, and
 * passes input on to those pages. A page's place in m_pages is also its tab index, so tab, page
 * and window id must keep the same order. Tab changes and SetActive both switch the active flag on
 * the pages, resizing decides between the controls and a drawn hint, and document events drive the
 * customer buttons. Create must run before the pane is useful; several methods tolerate being
 * called earlier, when the widget pointers are still null.
 */
#include "plenwick/details/pages/DetailsDataView.h"

#include "plenwick/details/pages/DetailsDataFamiliesPage.h"
#include "plenwick/details/pages/DetailsDataFoldersPage.h"
#include "plenwick/details/pages/DetailsDataItemsPage.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "shared/controls/OwnerCtlEvents.h"
#include "shared/window/SystemInfo.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

CDetailsDataView::CDetailsDataView(CTheDocument& document, QWidget* parent)
    : QWidget(parent), m_document(document)
{
    setObjectName(QStringLiteral("DetailsDataView"));
}

// The pages are deleted here, before the QWidget base destroys its children. A deleted page
// removes itself from its parent widget, so the base does not delete it a second time.
CDetailsDataView::~CDetailsDataView()
{
    for (CPage* page : m_pages)
        delete page;
}

QSize CDetailsDataView::FormSize()
{
    // A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the
    // base height. With base units of 8 by 16 pixels the form is 259 * 8 / 4 = 518 wide and 213 *
    // 16 / 8 = 426 high.
    const LONG units = GetDialogBaseUnits();
    return QSize(259 * LOWORD(units) / 4, 213 * HIWORD(units) / 8);
}

bool CDetailsDataView::Create()
{
    // Everything but the pages sits on one child, so that the "too small" rule hides it at once.
    m_controls = new QWidget(this);
    m_controls->setObjectName(QStringLiteral("controls516"));
    auto* label = new QLabel(QStringLiteral("Search:"), m_controls);
    m_search = new QLineEdit(m_controls);
    m_search->setObjectName(QStringLiteral("edit4201"));
    m_clear = new QToolButton(m_controls);
    m_clear->setObjectName(QStringLiteral("button4202"));
    m_clear->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
    m_clear->setAutoRaise(true);
    m_tabs = new QTabBar(m_controls);
    m_tabs->setObjectName(QStringLiteral("tab3018"));
    for (const char* text : {" Subjects ", " Families ", " Folders "})
        m_tabs->addTab(QString::fromLatin1(text));
    m_pageArea = new QWidget(m_controls);
    m_pageArea->setObjectName(QStringLiteral("static3020"));

    m_customer = new QGroupBox(QStringLiteral("Customer (for subsequent orders)"), m_controls);
    m_customer->setObjectName(QStringLiteral("group4310"));
    m_new = new QPushButton(QStringLiteral("New"), m_customer);
    m_new->setObjectName(QStringLiteral("button4314"));
    auto* order = new QFrame(m_customer);
    order->setObjectName(QStringLiteral("order4311"));
    order->setFrameShape(QFrame::Panel);
    order->setFrameShadow(QFrame::Sunken);
    m_edit = new QPushButton(QStringLiteral("Edit"), m_customer);
    m_edit->setObjectName(QStringLiteral("button4312"));
    m_clearCustomer = new QPushButton(QStringLiteral("Clear"), m_customer);
    m_clearCustomer->setObjectName(QStringLiteral("button4313"));
    auto* customerLine = new QHBoxLayout(m_customer);
    customerLine->addWidget(m_new);
    customerLine->addWidget(order, 1);
    customerLine->addWidget(m_edit);
    customerLine->addWidget(m_clearCustomer);

    auto* searchLine = new QHBoxLayout;
    searchLine->addWidget(label);
    searchLine->addWidget(m_search, 1);
    searchLine->addWidget(m_clear);
    searchLine->addStretch(1);
    auto* layout = new QVBoxLayout(m_controls);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addLayout(searchLine);
    layout->addWidget(m_tabs);
    layout->addWidget(m_pageArea, 1);
    layout->addWidget(m_customer);

    auto* pageLayout = new QGridLayout(m_pageArea);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    // The order must match the tab texts above: tab 0 shows made[0], which gets window id 1.
    CPage* made[3] = {new CDetailsDataItemsPage, new CDetailsDataFamiliesPage, new CDetailsDataFoldersPage};
    for (UINT id = 1; id <= 3; ++id)
    {
        CPage* page = made[id - 1];
        m_pages.push_back(page);
        // Only a failure of the subjects page aborts. The page is created against the view and
        // moved into the page area afterwards, where all pages share one layout cell and
        // visibility picks the one seen.
        if (!page->Create(this, id) && id == 1)
            return false;
        page->setParent(m_pageArea);
        page->hide();
        pageLayout->addWidget(page, 0, 0);
    }

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { OnSearchChanged(text); });
    connect(m_clear, &QToolButton::clicked, this,
            [this]
            {
                // clear() emits textChanged only if there was text. The explicit call sends the
                // empty text to the pages even when the line was already empty.
                m_search->clear();
                OnSearchChanged(QString());
            });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { OnTabChanged(tab); });
    if (EventSource* app = OwnerCtlEventSource::Get())
        app->Connect(this);
    m_document.Connect(this);
    m_tabs->setCurrentIndex(0);
    // The tab bar made tab 0 current when the first tab was added, so setCurrentIndex(0) emits no
    // signal and the first page has to be activated by hand.
    OnTabChanged(0);
    UpdateCustomerButtons();
    return true;
}

QPushButton* CDetailsDataView::CustomerButton(int id) const
{
    switch (id)
    {
    case 4312:
        return m_edit;
    case 4313:
        return m_clearCustomer;
    case 4314:
        return m_new;
    default:
        return nullptr;
    }
}

void CDetailsDataView::UpdateCustomerButtons()
{
    const bool open = m_document.IsOpen();
    m_new->setEnabled(open);
    m_edit->setEnabled(open && !m_customerKey.isEmpty());
    m_clearCustomer->setEnabled(open && !m_customerKey.isEmpty());
}

int CDetailsDataView::OnEvent(EventSource*, const Event* event)
{
    if (dynamic_cast<const FileNewEvent*>(event) || dynamic_cast<const FileOpenEvent*>(event))
        UpdateCustomerButtons();
    else if (dynamic_cast<const FileClosingEvent*>(event))
    {
        // The key is cleared before the buttons are updated, so Edit and Clear go grey even if the
        // document still reports itself open during the closing event.
        m_customerKey.clear();
        for (CPage* page : m_pages)
            page->SetCustomerText(QString());
        UpdateCustomerButtons();
    }
    return 0;
}

CDetailsDataView::CPage* CDetailsDataView::CurrentPage() const
{
    // Before Create there is no tab bar, and resizeEvent can already ask for the page; -1 then
    // gives null.
    const int tab = m_tabs ? m_tabs->currentIndex() : -1;
    return tab >= 0 && tab < int(m_pages.size()) ? m_pages[std::size_t(tab)] : nullptr;
}

void CDetailsDataView::SelectTab(int tab)
{
    if (m_tabs)
        m_tabs->setCurrentIndex(tab);
}

// Activation touches the current page alone, while deactivation clears whichever page holds the
// flag. The flag is set before the page is told, so the page sees its new state inside SetActive.
// A page that is already active is not told again, for example the subjects page after Create.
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
    // The old page is switched off before the new one is switched on, so two pages never hold the
    // flag together.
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
        page->setVisible(page == current && !m_tooSmall);
    LayoutPages();
}

void CDetailsDataView::OnSearchChanged(const QString& text)
{
    for (CPage* page : m_pages)
        page->SetSearchText(text);
}

bool CDetailsDataView::OnCmdMsg(UINT id, CCmdUI* update)
{
    // The current page gets the first chance, and the loop skips it so that no page is asked
    // twice. The first page that handles the command ends the search.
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
    const QSize form = FormSize();
    const int w = event->size().width(), h = event->size().height();
    // The full form width is needed but only three quarters of its height. For a form of 518 by
    // 426 the height limit is int(319.5) = 319, so 518 by 319 still shows the controls and 517 by
    // 319 does not.
    m_tooSmall = w < form.width() || h < int(form.height() * 0.75);
    if (m_controls)
    {
        m_controls->setGeometry(0, 0, w, h);
        m_controls->setVisible(!m_tooSmall);
    }
    CPage* current = CurrentPage();
    for (CPage* page : m_pages)
        page->setVisible(page == current && !m_tooSmall);
    LayoutPages();
    update();
}

void CDetailsDataView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!m_tooSmall)
        return;
    QPainter painter(this);
    QFont font(QStringLiteral("MS Shell Dlg 2"));
    // Seven eighths of the base height, so 14 pixels for a base of 16. The lower bound of 1 is
    // there because Qt does not accept a pixel size of zero.
    font.setPixelSize(std::max(1, int(HIWORD(GetDialogBaseUnits())) * 7 / 8));
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine,
                     QStringLiteral("Enlarge to view contents."));
}

void CDetailsDataView::LayoutPages()
{
    // The page area's layout gives every page its whole rectangle.
    if (m_pageArea && m_pageArea->layout())
        m_pageArea->layout()->activate();
}
