/*
 * Puts a tree and a framed stack of pages in the place of a property sheet's tab control.
 * OnInitDialog builds them once, and OnPagesChanged moves the pages from the tabs into the stack
 * and refills the tree. Control then runs both ways: a selection in the tree activates a page, and
 * a page activated elsewhere selects its item. The shared flag m_bPageTreeSelChangedActive keeps
 * one direction from setting off the other. A heading item has no page, so the stack shows an
 * empty widget and the frame draws a message. In tab mode the tree pointer stays null and the
 * handlers here return early or fall back to plain page order.
 */
#include "shared/controls/TreePropSheet.h"

#include "shared/window/SystemInfo.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <new>

namespace TreePropSheet
{

// ---- the frame

CPropPageFrame::~CPropPageFrame() = default;

void CPropPageFrame::EnableCaption(BOOL enable)
{
    m_bShowCaption = enable;
    InvalidateCaption();
}

void CPropPageFrame::SetCaptionBarHeight(int height)
{
    m_nCaptionHeight = height;
    InvalidateCaption();
}

void CPropPageFrame::SetCaptionText(const QString& text, const QIcon& icon)
{
    m_strCaption = text;
    m_hCaptionIcon = icon;
    InvalidateCaption();
}

void CPropPageFrame::SetMessageText(const QString& text)
{
    m_strMsg = text;
    InvalidateMessage();
}

void CPropPageFrame::SetMessageFormat(UINT format)
{
    m_dwMsgFormat = format;
    InvalidateMessage();
}

// The setters may run before the window exists; then the values are just stored and the first
// paint picks them up. The rectangle comes from the current settings, so a setter has to store its
// value before calling this.
void CPropPageFrame::InvalidateCaption()
{
    Wnd* window = FrameWindow();
    if (window && window->IsWindow())
    {
        const RECT rect = CaptionRect();
        window->InvalidateRect(&rect, TRUE);
    }
}

void CPropPageFrame::InvalidateMessage()
{
    Wnd* window = FrameWindow();
    if (window && window->IsWindow())
    {
        const RECT rect = MessageRect();
        window->InvalidateRect(&rect, TRUE);
    }
}

void CPropPageFrame::Paint(CDC* dc)
{
    if (m_bShowCaption)
        PaintCaption(dc, CaptionRect(), m_strCaption, m_hCaptionIcon);
    PaintMessage(dc, MessageRect(), m_strMsg, m_dwMsgFormat);
}

// The client area less the caption bar: with a caption 20 high in a client area of 200 by 300, the
// message gets rows 20 to 299. Without a frame window the client part is empty.
RECT CPropPageFrame::MessageRect()
{
    RECT rect{};
    if (Wnd* window = FrameWindow())
        window->GetClientRect(&rect);
    if (m_bShowCaption)
        rect.top += m_nCaptionHeight;
    return rect;
}

// The text mode and font are put back afterwards, so that later drawing on the same device context
// is not affected.
void CPropPageFrame::PaintMessage(CDC* dc, RECT rect, const QString& text, UINT format)
{
    CFont* oldFont = static_cast<CFont*>(dc->SelectStockObject(DEFAULT_GUI_FONT));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, &rect, format);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}

RECT CPropPageFrame::CaptionRect()
{
    RECT rect{};
    if (Wnd* window = FrameWindow())
        window->GetClientRect(&rect);
    if (m_bShowCaption)
        rect.bottom = rect.top + m_nCaptionHeight;
    else
        rect.bottom = rect.top;
    return rect;
}

// The base frame draws no caption; a derived frame supplies the look.
void CPropPageFrame::PaintCaption(CDC*, RECT, const QString&, const QIcon&) {}

namespace
{
const char* const FrameClass = "TreePropSheetPageFrame";
}

CPropPageFrameDefault::CPropPageFrameDefault() = default;

CPropPageFrameDefault::~CPropPageFrameDefault()
{
    if (IsWindow())
        DestroyWindow();
}

