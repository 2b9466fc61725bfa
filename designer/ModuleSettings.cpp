/*
 * Holds the ordered start-up and exit steps for the settings as two lists of named calls, which
 * LoadModuleSettings and SaveModuleSettings pass to RunModuleSettings. Both lists work on the same
 * profile and share g_lastMode, which loading fills and saving hands back.
 */
#include "designer/ModuleSettings.h"

#include "designer/DesignerPlacement.h"

#include "platform/win/RegistryStore.h"
#include "shared/design/Design.h"
#include "shared/design/Designs.h"
#include "shared/design/canvas/DesignerSettings.h"
#include "shared/settings/RegistryProfile.h"

namespace
{
// Designer has no modes; "LastMode" keeps whatever a profile holds.
int g_lastMode = 0;
} // namespace

RegistryStore& DesignerProfile()
{
    return RegistryStore::ForApplication(kDesignerProfileName);
}

const std::vector<ModuleSettingsCall>& ModuleLoadList()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The watchers are started before the rescan.
    static const std::vector<ModuleSettingsCall> list = {
        {"LoadWindowState", [] { LoadDesignerWindowState(DesignerProfile(), g_lastMode); }},
        {"LoadDesignSizes", [] { LoadDesignSizes(DesignerProfile()); }},
        {"LoadDesignerSettings",
         []
         {
             // The adapter lives only for this call; the settings themselves stay in the shared
             // TheDesignerSettings() object.
             RegistryProfile profile(DesignerProfile());
             LoadDesignerSettings(profile, TheDesignerSettings());
         }},
        {"StartDesignFolderWatchers", StartDesignFolderWatchers},
        {"RescanDesignCatalogues", [] { RescanDesignCatalogues(false); }},
    };
    return list;
}

const std::vector<ModuleSettingsCall>& ModuleSaveList()
{
    // Mirrors the load list without a counterpart to the rescan, and stops the watchers last.
    static const std::vector<ModuleSettingsCall> list = {
        {"SaveWindowState", [] { SaveDesignerWindowState(DesignerProfile(), g_lastMode); }},
        {"SaveDesignSizes", [] { SaveDesignSizes(DesignerProfile()); }},
        {"SaveDesignerSettings",
         []
         {
             RegistryProfile profile(DesignerProfile());
             SaveDesignerSettings(profile, TheDesignerSettings());
         }},
        {"StopDesignFolderWatchers", StopDesignFolderWatchers},
    };
    return list;
}

void LoadModuleSettings()
{
    RunModuleSettings(ModuleLoadList());
}

void SaveModuleSettings()
{
    RunModuleSettings(ModuleSaveList());
}
