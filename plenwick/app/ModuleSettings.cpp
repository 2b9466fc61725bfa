/*
 * Runs the settings of the program's modules through two static tables of named calls, one for
 * start-up and one for exit, each handed to RunModuleSettings. A row points straight at a module's
 * routine or is a lambda that fetches the store, options, window state or hook it needs when the
 * row runs. The window state and the hooks are single process-wide objects that the rows share
 * with the rest of the program. Hooks have to be set before the load list runs, or its watcher and
 * rescan rows do nothing.
 */
#include "plenwick/app/ModuleSettings.h"

#include "platform/win/RegistryStore.h"
#include "plenwick/app/PendingModuleSettings.h"
#include "plenwick/document/AspectRatios.h"
#include "plenwick/exchange/ExportSettings.h"
#include "plenwick/exchange/ExportValues.h"
#include "plenwick/exchange/FromImagesSettings.h"
#include "plenwick/exchange/ImportSettings.h"
#include "plenwick/exchange/PopulateSettingsModule.h"
#include "plenwick/images/import/ImportSettings.h"
#include "plenwick/settings/Options.h"
#include "plenwick/settings/PathLists.h"
#include "shared/design/Design.h"
#include "shared/imaging/SharpenValues.h"
#include "shared/window/WindowPlacement.h"

namespace
{
RegistryStore& Profile()
{
    return RegistryStore::ForApplication(u"Plenwick");
}

// Holds three empty functions until SetDesignCatalogueHooks fills them. The rows look them up at
// the moment they run, so a replacement takes effect even after the lists have been built.
DesignCatalogueHooks& Hooks()
{
    static DesignCatalogueHooks hooks;
    return hooks;
}
} // namespace

WindowState& ProgramWindowState()
{
    static WindowState state;
    return state;
}

// Replaces all three hooks together: a member left empty in the argument drops the one set before,
// so a caller changing one has to pass the others again.
void SetDesignCatalogueHooks(DesignCatalogueHooks hooks)
{
    Hooks() = std::move(hooks);
}

const std::vector<ModuleSettingsCall>& ModuleLoadList()
{
    // The LoadImagesImportSettings row passes on the negated `found` flag of the window state, so
    // LoadWindowState has to stay ahead of it. With `found` false, for instance, the row passes
    // true.
    static const std::vector<ModuleSettingsCall> list = {
        {"LoadWindowState", [] { LoadWindowState(Profile(), ProgramWindowState()); }},
        {"Options::Load", [] { GetOptions().Load(); }},
        {"LoadColorManagementSettings", LoadColorManagementSettings},
        {"ImageFromDiskSettings::Load", LoadImageFromDiskSettings},
        {"ImagesFromHotSettings::Load", LoadImagesFromHotSettings},
        {"LoadImagesImportSettings", [] { LoadImagesImportSettings(!ProgramWindowState().found); }},
        {"ImageExportSettings::Load", LoadImageExportSettings},
        {"LoadGraphicsSettings", LoadGraphicsSettings},
        {"LoadDetailsImportSettings", LoadDetailsImportSettings},
        {"LoadDetailsExportSettings", LoadDetailsExportSettings},
        {"LoadDetailsFromImagesSettings", LoadDetailsFromImagesSettings},
        {"LoadDetailsPopulateSettings", LoadDetailsPopulateSettings},
        {"LoadDetailsChangeCaseSettings", LoadDetailsChangeCaseSettings},
        {"LoadMasksSettings", LoadMasksSettings},
        {"LoadBackgroundsSettings", LoadBackgroundsSettings},
        {"PathLists::Load", [] { GetOptions().paths.Load(); }},
        {"LoadDesignSizes", [] { LoadDesignSizes(Profile()); }},
        {"LoadDesignerSettings", LoadDesignerSettings},
        {"StartDesignFolderWatchers",
         []
         {
             if (Hooks().startWatchers)
                 Hooks().startWatchers();
         }},
        {"RescanDesignCatalogues",
         []
         {
             // Calling an empty std::function throws, hence the test. The false asks for a rescan
             // that is not full, and the hook's bool result is dropped.
             if (Hooks().rescan)
                 Hooks().rescan(false);
         }},
        {"LoadExportSettings", [] { LoadExportSettings(); }},
        {"LoadHeadGuideSettings", LoadHeadGuideSettings},
    };
    return list;
}

const std::vector<ModuleSettingsCall>& ModuleSaveList()
{
    // Keeps the load list's order through the designer settings; then the watchers stop, the
    // rescan has no counterpart, and ReleaseLutLists comes last. The first row writes the window
    // state as it stands, so it must be filled beforehand.
    static const std::vector<ModuleSettingsCall> list = {
        {"SaveWindowState", [] { SaveWindowState(Profile(), ProgramWindowState()); }},
        {"Options::Save", [] { GetOptions().Save(); }},
        {"SaveColorManagementSettings", SaveColorManagementSettings},
        {"ImageFromDiskSettings::Save", SaveImageFromDiskSettings},
        {"ImagesFromHotSettings::Save", SaveImagesFromHotSettings},
        {"SaveImagesImportSettings", SaveImagesImportSettings},
        {"ImageExportSettings::Save", SaveImageExportSettings},
        {"SaveGraphicsSettings", SaveGraphicsSettings},
        {"SaveDetailsImportSettings", SaveDetailsImportSettings},
        {"SaveDetailsExportSettings", SaveDetailsExportSettings},
        {"SaveDetailsFromImagesSettings", SaveDetailsFromImagesSettings},
        {"SaveDetailsPopulateSettings", SaveDetailsPopulateSettings},
        {"SaveDetailsChangeCaseSettings", SaveDetailsChangeCaseSettings},
        {"SaveMasksSettings", SaveMasksSettings},
        {"SaveBackgroundsSettings", SaveBackgroundsSettings},
        {"PathLists::Save", [] { GetOptions().paths.Save(); }},
        {"SaveDesignSizes", [] { SaveDesignSizes(Profile()); }},
        {"SaveDesignerSettings", SaveDesignerSettings},
        {"StopDesignFolderWatchers",
         []
         {
             if (Hooks().stopWatchers)
                 Hooks().stopWatchers();
         }},
        {"SaveExportSettings", [] { SaveExportSettings(); }},
        {"SaveHeadGuideSettings", SaveHeadGuideSettings},
        {"ReleaseLutLists", ReleaseLutLists},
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

QString SettingsSection()
{
    return Options::Section;
}

// The escaped pair is one backslash, so "Images" gives Sharpen\Images. Loading and saving both
// build the section here, which makes a name read back what it wrote.
QString SharpenSection(const QString& name)
{
    return QStringLiteral("Sharpen\\") + name;
}

void LoadSharpenSettings(const QString& name, SharpenValues& values)
{
    values.Load(Profile(), SharpenSection(name));
}

void SaveSharpenSettings(const QString& name, const SharpenValues& values)
{
    values.Save(Profile(), SharpenSection(name));
}