// The window class is registered by the first frame and found by later ones. A FALSE from here
// makes OnInitDialog throw.
BOOL CPropPageFrameDefault::CreateFrame(DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    WNDCLASS windowClass;
    if (!GetClassInfo(QString::fromLatin1(FrameClass), &windowClass))
    {
        windowClass = WNDCLASS{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        windowClass.hbrBackground = COLOR_BTNFACE + 1;
        windowClass.lpszClassName = QString::fromLatin1(FrameClass);
        if (!AfxRegisterClass(&windowClass))
            return FALSE;
    }
    return Create(QString::fromLatin1(FrameClass), QStringLiteral("Page Frame"), style, rect, parent, id);
}

void CPropPageFrameDefault::SetCaptionText(const QString& text, const QIcon& icon)
{
    m_images = QIcon();
    // Only an icon that offers at least one size is kept, because PaintCaption takes the first
    // entry of the size list without checking it.
    if (!icon.isNull() && !icon.availableSizes().isEmpty())
        m_images = icon;
    CPropPageFrame::SetCaptionText(text, icon);
}

RECT CPropPageFrameDefault::MessageRect()
{
    RECT rect = CPropPageFrame::MessageRect();
    // Leaves one row free below the caption. OnInitDialog takes the pages' top margin from this
    // value, so a caption of 24 puts them at 25.
    if (m_bShowCaption)
        ++rect.top;
    return rect;
}

void CPropPageFrameDefault::PaintCaption(CDC* dc, RECT rect, const QString& text, const QIcon& icon)
{
    // A gradient from the inactive caption colour to the colour already right of the caption.
    const COLORREF left = GetSysColor(COLOR_INACTIVECAPTION);
    const COLORREF right = dc->GetPixel(rect.right - 1, rect.top);
    const int width = RectWidth(rect);
    if (width > 0)
    {
        // The steps are fractions, since a small colour difference over a wide bar would round to
        // 0 as an integer. For a red part going from 100 to 200 over 100 pixels the step is 1.0,
        // and column 50 gets 150.
        const double stepR = double(int(GetRValue(right)) - int(GetRValue(left))) / width;
        const double stepG = double(int(GetGValue(right)) - int(GetGValue(left))) / width;
        const double stepB = double(int(GetBValue(right)) - int(GetBValue(left))) / width;
        for (int x = rect.left; x <= rect.right; ++x)
        {
            const int i = x - rect.left;
            const COLORREF colour = RGB(int(GetRValue(left) + stepR * i), int(GetGValue(left) + stepG * i),
                                        int(GetBValue(left) + stepB * i));
            // Each column has a pen of its own, which is deselected before it goes out of scope.
            CPen pen(PS_SOLID, 1, colour);
            CPen* old = dc->SelectObject(&pen);
            dc->MoveTo(x, rect.top);
            dc->LineTo(x, rect.bottom);
            dc->SelectObject(old);
        }
    }
    if (!icon.isNull() && !m_images.isNull())
    {
        const QSize size = m_images.availableSizes().first();
        // Centred by halves: in a caption from 0 to 20, a 16 pixel icon starts at 10 - 8 = 2. The
        // text then begins 16 + 3 + 2 = 21 pixels from the left.
        dc->DrawImage(3, (rect.top + rect.bottom) / 2 - size.height() / 2, m_images.pixmap(size).toImage());
        rect.left += size.width() + 3;
    }
    rect.left += 2;
    const COLORREF oldColour = dc->SetTextColor(GetSysColor(COLOR_CAPTIONTEXT));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CFont* oldFont = static_cast<CFont*>(dc->SelectStockObject(SYSTEM_FONT));
    dc->DrawText(text, &rect, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    dc->SelectObject(oldFont);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColour);
}

void CPropPageFrameDefault::OnPaint()
{
    CPaintDC dc(this);
    Paint(&dc);
}

// ---- the sheet

CTreePropSheet::CTreePropSheet(const QString& caption, QWidget* parent, bool withApply)
    : CPropertySheet(caption, parent, withApply)
{
}

CTreePropSheet::~CTreePropSheet()
{
    // The frame is owned here although its window is also a Qt child. Deleting it now takes it off
    // its Qt parent before the QWidget destructor deletes the remaining children, so it is not
    // freed twice.
    delete m_pFrame;
}

BOOL CTreePropSheet::EnableTreeNavigation(BOOL treeMode, BOOL pageCaption, BOOL treeImages)
{
    if (m_created)
        return FALSE;
    m_bTreeViewMode = treeMode;
    if (treeMode)
    {
        m_bPageCaption = pageCaption;
        m_bTreeImages = treeImages;
    }
    return TRUE;
}

void CTreePropSheet::SetTreeDefaultImages(const QIcon& heading, const QIcon& page)
{
    m_headingImage = heading;
    m_pageImage = page;
    m_hasDefaultImages = true;
}

// For example, "No page for %s (100%%)" with the text "Colours" gives "No page for Colours
// (100%)".
QString CTreePropSheet::FormatHeadingText(const QString& format, const QString& text)
{
    // The format's one "%s" takes the item's text; "%%" is a percent sign.
    QString result;
    bool used = false;
    for (int i = 0; i < format.size(); ++i)
    {
        if (format[i] == QLatin1Char('%') && i + 1 < format.size())
        {
            if (format[i + 1] == QLatin1Char('%'))
            {
                result += QLatin1Char('%');
                ++i;
                continue;
            }
            if (format[i + 1] == QLatin1Char('s') && !used)
            {
                result += text;
                used = true;
                ++i;
                continue;
            }
        }
        // Also reached by a second "%s", an unknown pair or a '%' at the end, which are copied as
        // they stand.
        result += format[i];
    }
    return result;
}

QTreeWidget* CTreePropSheet::NewPageTree()
{
    return new QTreeWidget;
}

CPropPageFrame* CTreePropSheet::NewPageFrame()
{
    return new CPropPageFrameDefault;
}

// Derived from the stack and not stored, so it cannot get out of step with what is shown. It is
// false in tab mode, where there is no stack.
bool CTreePropSheet::IsPageHidden() const
{
    return m_pages && m_pages->currentWidget() == m_emptyPage;
}

void CTreePropSheet::OnInitDialog()
{
    // Set before the tab mode return, so that EnableTreeNavigation refuses in both modes from here
    // on.
    m_created = true;
    QTabWidget* tabs = TabControl();
    if (!m_bTreeViewMode || !tabs)
        return;
    // The tab control is hidden but stays alive: OnPagesChanged still takes pages out of it.
    tabs->hide();
    tabs->setEnabled(false);

    // The caption bar is as high as a tab of the tab control.
    int captionHeight;
    {
        QTabBar probe;
        probe.addTab(QString());
        captionHeight = probe.sizeHint().height();
    }

    auto* area = new QWidget(this);
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);

    // Stored in the member at once, so the destructor frees the frame even when one of the steps
    // below throws.
    m_pFrame = NewPageFrame();
    if (!m_pFrame)
        throw std::bad_alloc();
    if (!m_pFrame->CreateFrame(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, RECT{0, 0, 200, 200}, area, FrameId))
        throw std::bad_alloc();
    Wnd* frame = m_pFrame->FrameWindow();
    // Caption flag and height have to be set before MessageRect is read below, because the pages'
    // top margin is worked out from them once.
    m_pFrame->EnableCaption(m_bPageCaption);
    m_pFrame->SetCaptionBarHeight(captionHeight);

    m_pwndPageTree = NewPageTree();
    if (!m_pwndPageTree)
        throw std::bad_alloc();
    m_pwndPageTree->setParent(area);
    m_pwndPageTree->setObjectName(QStringLiteral("pageTree%1").arg(TreeId));
    m_pwndPageTree->setHeaderHidden(true);
    m_pwndPageTree->setRootIsDecorated(true);
    // The tree width is read only here; a later SetTreeWidth stores the number without resizing
    // the tree.
    m_pwndPageTree->setFixedWidth(m_nPageTreeWidth - 5);
    m_pwndPageTree->setFocusPolicy(Qt::TabFocus);
    m_pwndPageTree->setFrameShape(QFrame::StyledPanel);
    row->addWidget(m_pwndPageTree);
    row->addWidget(frame, 1);

    // The pages move from the tab control into the frame, below its caption.
    const RECT message = m_pFrame->MessageRect();
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, m_bPageCaption ? message.top : 0, 0, 0);
    auto* holder = new QWidget(frame);
    frameLayout->addWidget(holder);
    m_pages = new QStackedLayout(holder);
    // The blank widget that stands in whenever no page is shown. Being added first, it is also
    // what the stack shows until ShowPage picks a page.
    m_emptyPage = new QWidget(holder);
    m_pages->addWidget(m_emptyPage);
    if (CPropertyPage* first = GetPage(0))
        frame->setMinimumSize(first->sizeHint() + QSize(0, m_bPageCaption ? message.top : 0));

    // replaceWidget hands back the old layout item, which the caller must delete; the tab control
    // itself is not deleted by this.
    if (QLayout* sheetLayout = layout())
        delete sheetLayout->replaceWidget(tabs, area);

    // Fills the tree before the signal is connected, so the first selection does not run through
    // OnSelectionChanged.
    OnPagesChanged();
    QObject::connect(m_pwndPageTree, &QTreeWidget::currentItemChanged, this,
                     [this](QTreeWidgetItem* current, QTreeWidgetItem* previous)
                     { OnSelectionChanged(current, previous); });
    UpdateCaption();
}

