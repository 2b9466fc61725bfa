// Designer's central lists of its modules' settings: what start-up loads and exit saves, each
// in its fixed order, all in the profile "Designer".
#pragma once

#include "shared/shell/ModuleSettingsList.h"

#include <string>
#include <vector>

class RegistryStore;

/// The profile of Designer's settings (Software, Corvane, Designer).
RegistryStore& DesignerProfile();
inline constexpr char16_t kDesignerProfileName[] = u"Designer";

/// The load list, in its order: window state, design sizes, designer settings, the design
/// catalogues' folder watchers and their rescan (Designer makes no catalogue, so these two find
/// none).
const std::vector<ModuleSettingsCall>& ModuleLoadList();
/// The save list: window state, design sizes, designer settings, the folder watchers stopped.
const std::vector<ModuleSettingsCall>& ModuleSaveList();
void LoadModuleSettings();
void SaveModuleSettings();
