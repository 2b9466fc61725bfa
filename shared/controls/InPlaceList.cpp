/*
 * Opens a popup with a cell's choices and sends the grid one GVN_ENDEDIT for the outcome. Open
 * builds, fills and shows the list, and sets m_open last. A click or an ending key goes through
 * EndWith, while a lost focus or a hidden popup comes in through OnKillFocus or hideEvent. These
 * paths overlap, since ending by key also moves the focus, so m_reported and m_closing let Report
 * and Close take effect once. Destruction is put off until the running handler has returned.
 */
#include "shared/controls/InPlaceList.h"

#include "shared/controls/GridCellValues.h"
#include "shared/controls/GridCtrl.h"
#include "shared/window/Keys.h"
#include "shared/window/SystemInfo.h"

#include <QTimer>

CInPlaceList::CInPlaceList(CGridCtrl* grid, int row, int col, int form)
    : m_grid(grid), m_row(row), m_col(col), m_form(form)
{
    // A hidden, empty child of the grid carries the editor's id in the report.
    m_anchor = new QWidget(grid);
    m_anchor->setObjectName(QStringLiteral("static%1").arg(grid::InPlaceEditId));
    m_anchor->setGeometry(0, 0, 0, 0);
    m_anchor->hide();
}

CInPlaceList::~CInPlaceList()
{
    // The anchor is a child of the grid, not of the list, so without this each closed list would
    // leave a hidden widget behind in the grid.
    delete m_anchor;
}

void CInPlaceList::OnItemClick(int)
{
    EndWith(13);
}

// The report goes out before the focus moves, with the key already stored. Moving the focus can
// bring in OnKillFocus, whose own Report and Close then find the work done or harmless to start.
void CInPlaceList::EndWith(UINT key)
{
    m_lastKey = key;
    Report();
    if (m_grid)
    {
        m_grid->activateWindow();
        m_grid->setFocus(Qt::OtherFocusReason);
    }
    Close();
}

void CInPlaceList::Close()
{
    if (m_closing)
        return;
    m_closing = true;
    // Closed after the handler under way has returned.
    QTimer::singleShot(0, this, [this] { DestroyWindow(); });
}

void CInPlaceList::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    // With Ctrl held, the vertical keys leave the cell; without it they go to the pick list. Left
    // and Right leave in either case.
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    switch (vk)
    {
    case VK_LEFT:
    case VK_RIGHT:
        EndWith(vk);
        return;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
        if (ctrl)
        {
            EndWith(vk);
            return;
        }
        break;
    default:
        break;
    }
    CPickList::OnKeyDown(vk, repeat, flags);
}

void CInPlaceList::OnChar(UINT ch, UINT repeat, UINT flags)
{
    switch (ch)
    {
    case 27:
        // The opening choice is selected again first, because Report reads the current selection.
        SetCurSel(m_initial);
        EndWith(27);
        return;
    case 9:
    case 10:
    case 13:
        EndWith(ch);
        return;
    default:
        CPickList::OnChar(ch, repeat, flags);
    }
}

void CInPlaceList::OnKillFocus(HWND newWindow)
{
    CPickList::OnKillFocus(newWindow);
    // While Open is still at work, a passing loss of focus must not end the edit. Here no key is
    // stored, so the report carries 0.
    if (!m_open)
        return;
    Report();
    Close();
}

void CInPlaceList::hideEvent(QHideEvent* event)
{
    // A popup closed by a click elsewhere ends the edit as a loss of focus does.
    CPickList::hideEvent(event);
    if (!m_open)
        return;
    Report();
    Close();
}

void CInPlaceList::PostNcDestroy()
{
    deleteLater();
}

