/*
 * Moves the designer options between a settings profile and a plain struct, under one section
 * name. Loading takes each fallback from a freshly built struct, so the defaults are kept in the
 * header alone, and saving writes the fields back under the same keys. Flags and whole numbers
 * travel as profile integers, fractional values as text. The program-wide instance also lives
 * here; a canvas that is given no settings reads it directly.
 */
#include "shared/design/canvas/DesignerSettings.h"

#include "shared/settings/SettingsProfile.h"

#include <QString>

namespace
{
const QString kSection = QStringLiteral("Designer Settings");

bool ReadBool(SettingsProfile& profile, const char* key, bool def)
{
    return profile.GetProfileInt(kSection, QString::fromLatin1(key), def ? 1 : 0) != 0;
}

// The text is parsed as a double in the C locale and then narrowed to T, so "2.5" gives 2.5 while
// "2,5" leaves ok false and returns def.
template <class T> T ReadNumber(SettingsProfile& profile, const char* key, T def)
{
    const QString text = profile.GetProfileString(kSection, QString::fromLatin1(key), QString());
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? static_cast<T>(value) : def;
}

// Fifteen significant digits keep a double of 0.1 as "0.1". A float 0.1 arrives widened and is
// stored as 0.100000001490116, which reads back as the same float.
void WriteNumber(SettingsProfile& profile, const char* key, double value)
{
    profile.WriteProfileString(kSection, QString::fromLatin1(key), QString::number(value, 'g', 15));
}
} // namespace

DesignerSettings& TheDesignerSettings()
{
    // Built on the first call, so code that runs during static initialisation can use it as well.
    static DesignerSettings settings;
    return settings;
}

void LoadDesignerSettings(SettingsProfile& profile, DesignerSettings& s)
{
    // The fallbacks come from d and not from s: loading into a struct that was changed before puts
    // fields missing in the profile back to their defaults.
    const DesignerSettings d;
    s.showRulers = ReadBool(profile, "ShowRulers", d.showRulers);
    s.showCutMarks = ReadBool(profile, "ShowCutMarks", d.showCutMarks);
    s.showGrid = ReadBool(profile, "ShowGrid", d.showGrid);
    s.snapToGrid = ReadBool(profile, "SnapToGrid", d.snapToGrid);
    s.gridAbstractAuto = ReadBool(profile, "GridAbstractAuto", d.gridAbstractAuto);
    // The stored number is kept as it is, and the header's predicates give it meaning: a 7 stays 7
    // and counts as percent, because only 1 means layout units.
    s.gridAbstractUnits =
        profile.GetProfileInt(kSection, QStringLiteral("GridAbstractUnits"), d.gridAbstractUnits);
    s.gridAbstractSpacing = ReadNumber(profile, "GridAbstractSpacing", d.gridAbstractSpacing);
    s.gridAbstractSubdivisions = profile.GetProfileInt(kSection, QStringLiteral("GridAbstractSubdivisions"),
                                                       d.gridAbstractSubdivisions);
    s.gridAbsoluteAuto = ReadBool(profile, "GridAbsoluteAuto", d.gridAbsoluteAuto);
    s.gridAbsoluteUnits =
        profile.GetProfileInt(kSection, QStringLiteral("GridAbsoluteUnits"), d.gridAbsoluteUnits);
    s.gridAbsoluteSpacing = ReadNumber(profile, "GridAbsoluteSpacing", d.gridAbsoluteSpacing);
    s.gridAbsoluteSubdivisions = profile.GetProfileInt(kSection, QStringLiteral("GridAbsoluteSubdivisions"),
                                                       d.gridAbsoluteSubdivisions);
    s.nudgeAbstractX = ReadNumber(profile, "NudgeAbstractX", d.nudgeAbstractX);
    s.nudgeAbstractY = ReadNumber(profile, "NudgeAbstractY", d.nudgeAbstractY);
    // 0 inch, 1 millimetre: any other stored number counts as millimetres.
    s.nudgeAbsoluteUnits =
        profile.GetProfileInt(kSection, QStringLiteral("NudgeAbsoluteUnits"), d.nudgeAbsoluteUnits) != 0 ? 1
                                                                                                         : 0;
    s.nudgeAbsoluteX = ReadNumber(profile, "NudgeAbsoluteX", d.nudgeAbsoluteX);
    s.nudgeAbsoluteY = ReadNumber(profile, "NudgeAbsoluteY", d.nudgeAbsoluteY);
}

void SaveDesignerSettings(SettingsProfile& profile, const DesignerSettings& s)
{
    // A bool passed as value becomes 1 or 0, which ReadBool turns back with its test against zero.
    const auto writeInt = [&](const char* key, int value)
    { profile.WriteProfileInt(kSection, QString::fromLatin1(key), value); };
    writeInt("ShowRulers", s.showRulers);
    writeInt("ShowCutMarks", s.showCutMarks);
    writeInt("ShowGrid", s.showGrid);
    writeInt("SnapToGrid", s.snapToGrid);
    writeInt("GridAbstractAuto", s.gridAbstractAuto);
    writeInt("GridAbstractUnits", s.gridAbstractUnits);
    WriteNumber(profile, "GridAbstractSpacing", s.gridAbstractSpacing);
    writeInt("GridAbstractSubdivisions", s.gridAbstractSubdivisions);
    writeInt("GridAbsoluteAuto", s.gridAbsoluteAuto);
    writeInt("GridAbsoluteUnits", s.gridAbsoluteUnits);
    WriteNumber(profile, "GridAbsoluteSpacing", s.gridAbsoluteSpacing);
    writeInt("GridAbsoluteSubdivisions", s.gridAbsoluteSubdivisions);
    WriteNumber(profile, "NudgeAbstractX", s.nudgeAbstractX);
    WriteNumber(profile, "NudgeAbstractY", s.nudgeAbstractY);
    writeInt("NudgeAbsoluteUnits", s.nudgeAbsoluteUnits);
    WriteNumber(profile, "NudgeAbsoluteX", s.nudgeAbsoluteX);
    WriteNumber(profile, "NudgeAbsoluteY", s.nudgeAbsoluteY);
}
