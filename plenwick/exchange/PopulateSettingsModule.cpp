// The "Details Populate" module settings.
#include "plenwick/exchange/PopulateSettingsModule.h"

// The function-local static is built on the first call, so start-up code can use it in any order.
PopulateSettings& GetDetailsPopulateSettings()
{
    static PopulateSettings settings;
    return settings;
}

void LoadDetailsPopulateSettings()
{
    GetDetailsPopulateSettings() = PopulateSettings::Load();
}

void SaveDetailsPopulateSettings()
{
    GetDetailsPopulateSettings().Save();
}
