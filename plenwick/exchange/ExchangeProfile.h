// The program's own settings profile, for the module settings of the import and export.
#pragma once

class SettingsProfile;

/// The registry profile of "Plenwick" (or the profile a test puts in its place).
SettingsProfile& ExchangeProfile();
/// Makes `profile` the one ExchangeProfile answers; null goes back to the program's own.
void SetExchangeProfile(SettingsProfile* profile);
