// The central lists that load every module's settings at start-up and save them at exit, in
// their fixed orders, and the small operations that name profile sections.
#pragma once

#include "shared/foundation/WindowState.h"
#include "shared/shell/ModuleSettingsList.h"

#include <QString>

#include <functional>
#include <vector>

class SharpenValues;

/// The load list, in its order (22 calls).
const std::vector<ModuleSettingsCall>& ModuleLoadList();
/// The save list, in its order (22 calls).
const std::vector<ModuleSettingsCall>& ModuleSaveList();
/// Runs the load list; nothing is caught (each module reports its own problems).
void LoadModuleSettings();
/// Runs the save list.
void SaveModuleSettings();

/// "Settings", the main profile section.
QString SettingsSection();
/// "Sharpen" + "\" + name: the section of one module's sharpening values.
QString SharpenSection(const QString& name);
void LoadSharpenSettings(const QString& name, SharpenValues& values);
void SaveSharpenSettings(const QString& name, const SharpenValues& values);

/// The main window's placement and last mode: read by the load list, filled when the main window
/// closes, written by the save list.
WindowState& ProgramWindowState();

// The trim settings are the export's (plenwick/exchange/ExportValues.h: LoadTrimSettings,
// SaveTrimSettings), loaded and saved in the program's fixed places.

/// The design catalogues' hooks of the lists (start and stop of the folder watchers, the rescan
/// at start-up); without them the rows do nothing.
struct DesignCatalogueHooks
{
    std::function<void()> startWatchers;
    std::function<void()> stopWatchers;
    std::function<bool(bool full)> rescan;
};
void SetDesignCatalogueHooks(DesignCatalogueHooks hooks);
