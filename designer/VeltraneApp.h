// CVeltraneApp: Designer's application object: start-up in its fixed order (no job, no document,
// no database), exit with the save list; the shell gives it the message filter (the splash, the
// wheel; Designer reads no barcodes) and the program-wide event source (idle time, exit question,
// command-line switches).
#pragma once

#include "shared/shell/ShellApp.h"

#include <QString>
#include <QStringList>

class CMainFrame_PackDesign;

class CVeltraneApp : public CShellApp
{
public:
    CVeltraneApp();
    ~CVeltraneApp() override;

    /// Start-up with the program's arguments (the program name first); false ends the program
    /// without a main window and without saving settings.
    bool InitInstance(const QStringList& arguments);
    /// The save list, then the recent files written back; the exit code.
    int ExitInstance() override;

    CMainFrame_PackDesign* GetMainFrame() const { return m_mainFrame; }

protected:
    /// A step in the trace and in the debug lines.
    void Step(const QString& name) override;

private:
    CMainFrame_PackDesign* m_mainFrame = nullptr;
    bool m_started = false;
};

/// The one application object.
CVeltraneApp& TheApp();

/// What makes the shared design editor Designer's: the Angle edit on the tools bar, the hole
/// dialog with Pose and View and without the image-background option, the template chooser of
/// the stand-alone designer. Start-up calls it; tests may too.
void InstallDesignerEditor();
