#include "shared/controls/InPlaceList.h"

#include "shared/controls/GridCellValues.h"
#include "shared/controls/GridCtrl.h"
#include "shared/window/Keys.h"
#include "shared/window/SystemInfo.h"

#include <QKeyEvent>

CInPlaceListPopup::CInPlaceListPopup(CGridCtrl* grid, int row, int col, int form)
    : QListWidget(nullptr), m_grid(grid), m_row(row), m_col(col), m_form(form)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(grid->DisplayFont());
    // A hidden, empty child of the grid carries the editor's id in the report.
    m_anchor = new QWidget(grid);
    m_anchor->setObjectName(QStringLiteral("static%1").arg(grid::InPlaceEditId));
    m_anchor->setGeometry(0, 0, 0, 0);
    m_anchor->hide();
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { EndWith(13); });
}

CInPlaceListPopup::~CInPlaceListPopup()
{
    delete m_anchor;
}

void CInPlaceListPopup::AddItem(const QString& text, const Variant& value)
{
    addItem(text);
    m_values.push_back(value);
}

void CInPlaceListPopup::SetInitial(int index)
{
    m_initial = index;
    setCurrentRow(index);
}

void CInPlaceListPopup::EndWith(UINT key)
{
    m_lastKey = key;
    Report();
    close();
    if (m_grid)
        m_grid->setFocus(Qt::OtherFocusReason);
}

void CInPlaceListPopup::keyPressEvent(QKeyEvent* event)
{
    const UINT vk = VirtualKeyOfQtKey(event->key(), event->modifiers());
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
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
        QListWidget::keyPressEvent(event);
        return;
    default:
        break;
    }
    const QString characters = CharactersOfKey(*event);
    for (QChar c : characters)
    {
        switch (c.unicode())
        {
        case 27:
            setCurrentRow(m_initial);
            EndWith(27);
            return;
        case 9:
        case 10:
        case 13:
            EndWith(c.unicode());
            return;
        default:
            break;
        }
    }
    QListWidget::keyPressEvent(event);
}

void CInPlaceListPopup::hideEvent(QHideEvent* event)
{
    QListWidget::hideEvent(event);
    Report();
}

void CInPlaceListPopup::Report()
{
    if (m_reported)
        return;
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
    const int index = currentRow();
    notify.item.noText = false;
    if (m_form == 1)
    {
        notify.item.mask = grid::MaskValue | grid::MaskExtra;
        if (index >= 0 && index < int(m_values.size()))
            notify.item.value = m_values[size_t(index)];
    }
    else
    {
        notify.item.mask = grid::MaskText | grid::MaskExtra;
        if (index >= 0)
            notify.item.text = item(index)->text();
        notify.item.noText = index >= 0 && notify.item.text.isEmpty();
    }
    ::SendMessage(m_grid, WM_NOTIFY, WPARAM(grid::InPlaceEditId), reinterpret_cast<LPARAM>(&notify));
}

RECT CInPlaceList::DropRect(const RECT& cell, int neededWidth)
{
    const int height = cell.bottom - cell.top;
    return {cell.left, cell.bottom, std::max<LONG>(cell.right, cell.left + neededWidth),
            cell.bottom + 4 * height};
}

CInPlaceListPopup* CInPlaceList::Open(CGridCtrl* grid, const CGridCore::EditorRequest& request)
{
    if (!grid || !grid->IsWindow())
        return nullptr;
    const int form = request.kind == CGridCore::EditorListValue ? 1 : 0;
    auto* list = new CInPlaceListPopup(grid, request.row, request.col, form);
    const QFontMetrics metrics(grid->DisplayFont());
    int widest = 0;
    int initial = -1;
    if (form == 1)
        for (int i = 0; i < request.choices.size(); ++i)
        {
            const grid::CHOICE& choice = request.choices[i];
            list->AddItem(choice.text, choice.value);
            widest = std::max(widest, metrics.horizontalAdvance(choice.text));
            if (initial < 0 && grid::SameValue(choice.value, request.value))
                initial = i;
        }
    else
        for (int i = 0; i < request.choiceTexts.size(); ++i)
        {
            const QString& text = request.choiceTexts[i];
            list->AddItem(text, grid::TextVariant(text));
            widest = std::max(widest, metrics.horizontalAdvance(text));
            if (initial < 0 && text == request.text)
                initial = i;
        }
    const int space = metrics.horizontalAdvance(QLatin1Char(' '));
    const int needed = GetSystemMetrics(SM_CXVSCROLL) + widest + 2 * space;
    RECT rect = CInPlaceList::DropRect(request.rect, needed);
    grid->ClientToScreen(&rect);
    list->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    list->SetInitial(initial);
    list->show();
    list->setFocus(Qt::PopupFocusReason);
    return list;
}
