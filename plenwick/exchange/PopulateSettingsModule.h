// The "Details Populate" settings of the populate-field dialog as a module's settings: the
// values in memory, read at start-up and written at exit by the central lists.
#pragma once

#include "plenwick/document/PopulateSettings.h"

/// The values in memory.
PopulateSettings& GetDetailsPopulateSettings();
/// Reads the section (a "Type" or "Random" above 2 reads as 0; StartNumber and Length as stored).
void LoadDetailsPopulateSettings();
void SaveDetailsPopulateSettings();
