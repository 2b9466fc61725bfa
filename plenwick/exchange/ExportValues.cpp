/*
 * Carries one shared set of export values between memory and the settings profile. Load and Save
 * walk the same list of keys through two small adapters, one reading and one writing, while the
 * free functions below choose the shared object, the profile and the section. Since "Export" and
 * "Settings" fill the same object, loading one section replaces what the other left in memory, and
 * a key that is absent keeps the value already there.
 */
#include "plenwick/exchange/ExportValues.h"

#include "plenwick/exchange/ExchangeProfile.h"
#include "plenwick/exchange/ExportSettings.h"
#include "shared/settings/SettingsProfile.h"

namespace
{
// Paired by index with ExportValues::fields, so both must keep the same order and length;
// reordering one would attach stored settings to the wrong field.
const char* const kFieldKeys[6] = {"HomeRoomField", "PeriodField",     "TeacherField",
                                   "TrackField",    "DepartmentField", "TitleField"};

// Reads into the variable it is given and passes that variable's current value as the default. It
// holds only references, so it must not outlive the call that made it.
struct Io
{
    SettingsProfile& p;
    const QString& section;
    void Text(const char* key, QString& value) const
    {
        value = p.GetProfileString(section, QString::fromLatin1(key), value);
    }
    void Int(const char* key, int& value) const
    {
        value = p.GetProfileInt(section, QString::fromLatin1(key), value);
    }
    void Bool(const char* key, bool& value) const
    {
        // Any non-zero number counts as true: a stored 2 reads as true and is saved back as 1.
        value = p.GetProfileInt(section, QString::fromLatin1(key), value ? 1 : 0) != 0;
    }
};

struct Out
{
    SettingsProfile& p;
    const QString& section;
    void Text(const char* key, const QString& value) const
    {
        p.WriteProfileString(section, QString::fromLatin1(key), value);
    }
    void Int(const char* key, int value) const
    {
        p.WriteProfileInt(section, QString::fromLatin1(key), value);
    }
    void Bool(const char* key, bool value) const { Int(key, value ? 1 : 0); }
};
} // namespace

void ExportValues::Load(SettingsProfile& profile, const QString& section)
{
    const Io io{profile, section};
    io.Text("Path", path);
    io.Int("TypeCategory", typeCategory);
    io.Int("TypeIndex", typeIndex);
    io.Bool("Greyscale", greyscale);
    io.Bool("Larger", larger);
    io.Bool("DOSFilenames", dosFilenames);
    // Before the first read, the older "Poses" key supplies the default for "WhatImages". With
    // Poses = 1 and no WhatImages the result is 1; with WhatImages = 3 stored, 3 wins. Later loads
    // skip this, so the value in memory is the default.
    if (!whatImagesRead)
        whatImages = profile.GetProfileInt(section, QStringLiteral("Poses"), 0) != 0 ? 1 : 0;
    io.Int("WhatImages", whatImages);
    whatImagesRead = true;
    io.Text("ImageView", imageView);
    io.Bool("TransparencyUse", transparencyUse);
    // The profile takes signed integers, so the colour passes through int with its bits kept:
    // 0xFFFFFFFF is stored as -1 and comes back as 0xFFFFFFFF.
    int colour = int(transparencyColor);
    io.Int("TransparencyColor", colour);
    transparencyColor = uint32_t(colour);
    io.Bool("UseDrafts", useDrafts);
    // This flag belongs to the details export settings, so loading here changes it for that export
    // too.
    bool& utf8 = GetDetailsExportSettings().utf8TextFiles;
    io.Bool("Utf8TextFiles", utf8);
    io.Text("LabName", labName);
    io.Text("LabLocation", labLocation);
    io.Text("LabContactName", labContactName);
    io.Text("LabContactEmail", labContactEmail);
    io.Text("LabContactPhone", labContactPhone);
    io.Text("LabComment", labComment);
    for (size_t i = 0; i < fields.size(); ++i)
    {
        // For i = 1 the keys are "PeriodField_On" and "PeriodField_Name". The temporary string
        // lives until the call returns, which is long enough for c_str().
        io.Bool((std::string(kFieldKeys[i]) + "_On").c_str(), fields[i].on);
        io.Text((std::string(kFieldKeys[i]) + "_Name").c_str(), fields[i].name);
    }
}

