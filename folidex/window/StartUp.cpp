/*
 * Runs the start-up steps in their fixed order, each using what earlier ones produced: settings,
 * then database, then access layer, then window. A std::exception from initPlatform onwards
 * becomes an error box and false; one from the first two steps reaches the caller.
 */
#include "folidex/window/StartUp.h"

#include "folidex/data/DbInterface.h"

#include <exception>

bool RunStartUp(StartUpSteps& steps)
{
    steps.showSplash();
    steps.setTitle();
    try
    {
        steps.initPlatform();
        steps.initLocale();
        steps.seedRandom();
        ViewerSettings settings;
        steps.loadSettings(settings);
        std::shared_ptr<Db> db = steps.openDatabase(settings);
        std::unique_ptr<DbInterface> access = steps.createDbInterface(db, settings);
        steps.createMainWindow(settings, std::move(access));
        steps.sizeAndShowMainWindow();
    }
    catch (const std::exception& error)
    {
        steps.showStartUpError(error.what());
        return false;
    }
    return true;
}
