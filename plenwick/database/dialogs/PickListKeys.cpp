/*
 * Lets the arrow and page keys pressed in a text field move the selection of a pick list. The
 * constructor installs the object as the field's event filter; each handled key calls the list
 * first and then the moved callback, which therefore finds the new selection. The callback runs
 * through RunReported, so its exceptions are reported and do not pass into Qt's event loop.
 */
#include "plenwick/database/dialogs/PickListKeys.h"

#include "shared/controls/PickList.h"
#include "shared/foundation/ErrorReporting.h"

#include <QKeyEvent>
#include <QLineEdit>

PickListKeys::PickListKeys(QLineEdit* edit, CPickList* list, std::function<void()> moved)
    : QObject(edit), m_list(list), m_moved(std::move(moved))
{
    edit->installEventFilter(this);
}

bool PickListKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))
        return false;
    switch (key->key())
    {
    case Qt::Key_PageUp:
        m_list->PageUp();
        break;
    case Qt::Key_PageDown:
        m_list->PageDown();
        break;
    case Qt::Key_Up:
        m_list->SelectPrev();
        break;
    case Qt::Key_Down:
        m_list->SelectNext();
        break;
    default:
        return false;
    }
    RunReported(m_moved);
    // True stops the key here, so the field does not act on it as well.
    return true;
}

void RunReported(const std::function<void()>& handler)
{
    try
    {
        if (handler)
            handler();
    }
    catch (...)
    {
        ReportCurrentException();
    }
}
