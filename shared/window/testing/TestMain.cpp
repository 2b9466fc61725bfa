// The main of every window test program: the offscreen platform (unless a display platform is
// asked for), the DejaVu faces in place of the program's fonts, the classic system information,
// the application object with its exception-safe event delivery, and a settings folder of the
// process's own, so that test programs run side by side never see each other's settings.
#include "platform/win/RegistryStore.h"
#include "shared/window/Application.h"
#include "shared/window/FontFaces.h"
#include "shared/window/SystemInfo.h"

#include "shared/foundation/UiServices.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    InstallFontSubstitutes();
    WindowApplication app(argc, argv);
    SetApplicationName(QStringLiteral("Plenwick"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    QApplication::setFont(font);
    SetSystemInfo(ClassicSystemInfo());
    QTemporaryDir settings;
    RegistryStore::SetFolderForTesting(settings.path().toStdString());
    const int result = RUN_ALL_TESTS();
    RegistryStore::SetFolderForTesting({});
    return result;
}
