// Exception-safe event delivery.
#include "shared/window/Application.h"

#include "shared/window/IdleDriver.h"

#include "shared/foundation/ErrorReporting.h"

WindowApplication::WindowApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// Idle processing is restarted for four kinds of input before delivery, so even a throwing handler
// cannot prevent it.
bool WindowApplication::notify(QObject* receiver, QEvent* event)
{
    switch (event->type())
    {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        IdleDriver::Instance().Restart();
        break;
    default:
        break;
    }
    try
    {
        return QApplication::notify(receiver, event);
    }
    catch (...)
    {
        ReportCurrentException();
        // Reported as not handled: Qt does not support exceptions passing through its event loop,
        // so none may leave here.
        return false;
    }
}