void CTreePropSheet::OnPagesChanged()
{
    if (!m_pwndPageTree)
        return;
    // Taking pages out of the hidden tab control must not change the active page.
    const QSignalBlocker blockTabs(TabControl());
    for (int i = 0; i < GetPageCount(); ++i)
    {
        CPropertyPage* page = GetPage(i);
        // Pages already in the stack are skipped, so repeated calls move only the new ones.
        // removeTab does not delete the page, and addWidget then gives it its new parent.
        if (m_pages->indexOf(page) < 0)
        {
            if (const int tab = TabControl()->indexOf(page); tab >= 0)
                TabControl()->removeTab(tab);
            m_pages->addWidget(page);
        }
    }
    RefillPageTree();
    ShowPage(GetActivePage());
    SelectActivePageItem();
    UpdateCaption();
}

void CTreePropSheet::OnActivePageChanged()
{
    if (!m_pwndPageTree)
        return;
    ShowPage(GetActivePage());
    // When the change started in the tree, the right item is already current and must not be
    // selected again.
    if (!m_bPageTreeSelChangedActive)
        SelectActivePageItem();
    UpdateCaption();
}

void CTreePropSheet::ShowPage(QWidget* page)
{
    if (!m_pages)
        return;
    m_pages->setCurrentWidget(page ? page : m_emptyPage);
}

