// Designer: the stand-alone template designer.
#include "designer/VeltraneApp.h"

#include "platform/engine/Engine.h"
#include "shared/controls/BusyIndicator.h"
#include "shared/shell/SplashText.h"
#include "shared/shell/SplashWnd.h"
#include "shared/window/Application.h"
#include "shared/window/QtUiServices.h"

namespace
{
// The program's windows of the user-interface services, with the busy indicator of the controls.
class DesignerUiServices : public QtUiServices
{
public:
    void BeginBusy(const QString& text, int delayMs) override { BeginBusyIndicator(text, delayMs); }
    void EndBusy() override { EndBusyIndicator(); }
};
} // namespace

int main(int argc, char** argv)
{
    WindowApplication qtApp(argc, argv);
    DesignerUiServices ui;
    SetUiServices(&ui);
    // The engine that templates are read, drawn and written with.
    jvxImage::RegisterEngineClasses();
    VersionBlock version = ProgramVersionBlock();
    version.productName = QStringLiteral("Designer");
    SetProgramVersionBlock(version);
    // Designer's start-up picture: the house colours with the program's name.
    CSplashWnd::SetPicture(CSplashWnd::MakePicture(QStringLiteral("Designer"), QColor(28, 84, 92),
                                                   QColor(8, 32, 40), QColor(110, 196, 190),
                                                   QColor(236, 246, 246)));
    CVeltraneApp app;
    if (!app.InitInstance(QCoreApplication::arguments()))
    {
        app.ExitInstance();
        return 1;
    }
    return app.Run();
}
