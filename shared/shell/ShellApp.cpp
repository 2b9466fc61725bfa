#include "shared/shell/ShellApp.h"

#include "shared/controls/OwnerCtlEvents.h"
#include "shared/shell/ShellEvents.h"
#include "shared/window/IdleDriver.h"

#include <QApplication>

int CShellApp::Run()
{
    const int code = QApplication::exec();
    const int exitCode = ExitInstance();
    return code != 0 ? code : exitCode;
}

BOOL CShellApp::PumpMessage()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return TRUE;
}

bool CShellApp::OnIdle(long count)
{
    IdleTimeEvent event(count);
    FireEvent(event);
    IdleDriver::Instance().RearmIdleTimer(250);
    return event.MoreIdleRequested();
}

void CShellApp::FireEvent(const Event& event)
{
    Notify(&event);
}

bool CShellApp::CanExit()
{
    ExitingEvent event;
    FireEvent(event);
    return !event.cancel;
}