void CTreePropSheet::RefillPageTree()
{
    // Clearing and refilling can change the current item. With the flag set, OnSelectionChanged
    // ignores that and no page is activated by a half-built tree.
    m_bPageTreeSelChangedActive = TRUE;
    m_pwndPageTree->clear();
    QTreeWidgetItem* root = m_pwndPageTree->invisibleRootItem();
    for (int i = 0; i < GetPageCount(); ++i)
    {
        CPropertyPage* page = GetPage(i);
        const QString title = page->windowTitle().left(260);
        QTreeWidgetItem* item = FindOrMakeTitleItem(root, title,
                                                    [this](QTreeWidgetItem* made, bool heading)
                                                    {
                                                        if (m_bTreeImages && m_hasDefaultImages && heading)
                                                            made->setIcon(0, m_headingImage);
                                                    });
        // The index ties the item to its page. OnSelectionChanged takes an item whose index is
        // outside 0 to GetPageCount() - 1 for a heading.
        item->setData(0, PageIndexRole, i);
        if (m_bTreeImages)
        {
            // A page's own icon goes before the default one.
            if (!page->windowIcon().isNull())
                item->setIcon(0, page->windowIcon());
            else if (m_hasDefaultImages)
                item->setIcon(0, m_pageImage);
        }
    }
    m_pwndPageTree->expandAll();
    m_bPageTreeSelChangedActive = FALSE;
}