void CInPlaceList::Report()
{
    if (m_reported)
        return;
    // Set before sending, because the grid's handler may move the focus and so lead back here.
    m_reported = true;
    if (!m_grid || !m_grid->IsWindow())
        return;
    CGridCtrl::EDITNOTIFY notify;
    notify.hdr.hwndFrom = m_anchor;
    notify.hdr.idFrom = grid::InPlaceEditId;
    notify.hdr.code = UINT(grid::GVN_ENDEDIT);
    notify.item.row = m_row;
    notify.item.col = m_col;
    notify.item.extra = int(m_lastKey);
    const int index = GetCurSel();
    notify.item.noText = false;
    if (m_form == 1)
    {
        notify.item.mask = grid::MaskValue | grid::MaskExtra;
        if (index >= 0)
            notify.item.value = GetItemValue(index);
    }
    else
    {
        notify.item.mask = grid::MaskText | grid::MaskExtra;
        if (index >= 0)
            notify.item.text = GetItemText(index);
        // Separates two cases with an empty text: a chosen choice whose text is empty sets noText,
        // while no choice at all leaves it false.
        notify.item.noText = index >= 0 && notify.item.text.isEmpty();
    }
    ::SendMessage(m_grid, WM_NOTIFY, WPARAM(grid::InPlaceEditId), reinterpret_cast<LPARAM>(&notify));
}

// The list hangs from the cell's lower edge, four cell heights tall and at least as wide as the
// cell. A cell from (100, 20) to (160, 40) with a needed width of 90 gives (100, 40) to (190,
// 120).
RECT CInPlaceList::DropRect(const RECT& cell, int neededWidth)
{
    const int height = cell.bottom - cell.top;
    return {cell.left, cell.bottom, std::max<LONG>(cell.right, cell.left + neededWidth),
            cell.bottom + 4 * height};
}

CInPlaceList* CInPlaceList::Open(CGridCtrl* grid, const CGridCore::EditorRequest& request)
{
    if (!grid || !grid->IsWindow())
        return nullptr;
    const int form = request.kind == CGridCore::EditorListValue ? 1 : 0;
    const QFontMetrics metrics(grid->DisplayFont());
    int widest = 0;
    if (form == 1)
        for (const grid::CHOICE& choice : request.choices)
            widest = std::max(widest, metrics.horizontalAdvance(choice.text));
    else
        for (const QString& text : request.choiceTexts)
            widest = std::max(widest, metrics.horizontalAdvance(text));
    const int space = metrics.horizontalAdvance(QLatin1Char(' '));
    // Room for the widest text, a blank on either side and a vertical scroll bar, so the bar does
    // not cover the text.
    const int needed = GetSystemMetrics(SM_CXVSCROLL) + widest + 2 * space;
    RECT rect = DropRect(request.rect, needed);
    // DropRect works in the grid's client coordinates, but a popup is placed on the screen.
    grid->ClientToScreen(&rect);

    CPickList::RegisterWindowClass();
    auto* list = new CInPlaceList(grid, request.row, request.col, form);
    if (!list->Create(0, WS_POPUP | WS_BORDER | PLS_HOVERSELECT, rect, grid, grid::InPlaceEditId))
    {
        delete list;
        return nullptr;
    }
    // A popup: it takes the keyboard, and a click elsewhere closes it.
    list->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    list->setGeometry(rect.left, rect.top, RectWidth(rect), RectHeight(rect));
    list->setFont(grid->DisplayFont());
    list->SetOwner(grid);
    // Holds a position in the request that is later used as a list index, so the items must be
    // added in the request's order. Among equal choices the first is selected; with no match it
    // stays -1.
    int initial = -1;
    if (form == 1)
        for (int i = 0; i < request.choices.size(); ++i)
        {
            const grid::CHOICE& choice = request.choices[i];
            const int index = list->AddItem(choice.text);
            list->SetItemValue(index, choice.value);
            if (initial < 0 && SameVariantValue(choice.value, request.value))
                initial = i;
        }
    else
        for (int i = 0; i < request.choiceTexts.size(); ++i)
        {
            const QString& text = request.choiceTexts[i];
            const int index = list->AddItem(text);
            list->SetItemValue(index, grid::TextVariant(text));
            if (initial < 0 && text == request.text)
                initial = i;
        }
    list->m_initial = initial;
    if (initial >= 0)
        list->SetCurSel(initial);
    list->show();
    list->SetFocus();
    // Set only after showing and focusing, so that focus or hide events during the opening neither
    // report nor close.
    list->m_open = true;
    return list;
}
