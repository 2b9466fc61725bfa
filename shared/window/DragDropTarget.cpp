// The drop-target mixin and its adapter from Qt's drag events.
#include "shared/window/DragDropTarget.h"

#include "shared/window/Clipboard.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace
{
// Combines the held buttons and modifiers into one mask; several bits may be set together, and 0
// means none is held.
DWORD KeyState(const QDropEvent& event)
{
    DWORD state = 0;
    if (event.mouseButtons() & Qt::LeftButton)
        state |= MK_LBUTTON;
    if (event.mouseButtons() & Qt::RightButton)
        state |= MK_RBUTTON;
    if (event.mouseButtons() & Qt::MiddleButton)
        state |= MK_MBUTTON;
    if (event.keyboardModifiers() & Qt::ShiftModifier)
        state |= MK_SHIFT;
    if (event.keyboardModifiers() & Qt::ControlModifier)
        state |= MK_CONTROL;
    if (event.keyboardModifiers() & Qt::AltModifier)
        state |= MK_ALT;
    return state;
}

// Qt takes a single action, so with several bits set move wins over copy and copy over link: an
// effect of 3 becomes a move.
Qt::DropAction ActionOf(DROPEFFECT effect)
{
    if (effect & DROPEFFECT_MOVE)
        return Qt::MoveAction;
    if (effect & DROPEFFECT_COPY)
        return Qt::CopyAction;
    if (effect & DROPEFFECT_LINK)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

POINT PointOf(const QDropEvent& event)
{
    QPoint p = event.pos();
    return POINT{p.x(), p.y()};
}

/// Answers the drag with the effect: accepted with its action, or refused (the no-drop cursor).
void Answer(QDragMoveEvent& event, DROPEFFECT effect)
{
    // An effect with nothing but the scroll bit leaves no action here, so that move is refused.
    Qt::DropAction action = ActionOf(effect & ~DROPEFFECT_SCROLL);
    if (action == Qt::IgnoreAction)
    {
        event.ignore();
        return;
    }
    event.setDropAction(action);
    event.accept();
}
} // namespace

BOOL COleDataObject::IsDataAvailable(UINT format) const
{
    // A drag without mime data counts as offering no format, and GetData then returns an empty
    // array.
    return m_data && MimeDataHasFormat(*m_data, format);
}

QByteArray COleDataObject::GetData(UINT format) const
{
    return m_data ? MimeDataBytes(*m_data, format) : QByteArray();
}

// The adapter merely stores the pointer here; the virtual operations are first called from events,
// after Register.
CDragDropTarget::CDragDropTarget() : m_dropTarget(this) {}

CDragDropTarget::~CDragDropTarget() = default;

// The base versions refuse everything, so a class overrides just the operations it needs; without
// OnDragEnter or OnDragOver giving an effect, OnDrop is not reached.
BOOL CDragDropTarget::OnDrop(QWidget*, COleDataObject*, DROPEFFECT, POINT)
{
    return FALSE;
}

DROPEFFECT CDragDropTarget::OnDragEnter(QWidget*, COleDataObject*, DWORD, POINT)
{
    return DROPEFFECT_NONE;
}

void CDragDropTarget::OnDragLeave(QWidget*) {}

DROPEFFECT CDragDropTarget::OnDragOver(QWidget*, COleDataObject*, DWORD, POINT)
{
    return DROPEFFECT_NONE;
}

DROPEFFECT CDragDropTarget::OnDragScroll(QWidget*, DWORD, POINT)
{
    return DROPEFFECT_NONE;
}

void CDragDropTarget::Register(QWidget* window)
{
    if (!m_registered)
        m_registered = m_dropTarget.Register(window);
}

bool CDragDropTarget::CMyOleDropTarget::Register(QWidget* window)
{
    if (!window)
        return false;
    // The QPointer becomes null when the window is destroyed, so the adapter neither owns the
    // window nor keeps a dangling pointer to it.
    m_window = window;
    // Qt sends drag events only to widgets that accept drops, and the filter sees them before the
    // window does; both calls are needed.
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    return true;
}

bool CDragDropTarget::CMyOleDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window.data())
        return false;
    QWidget* window = m_window.data();
    switch (event->type())
    {
    case QEvent::DragEnter:
    {
        auto* e = static_cast<QDragEnterEvent*>(event);
        COleDataObject data(e->mimeData());
        m_lastEffect = m_owner->OnDragEnter(window, &data, KeyState(*e), PointOf(*e));
        // Accepted even when nothing may drop, so that the moves keep coming as on the platform;
        // the answer to each move decides the cursor.
        if (ActionOf(m_lastEffect) == Qt::IgnoreAction)
        {
            e->setDropAction(Qt::IgnoreAction);
            e->accept();
        }
        else
            Answer(*e, m_lastEffect);
        // Returning true ends the event here, so the window's own drag handlers do not see it.
        return true;
    }
    case QEvent::DragMove:
    {
        auto* e = static_cast<QDragMoveEvent*>(event);
        const DWORD keys = KeyState(*e);
        // Scrolling is asked about first. OnDragOver runs only if the answer lacks the scroll bit,
        // so an owner that reports scrolling must also include the drop effect it wants.
        DROPEFFECT effect = m_owner->OnDragScroll(window, keys, PointOf(*e));
        if (!(effect & DROPEFFECT_SCROLL))
        {
            COleDataObject data(e->mimeData());
            effect = m_owner->OnDragOver(window, &data, keys, PointOf(*e));
        }
        // The answer is kept because the drop event later takes its effect from here, not from a
        // new question to the owner.
        m_lastEffect = effect;
        Answer(*e, effect);
        return true;
    }
    case QEvent::DragLeave:
        m_lastEffect = DROPEFFECT_NONE;
        m_owner->OnDragLeave(window);
        return true;
    case QEvent::Drop:
    {
        auto* e = static_cast<QDropEvent*>(event);
        const DROPEFFECT effect = m_lastEffect & ~DROPEFFECT_SCROLL;
        m_lastEffect = DROPEFFECT_NONE;
        // A drop after a refusing answer reaches the owner as a leave, so it can still clear
        // whatever it showed during the drag.
        if (effect == DROPEFFECT_NONE)
        {
            m_owner->OnDragLeave(window);
            e->ignore();
            return true;
        }
        COleDataObject data(e->mimeData());
        if (m_owner->OnDrop(window, &data, effect, PointOf(*e)))
        {
            // The action set here is what the drag's source gets back as the result, for instance
            // to learn that the data was moved.
            e->setDropAction(ActionOf(effect));
            e->accept();
        }
        else
            e->ignore();
        return true;
    }
    default:
        return false;
    }
}
