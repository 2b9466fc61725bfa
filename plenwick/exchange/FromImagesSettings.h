// The "Details From Images" settings: which subject fields receive the image number, tag and
// file name when subjects are formed from unmatched images.
#pragma once

#include <QString>

class SettingsProfile;

struct DetailsFromImagesSettings
{
    static const QString Section; // "Details From Images"

    bool useImageNo = false;
    QString imageNoField;
    bool useImageTag = false;
    QString imageTagField;
    bool useImageFilename = false;
    QString imageFilenameField;

    void Load(SettingsProfile& profile);
    void Save(SettingsProfile& profile) const;
};

DetailsFromImagesSettings& GetDetailsFromImagesSettings();
void LoadDetailsFromImagesSettings();
void SaveDetailsFromImagesSettings();
