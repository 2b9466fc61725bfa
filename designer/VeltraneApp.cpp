#include "designer/VeltraneApp.h"

#include "designer/DesignerLogInternal.h"
#include "designer/DesignerPlacement.h"
#include "designer/MainFrame_PackDesign.h"
#include "designer/ModuleSettings.h"

#include "shared/controls/MenuList.h"
#include "shared/controls/OwnerCtl.h"
#include "shared/controls/OwnerCtlEvents.h"
#include "shared/design/Design.h"
#include "shared/design/editor/DesignEditHolderDlg.h"
#include "shared/design/editor/DesignFrame.h"
#include "shared/design/editor/DesignToolsDlg.h"
#include "shared/shell/SplashWnd.h"

#include <clocale>

namespace
{
CVeltraneApp* g_app = nullptr;
} // namespace

CVeltraneApp& TheApp()
{
    return *g_app;
}

void InstallDesignerEditor()
{
    SetDesignFileDialogInDesigner(true);
    InstallDesignFileDialog(true);
    CDesignToolsDlg::SetAngleEdit(true);
    CDesignToolsDlg::SetSeveralElements(true);
    CDesignEditHolderDlg::SetImageBackgroundOption(false);
}

CVeltraneApp::CVeltraneApp()
    : // Every recent file is kept as given and compared exactly, most recent first.
      CShellApp(kDesignerProfileName, [](const QString&) { return true; })
{
    g_app = this;
}

CVeltraneApp::~CVeltraneApp()
{
    DetachInput();
    delete m_mainFrame;
    if (OwnerCtlEventSource::Get() == this)
        OwnerCtlEventSource::Install(nullptr);
    if (g_app == this)
        g_app = nullptr;
}

void CVeltraneApp::Step(const QString& name)
{
    CShellApp::Step(name);
    qCDebug(DesignerLog) << "step" << name;
}

bool CVeltraneApp::InitInstance(const QStringList& arguments)
{
    Step(QStringLiteral("locale"));
    std::setlocale(LC_COLLATE, "");

    Step(QStringLiteral("screen"));
    if (!CheckScreenSize(ScreenSize(false), QStringLiteral("Designer")))
        return false;

    Step(QStringLiteral("splash"));
    bool splash = true;
    for (int i = 1; i < arguments.size(); ++i)
    {
        const QString argument = arguments[i].mid(1).toLower();
        if (IsSwitch(arguments[i]) &&
            (argument == QLatin1String("nologo") || argument == QLatin1String("embedding") ||
             argument == QLatin1String("automation")))
            splash = false;
    }
    if (splash)
        CSplashWnd::ShowSplashScreen(true, nullptr);

    LoadProgramSettings(QStringLiteral("Designer"), LoadModuleSettings);

    Step(QStringLiteral("window classes"));
    CMenuList::RegisterWindowClass();
    COwnerCtl::RegisterWindowClass();
    // The controls and the design frame's tool bars hear the application's idle time.
    OwnerCtlEventSource::Install(this);
    InstallDesignerEditor();

    Step(QStringLiteral("main frame"));
    m_mainFrame = new CMainFrame_PackDesign(*this, RecentFiles());
    m_mainFrame->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(m_mainFrame, &QObject::destroyed, [this] { m_mainFrame = nullptr; });
    if (!m_mainFrame->LoadDesignFrame())
    {
        delete m_mainFrame;
        return false;
    }
    m_started = true;

    // The splash until it closes; then long operations gray the main window.
    EndSplash([this] { return m_mainFrame; });

    Step(QStringLiteral("show command"));
    ResolveShowCommand(
        [] { return SavedPlacement().length != 0 && SavedPlacement().showCommand == SW_SHOWMAXIMIZED; });

    // Switches fire their events; no part of Designer acts on them, and a file name is not
    // opened.
    Step(QStringLiteral("switches"));
    FireCommandLineSwitches(arguments);

    Step(QStringLiteral("show"));
    ShowMainWindow(m_mainFrame);
    return true;
}

int CVeltraneApp::ExitInstance()
{
    if (!m_started)
        return 0;
    m_started = false;
    EndBusyState();
    if (m_mainFrame)
    {
        // A window that did not close (tests) leaves its placement as it stands now.
        SavedPlacement() = PlacementOf(m_mainFrame);
        delete m_mainFrame;
    }
    SaveProgramSettings(SaveModuleSettings);
    return 0;
}
