#include "shared/shell/ShellApp.h"

#include "shared/controls/OwnerCtlEvents.h"
#include "shared/shell/CommandLineEvents.h"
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

bool CShellApp::IsSwitch(const QString& argument)
{
    if (argument.size() < 2)
        return false;
    if (argument.startsWith(QLatin1Char('-')))
        return true;
    return argument.startsWith(QLatin1Char('/')) && argument.indexOf(QLatin1Char('/'), 1) < 0;
}

void CShellApp::FireCommandLineSwitches(const QStringList& arguments)
{
    for (int i = 1; i < arguments.size(); ++i)
    {
        if (!IsSwitch(arguments[i]))
            continue;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        FireEvent(CmdLineParamEvent(arguments[i].mid(1)));
    }
}