// The flag is set around setCurrentItem, so that following the active page does not activate it a
// second time.
void CTreePropSheet::SelectActivePageItem()
{
    QTreeWidgetItem* item = FindPageItem(m_pwndPageTree->invisibleRootItem(), GetActiveIndex());
    if (!item)
        return;
    m_bPageTreeSelChangedActive = TRUE;
    m_pwndPageTree->setCurrentItem(item);
    m_bPageTreeSelChangedActive = FALSE;
}

bool CTreePropSheet::KillActiveCurrentPage()
{
    CPropertyPage* page = GetActivePage();
    // When the page is already hidden, as on a move from one heading to another, OnKillActive is
    // not asked again.
    if (!page || m_pages->currentWidget() != page)
        return true;
    // The page may refuse to be left; it then stays shown and the caller goes back to the old
    // item.
    if (!page->OnKillActive())
        return false;
    // Only the stack changes. The sheet still counts this page as active, which is why
    // UpdateCaption asks IsPageHidden before using its icon.
    ShowPage(nullptr);
    return true;
}

void CTreePropSheet::OnSelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (m_bPageTreeSelChangedActive || !current)
        return;
    m_bPageTreeSelChangedActive = TRUE;
    const int index = current->data(0, PageIndexRole).toInt();
    bool done;
    if (index >= 0 && index < GetPageCount())
    {
        done = SetActivePage(index);
        // After a heading, the chosen page may be the one that is still active, so it is shown
        // here directly and not left to OnActivePageChanged.
        if (done)
            ShowPage(GetActivePage());
    }
    else
        done = KillActiveCurrentPage();
    // A refused change returns the tree to the item it came from. The flag is still set, so this
    // does not start another page change.
    if (!done && previous)
        m_pwndPageTree->setCurrentItem(previous);
    // Keeps the keyboard in the tree after a page change.
    m_pwndPageTree->setFocus();
    m_bPageTreeSelChangedActive = FALSE;
    UpdateCaption();
}

void CTreePropSheet::UpdateCaption()
{
    if (!m_pFrame || !m_pwndPageTree)
        return;
    QTreeWidgetItem* item = m_pwndPageTree->currentItem();
    if (!item)
        return;
    // The caption follows the current tree item and not the active page, so that it is right for
    // headings too.
    const QString text = item->text(0);
    if (IsPageHidden())
        m_pFrame->SetMessageText(FormatHeadingText(m_strEmptyPageMessage, text));
    if (!m_pFrame->IsCaptionEnabled())
        return;
    // With tree images the item's icon is used, which may be a default one. Without them only a
    // visible page with an icon of its own supplies one, and headings show text alone.
    if (m_bTreeImages)
        m_pFrame->SetCaptionText(text, item->icon(0));
    else if (!IsPageHidden() && GetActivePage() && !GetActivePage()->windowIcon().isNull())
        m_pFrame->SetCaptionText(text, GetActivePage()->windowIcon());
    else
        m_pFrame->SetCaptionText(text);
}

void CTreePropSheet::SelectNextPage(bool forward)
{
    if (!m_pwndPageTree)
    {
        const int count = GetPageCount();
        // Going back adds count - 1, because -1 % count would be negative in C++. With 4 pages,
        // back from 0 gives 3 % 4 = 3, and forward from 3 gives 4 % 4 = 0.
        if (count > 0)
            SetActivePage((GetActiveIndex() + (forward ? 1 : count - 1)) % count);
        return;
    }
    QTreeWidgetItem* root = m_pwndPageTree->invisibleRootItem();
    QTreeWidgetItem* current = m_pwndPageTree->currentItem();
    QTreeWidgetItem* next = forward ? NextTreeItem(root, current) : PreviousTreeItem(root, current);
    // The flag is not set here on purpose of the normal path: OnSelectionChanged activates the
    // page, or hides it when the next item is a heading.
    if (next)
        m_pwndPageTree->setCurrentItem(next);
}

void CTreePropSheet::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (ctrl && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab))
    {
        // Qt usually reports Shift+Tab as Key_Backtab; Key_Tab with Shift held counts as backward
        // as well.
        const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        SelectNextPage(!back);
        event->accept();
        return;
    }
    CPropertySheet::keyPressEvent(event);
}

} // namespace TreePropSheet
