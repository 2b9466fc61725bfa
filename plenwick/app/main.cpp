// Plenwick: the main program.
#include "plenwick/app/AppUiServices.h"
#include "plenwick/app/VeltraneApp.h"
#include "shared/window/Application.h"

int main(int argc, char** argv)
{
    WindowApplication qtApp(argc, argv);
    AppUiServices ui;
    SetUiServices(&ui);
    CVeltraneApp app;
    if (!app.InitInstance(QCoreApplication::arguments()))
    {
        app.ExitInstance();
        return 1;
    }
    return app.Run();
}
