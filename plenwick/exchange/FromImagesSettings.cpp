// The "Details From Images" module settings.
#include "plenwick/exchange/FromImagesSettings.h"

#include "plenwick/exchange/ExchangeProfile.h"
#include "shared/settings/SettingsProfile.h"

// Set during static initialisation, so a static initialiser in another source file must not count
// on it being filled yet.
const QString DetailsFromImagesSettings::Section = QStringLiteral("Details From Images");

// Each member's current value is the default for its key, so a missing key leaves that member as
// it was.
void DetailsFromImagesSettings::Load(SettingsProfile& profile)
{
    const QString& s = Section;
    useImageNo = profile.GetProfileInt(s, QStringLiteral("UseImageNo"), useImageNo ? 1 : 0) != 0;
    imageNoField = profile.GetProfileString(s, QStringLiteral("ImageNoField"), imageNoField);
    useImageTag = profile.GetProfileInt(s, QStringLiteral("UseImageTag"), useImageTag ? 1 : 0) != 0;
    imageTagField = profile.GetProfileString(s, QStringLiteral("ImageTagField"), imageTagField);
    useImageFilename =
        profile.GetProfileInt(s, QStringLiteral("UseImageFilename"), useImageFilename ? 1 : 0) != 0;
    imageFilenameField =
        profile.GetProfileString(s, QStringLiteral("ImageFilenameField"), imageFilenameField);
}

// Field names are written even when their flag is off, so a choice survives being switched off and
// on again. The keys must match those in Load; a new setting needs a line in both.
void DetailsFromImagesSettings::Save(SettingsProfile& profile) const
{
    const QString& s = Section;
    profile.WriteProfileInt(s, QStringLiteral("UseImageNo"), useImageNo ? 1 : 0);
    profile.WriteProfileString(s, QStringLiteral("ImageNoField"), imageNoField);
    profile.WriteProfileInt(s, QStringLiteral("UseImageTag"), useImageTag ? 1 : 0);
    profile.WriteProfileString(s, QStringLiteral("ImageTagField"), imageTagField);
    profile.WriteProfileInt(s, QStringLiteral("UseImageFilename"), useImageFilename ? 1 : 0);
    profile.WriteProfileString(s, QStringLiteral("ImageFilenameField"), imageFilenameField);
}

// One object for the whole run, created on first use; edits through the reference last only in
// memory until saved.
DetailsFromImagesSettings& GetDetailsFromImagesSettings()
{
    static DetailsFromImagesSettings settings;
    return settings;
}

// Uses the same profile as the export values, kept apart by its section name.
void LoadDetailsFromImagesSettings()
{
    GetDetailsFromImagesSettings().Load(ExchangeProfile());
}

void SaveDetailsFromImagesSettings()
{
    GetDetailsFromImagesSettings().Save(ExchangeProfile());
}
