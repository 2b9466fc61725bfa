// The viewer's application object: the start-up that turns an export folder into an open
// database and a visible main window.
#pragma once

#include "folidex/window/SplashScreen.h"
#include "folidex/window/StartUp.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/weakref.h>

#include <memory>

class wxConfigBase;
class MainWindow;

class FolidexApp : public wxApp, protected StartUpSteps
{
public:
    FolidexApp();
    ~FolidexApp() override;

    bool OnInit() override;

    /// The INI file read at start-up.
    const wxFileName& iniFile() const { return m_iniFile; }
    MainWindow* mainWindow() const { return m_mainWindow; }

protected:
    virtual void InitPlatform() {}
    virtual void LoadSettings(ViewerSettings& settings);
    virtual std::shared_ptr<Db> OpenDatabase(const ViewerSettings& settings);

    // StartUpSteps
    void showSplash() override;
    void setTitle() override;
    void initPlatform() override { InitPlatform(); }
    void initLocale() override;
    void seedRandom() override;
    void loadSettings(ViewerSettings& settings) override { LoadSettings(settings); }
    std::shared_ptr<Db> openDatabase(const ViewerSettings& settings) override
    {
        return OpenDatabase(settings);
    }
    std::unique_ptr<DbInterface> createDbInterface(const std::shared_ptr<Db>& db,
                                                   const ViewerSettings& settings) override;
    void createMainWindow(const ViewerSettings& settings, std::unique_ptr<DbInterface> db) override;
    void sizeAndShowMainWindow() override;
    void showStartUpError(const std::string& message) override;

    wxLocale m_locale;
    wxFileName m_iniFile;
    std::unique_ptr<wxConfigBase> m_config;
    /// The start-up splash; it closes itself once the main window exists.
    wxWeakRef<SplashScreen> m_splash;
    MainWindow* m_mainWindow = nullptr;
};

/// The application of this system: the INI file named on the command line or beside the
/// program, read without escape characters, its folder the current one.
class FolidexAppWin : public FolidexApp
{
protected:
    void InitPlatform() override;
    std::shared_ptr<Db> OpenDatabase(const ViewerSettings& settings) override;
};
