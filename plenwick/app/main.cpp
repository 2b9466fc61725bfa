// Plenwick: the main program.
#include "platform/detect/BarcodeReader.h"
#include "platform/engine/Engine.h"
#include "platform/keyer/ChromaKeyer.h"
#include "plenwick/app/MainFrame.h"
#include "plenwick/app/ModeFrames.h"
#include "plenwick/app/ModuleSettings.h"
#include "plenwick/app/VeltraneApp.h"
#include "plenwick/app/dialogs/PropertiesDlg.h"
#include "plenwick/database/dialogs/SqlDialogsUi.h"
#include "plenwick/document/dialogs/AspectRatiosDlg.h"
#include "plenwick/images/ImagesPurgeDlg.h"
#include "plenwick/imaging/dialogs/ImagePreviewDlg.h"
#include "plenwick/settings/Options.h"
#include "shared/controls/BusyIndicator.h"
#include "shared/design/Design.h"
#include "shared/design/Designs.h"
#include "shared/window/Application.h"
#include "shared/window/QtUiServices.h"

namespace
{
// The program's windows of the user-interface services, with the busy indicator of the controls.
class ProgramUiServices : public QtUiServices
{
public:
    void BeginBusy(const QString& text, int delayMs) override { BeginBusyIndicator(text, delayMs); }
    void EndBusy() override { EndBusyIndicator(); }
    bool ChooseImagesPurge(int& criterion) override
    {
        return RunImagesPurgeDialog(TheApp().GetMainFrame(), criterion);
    }
};

// The database back end's windows, with the main window's title following the job.
class ProgramSqlJobUi : public CSqlDialogsUi
{
public:
    void SetMainFrameTitle(const QString& title) override
    {
        if (CMainFrame_School* frame = TheApp().GetMainFrame())
            frame->SetMainFrameTitle(title);
    }
    using CSqlDialogsUi::ChooseImagePreviewSize;
    bool ChooseImagePreviewSize(int, int current, const std::vector<int>& sizes, int& size) override
    {
        CImagePreviewDlg dialog(current, sizes, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        size = dialog.Result();
        return true;
    }
};
} // namespace

int main(int argc, char** argv)
{
    WindowApplication qtApp(argc, argv);
    ProgramUiServices ui;
    SetUiServices(&ui);
    InstallDatabaseDialogs();
    InstallFilePropertiesDialog();
    InstallAspectRatiosDialog();
    ProgramSqlJobUi sqlUi;
    SetSqlJobUi(&sqlUi);
    // The imaging engine, the keyer and the barcode reader that the job's pictures are read,
    // keyed and imported with.
    jvxImage::RegisterEngineClasses();
    jvxImage::RegisterKeyerClasses();
    jvxImage::RegisterDetectorClasses();
    InstallModeFrames();
    CVeltraneApp app;
    SetDesignCatalogueEvents(&app);
    // The template catalogues: the settings they read, the main frame's refresh timer that a
    // folder change re-arms, and the start-up and exit rows of the settings lists.
    SetDesignCatalogueServices({[] { return GetOptions().monitorTemplatePaths; },
                                [](bool fromJob) { return GetOptions().paths.DesignPaths(fromJob); },
                                []
                                {
                                    if (CMainFrame_School* frame = TheApp().GetMainFrame())
                                        frame->OnDesignFolderChanged();
                                }});
    SetDesignCatalogueHooks({StartDesignFolderWatchers, StopDesignFolderWatchers, RescanDesignCatalogues});
    SetMetricOptionSource([] { return GetOptions().units; });
    if (!app.InitInstance(QCoreApplication::arguments()))
    {
        app.ExitInstance();
        return 1;
    }
    return app.Run();
}
