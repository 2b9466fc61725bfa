// Designer: the stand-alone template designer.
#include "designer/VeltraneApp.h"

#include "platform/engine/Engine.h"
#include "shared/controls/BusyIndicator.h"
#include "shared/shell/SplashText.h"
#include "shared/shell/SplashWnd.h"
#include "shared/window/Application.h"
#include "shared/window/QtUiServices.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

namespace
{
// The program's windows of the user-interface services, with the busy indicator of the controls.
class DesignerUiServices : public QtUiServices
{
public:
    void BeginBusy(const QString& text, int delayMs) override { BeginBusyIndicator(text, delayMs); }
    void EndBusy() override { EndBusyIndicator(); }
};

// Designer's start-up picture: the house colours with the program's name.
QImage DesignerPicture()
{
    QImage image(480, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, image.height());
    gradient.setColorAt(0.0, QColor(28, 84, 92));
    gradient.setColorAt(1.0, QColor(8, 32, 40));
    painter.fillRect(image.rect(), gradient);
    painter.fillRect(QRect(0, 96, image.width(), 6), QColor(110, 196, 190));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(44);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(236, 246, 246));
    painter.drawText(QRect(0, 24, image.width(), 64), Qt::AlignCenter, QStringLiteral("Designer"));
    return image;
}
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
    CSplashWnd::SetPicture(DesignerPicture());
    CVeltraneApp app;
    if (!app.InitInstance(QCoreApplication::arguments()))
    {
        app.ExitInstance();
        return 1;
    }
    return app.Run();
}
