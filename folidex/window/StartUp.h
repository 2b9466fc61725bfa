// The order of the viewer's start-up, apart from the windows it makes: the splash and the title
// first, then inside one guarded block the platform, the locale, the settings, the database, the
// access layer and the main window; any failure there is shown in one message box and ends the
// program.
#pragma once

#include "folidex/window/ViewerSettings.h"

#include <memory>
#include <string>

class Db;
class DbInterface;

class StartUpSteps
{
public:
    virtual ~StartUpSteps() = default;
    virtual void showSplash() = 0;
    virtual void setTitle() = 0;
    virtual void initPlatform() = 0;
    virtual void initLocale() = 0;
    virtual void seedRandom() = 0;
    virtual void loadSettings(ViewerSettings& settings) = 0;
    virtual std::shared_ptr<Db> openDatabase(const ViewerSettings& settings) = 0;
    virtual std::unique_ptr<DbInterface> createDbInterface(const std::shared_ptr<Db>& db,
                                                           const ViewerSettings& settings) = 0;
    /// Makes, fills and stores the main window, which takes the access layer.
    virtual void createMainWindow(const ViewerSettings& settings, std::unique_ptr<DbInterface> db) = 0;
    virtual void sizeAndShowMainWindow() = 0;
    virtual void showStartUpError(const std::string& message) = 0;
};

/// True when the main window is shown; false after the error box.
bool RunStartUp(StartUpSteps& steps);
