// The export settings of sections "Export" and "Settings": where the school export goes, which
// images are exported and how, values kept for other export kinds, and the aspect-ratio trim.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

class SettingsProfile;

/// A flag and a field name, stored as key + "_On" and key + "_Name".
struct ExportFieldSetting
{
    bool on = false;
    QString name;
};

struct ExportValues
{
    QString path;
    int typeCategory = -1;
    int typeIndex = -1;
    bool greyscale = false;
    bool larger = false;
    bool dosFilenames = true;
    /// 0 primary image, 1 images with a pose, 3 selected, 4 shown in the images view, else all.
    int whatImages = 0;
    bool whatImagesRead = false; // until the first read, "Poses" gives the default
    QString imageView;
    bool transparencyUse = false;
    uint32_t transparencyColor = 0;
    bool useDrafts = false;
    QString labName, labLocation, labContactName, labContactEmail, labContactPhone, labComment;
    /// HomeRoomField, PeriodField, TeacherField, TrackField, DepartmentField, TitleField.
    std::array<ExportFieldSetting, 6> fields;
    // Section "Settings" only.
    bool trimOn = false;
    int16_t trimCx = 1;
    int16_t trimCy = 1;

    /// Every value of the table from `section`, each with its current value as the default.
    void Load(SettingsProfile& profile, const QString& section);
    /// Every value to `section`; "Poses" is deleted there.
    void Save(SettingsProfile& profile, const QString& section) const;
    void LoadTrim(SettingsProfile& profile);
    void SaveTrim(SettingsProfile& profile) const;
};

ExportValues& GetExportValues();
/// `section` null: "Export".
void LoadExportSettings(const QString* section = nullptr);
void SaveExportSettings(const QString* section = nullptr);
/// The export settings from and to "Settings".
void LoadSchoolSettings();
void SaveSchoolSettings();
/// The trim settings of "Settings" (TrimOn, TrimCx, TrimCy), which the program loads at start
/// and saves at exit after the other modules; the export and its wizard are their one owner.
void LoadTrimSettings();
void SaveTrimSettings();
void SetExportPath(const QString& path);
void SetUseDrafts(bool useDrafts);