void ExportValues::Save(SettingsProfile& profile, const QString& section) const
{
    const Out out{profile, section};
    out.Text("Path", path);
    out.Int("TypeCategory", typeCategory);
    out.Int("TypeIndex", typeIndex);
    out.Bool("Greyscale", greyscale);
    out.Bool("Larger", larger);
    out.Bool("DOSFilenames", dosFilenames);
    // "WhatImages" on the next line takes over its meaning.
    profile.DeleteProfileValue(section, QStringLiteral("Poses"));
    out.Int("WhatImages", whatImages);
    out.Text("ImageView", imageView);
    out.Bool("TransparencyUse", transparencyUse);
    out.Int("TransparencyColor", int(transparencyColor));
    out.Bool("UseDrafts", useDrafts);
    out.Bool("Utf8TextFiles", GetDetailsExportSettings().utf8TextFiles);
    out.Text("LabName", labName);
    out.Text("LabLocation", labLocation);
    out.Text("LabContactName", labContactName);
    out.Text("LabContactEmail", labContactEmail);
    out.Text("LabContactPhone", labContactPhone);
    out.Text("LabComment", labComment);
    for (size_t i = 0; i < fields.size(); ++i)
    {
        out.Bool((std::string(kFieldKeys[i]) + "_On").c_str(), fields[i].on);
        out.Text((std::string(kFieldKeys[i]) + "_Name").c_str(), fields[i].name);
    }
}

// The trim has its own pair of methods because Load and Save do not touch it, whichever section
// they are given.
void ExportValues::LoadTrim(SettingsProfile& profile)
{
    const QString section = QStringLiteral("Settings");
    trimOn = profile.GetProfileInt(section, QStringLiteral("TrimOn"), trimOn ? 1 : 0) != 0;
    trimCx = int16_t(profile.GetProfileInt(section, QStringLiteral("TrimCx"), trimCx));
    trimCy = int16_t(profile.GetProfileInt(section, QStringLiteral("TrimCy"), trimCy));
}

void ExportValues::SaveTrim(SettingsProfile& profile) const
{
    const QString section = QStringLiteral("Settings");
    profile.WriteProfileInt(section, QStringLiteral("TrimOn"), trimOn ? 1 : 0);
    profile.WriteProfileInt(section, QStringLiteral("TrimCx"), trimCx);
    profile.WriteProfileInt(section, QStringLiteral("TrimCy"), trimCy);
}

// Built on the first call with the defaults from the header; callers get a reference and so change
// the one shared object.
ExportValues& GetExportValues()
{
    static ExportValues values;
    return values;
}

void LoadExportSettings(const QString* section)
{
    GetExportValues().Load(ExchangeProfile(), section ? *section : QStringLiteral("Export"));
}

void SaveExportSettings(const QString* section)
{
    GetExportValues().Save(ExchangeProfile(), section ? *section : QStringLiteral("Export"));
}

void LoadSchoolSettings()
{
    const QString section = QStringLiteral("Settings");
    LoadExportSettings(&section);
}

void SaveSchoolSettings()
{
    const QString section = QStringLiteral("Settings");
    SaveExportSettings(&section);
}

void LoadTrimSettings()
{
    GetExportValues().LoadTrim(ExchangeProfile());
}

void SaveTrimSettings()
{
    GetExportValues().SaveTrim(ExchangeProfile());
}

// Changes memory only; the path reaches the profile with the next save, and a load before that can
// replace it.
void SetExportPath(const QString& path)
{
    GetExportValues().path = path;
}

void SetUseDrafts(bool useDrafts)
{
    GetExportValues().useDrafts = useDrafts;
}
