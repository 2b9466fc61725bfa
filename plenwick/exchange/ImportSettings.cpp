// The "Details Import" settings and their column places and field map in the profile.
#include "plenwick/exchange/ImportSettings.h"

#include "plenwick/exchange/ExchangeProfile.h"
#include "shared/settings/SettingsProfile.h"

// Moves the import options between a settings object and the profile. Two tables pair entry names
// with member pointers, so loading and saving walk the same columns and flags. A column place is
// stored as three numbers whose zeros are represented by missing entries, and the field map as
// numbered lists under subsections. One shared object serves the whole program; it should be
// loaded before it is saved, or its current values overwrite the stored ones.
const QString DetailsImportSettings::Section = QStringLiteral("Details Import");

namespace
{
// A zero is stored by deleting the entry. This pairs with ReadImportColumn, whose default of 0
// brings it back, and it also clears a number left from an earlier save.
void WritePart(SettingsProfile& profile, const QString& section, const QString& entry, int value)
{
    if (value == 0)
        profile.DeleteProfileValue(section, entry);
    else
        profile.WriteProfileInt(section, entry, value);
}

// Ties a profile entry's base name to the member that holds its place; the member pointer lets one
// loop serve both directions.
struct NamedColumn
{
    const char* name;
    ImportColumn DetailsImportSettings::*place;
};

// These names are the stored form: changing one makes the places saved under the old name
// unreachable. A new column needs a row here to be loaded and saved.
const NamedColumn kColumns[] = {
    {"FieldKey", &DetailsImportSettings::fieldKey},
    {"FieldImage", &DetailsImportSettings::fieldImage},
    {"FieldItem", &DetailsImportSettings::fieldItem},
    {"FieldFolder", &DetailsImportSettings::fieldFolder},
    {"FieldFamily", &DetailsImportSettings::fieldFamily},
    {"FieldLabel", &DetailsImportSettings::fieldLabel},
    {"FieldPose", &DetailsImportSettings::fieldPose},
    {"FieldPrimary", &DetailsImportSettings::fieldPrimary},
    {"FieldCropping", &DetailsImportSettings::fieldCropping},
    {"FieldCorrections", &DetailsImportSettings::fieldCorrections},
    {"FieldMask", &DetailsImportSettings::fieldMask},
    {"FieldBackground", &DetailsImportSettings::fieldBackground},
    {"FieldChromakey", &DetailsImportSettings::fieldChromakey},
    {"FieldChromaProtect", &DetailsImportSettings::fieldChromaProtect},
    {"FieldRetouch", &DetailsImportSettings::fieldRetouch},
};

// The same pairing for switches, which are stored as 1 or 0 and read as true for any number but 0.
struct NamedFlag
{
    const char* name;
    bool DetailsImportSettings::*flag;
};

const NamedFlag kFlags[] = {
    {"FieldDelimitedTab", &DetailsImportSettings::fieldDelimitedTab},
    {"SkipFirstLine", &DetailsImportSettings::skipFirstLine},
    {"ItemMatchImage", &DetailsImportSettings::itemMatchImage},
    {"ImportPose", &DetailsImportSettings::importPose},
    {"ImportPrimary", &DetailsImportSettings::importPrimary},
    {"ImportCropping", &DetailsImportSettings::importCropping},
    {"ImportCorrections", &DetailsImportSettings::importCorrections},
    {"ImportMask", &DetailsImportSettings::importMask},
    {"ImportBackground", &DetailsImportSettings::importBackground},
    {"ImportChromakey", &DetailsImportSettings::importChromakey},
    {"ImportChromaProtect", &DetailsImportSettings::importChromaProtect},
    {"ImportRetouch", &DetailsImportSettings::importRetouch},
};

/// An unsigned reading of a choice: above `max` (negative values included) becomes 0.
int Choice(int value, int max)
{
    // As unsigned, -1 becomes the largest value and fails the test like any number above the
    // maximum: with max 3, both 4 and -1 give 0, while 3 stays.
    return unsigned(value) > unsigned(max) ? 0 : value;
}

void LoadTable(SettingsProfile& profile, const QString& section, std::map<QString, ImportColumn>& table)
{
    // The old entries go first, so the table mirrors the profile instead of mixing with it. A
    // missing or negative Count leaves it empty.
    table.clear();
    const int count = profile.GetProfileInt(section, QStringLiteral("Count"), 0);
    for (int n = 1; n <= count; ++n)
    {
        const QString text = profile.GetProfileString(section, QStringLiteral("Key%1").arg(n), QString());
        // Should two numbered entries carry the same text, the later one wins.
        table[text] = ReadImportColumn(profile, section, QStringLiteral("Field%1").arg(n));
    }
}

void SaveTable(SettingsProfile& profile, const QString& section, const std::map<QString, ImportColumn>& table)
{
    // The old count has to be read before the new one is written below, because it tells how many
    // numbered entries may be left over.
    const int oldCount = profile.GetProfileInt(section, QStringLiteral("Count"), 0);
    int n = 0;
    for (const auto& [text, place] : table)
    {
        ++n;
        profile.WriteProfileString(section, QStringLiteral("Key%1").arg(n), text);
        WriteImportColumn(profile, section, QStringLiteral("Field%1").arg(n), place);
    }
    profile.WriteProfileInt(section, QStringLiteral("Count"), n);
    // When five entries shrink to three, Key4, Key5 and their places are removed here. Writing an
    // all-zero place deletes its three parts.
    for (int old = n + 1; old <= oldCount; ++old)
    {
        profile.DeleteProfileValue(section, QStringLiteral("Key%1").arg(old));
        WriteImportColumn(profile, section, QStringLiteral("Field%1").arg(old), ImportColumn());
    }
}
} // namespace

ImportColumn ReadImportColumn(SettingsProfile& profile, const QString& section, const QString& name)
{
    ImportColumn place;
    place.from = profile.GetProfileInt(section, name + QStringLiteral("_From"), 0);
    place.to = profile.GetProfileInt(section, name + QStringLiteral("_To"), 0);
    place.field = profile.GetProfileInt(section, name + QStringLiteral("_No"), 0);
    return place;
}

void WriteImportColumn(SettingsProfile& profile, const QString& section, const QString& name,
                       const ImportColumn& place)
{
    WritePart(profile, section, name + QStringLiteral("_From"), place.from);
    WritePart(profile, section, name + QStringLiteral("_To"), place.to);
    WritePart(profile, section, name + QStringLiteral("_No"), place.field);
}

ImportColumn ImportFieldMap::Lookup(const QString& name) const
{
    const auto it = m_names.find(name);
    // A name without a place gives the all-zero column, which the record reader takes as not
    // placed. The lookup does not add the name to the table.
    return it == m_names.end() ? ImportColumn() : it->second;
}

void ImportFieldMap::Set(const QString& name, const ImportColumn& place)
{
    // An all-zero place is removed rather than kept, so clearing a column also drops it from the
    // lists on the next save.
    if (place.IsZero())
        m_names.erase(name);
    else
        m_names[name] = place;
}

void ImportFieldMap::Load(SettingsProfile& profile, const QString& section)
{
    // Each table gets its own subsection, since both use the same Count, Key and Field entry
    // names.
    LoadTable(profile, section + QStringLiteral("\\Names"), m_names);
    LoadTable(profile, section + QStringLiteral("\\IDs"), m_keys);
}

void ImportFieldMap::Save(SettingsProfile& profile, const QString& section) const
{
    SaveTable(profile, section + QStringLiteral("\\Names"), m_names);
    SaveTable(profile, section + QStringLiteral("\\IDs"), m_keys);
}

QChar DetailsImportSettings::Delimiter() const
{
    // The tab switch takes precedence; the stored delimiter character is kept but not used while
    // it is on.
    return fieldDelimitedTab ? QLatin1Char('\t') : QChar(char16_t(fieldDelimiter));
}

void DetailsImportSettings::Load(SettingsProfile& profile)
{
    const QString& s = Section;
    // The member's present value serves as the default, so an entry missing from the profile
    // leaves the setting as it is.
    path = profile.GetProfileString(s, QStringLiteral("Path"), path);
    fileType = Choice(profile.GetProfileInt(s, QStringLiteral("FileType"), fileType), 1);
    for (const NamedFlag& f : kFlags)
        this->*f.flag = profile.GetProfileInt(s, QLatin1String(f.name), (this->*f.flag) ? 1 : 0) != 0;
    // The mask keeps the number to one UTF-16 unit, as Delimiter converts it to a single
    // character: 65545 is reduced to 9, a tab.
    fieldDelimiter = profile.GetProfileInt(s, QStringLiteral("FieldDelimiter"), fieldDelimiter) & 0xFFFF;
    fieldLineBreak = profile.GetProfileInt(s, QStringLiteral("FieldLineBreak"), fieldLineBreak) & 0xFFFF;
    matchBy = Choice(profile.GetProfileInt(s, QStringLiteral("MatchBy"), matchBy), 1);
    matchImage = Choice(profile.GetProfileInt(s, QStringLiteral("MatchImage"), matchImage), 3);
    different = Choice(profile.GetProfileInt(s, QStringLiteral("Different"), different), 3);
    itemUniqueField = profile.GetProfileString(s, QStringLiteral("ItemUniqueField"), itemUniqueField);
    // Unlike the settings above, a column missing from the profile is reset to zeros and does not
    // keep its former place.
    for (const NamedColumn& n : kColumns)
        this->*n.place = ReadImportColumn(profile, s, QLatin1String(n.name));
    fieldMapItem.Load(profile, s + QStringLiteral("\\FieldMapItem"));
}

void DetailsImportSettings::Save(SettingsProfile& profile) const
{
    const QString& s = Section;
    profile.WriteProfileString(s, QStringLiteral("Path"), path);
    profile.WriteProfileInt(s, QStringLiteral("FileType"), fileType);
    for (const NamedFlag& f : kFlags)
        profile.WriteProfileInt(s, QLatin1String(f.name), (this->*f.flag) ? 1 : 0);
    profile.WriteProfileInt(s, QStringLiteral("FieldDelimiter"), fieldDelimiter);
    profile.WriteProfileInt(s, QStringLiteral("MatchBy"), matchBy);
    profile.WriteProfileInt(s, QStringLiteral("MatchImage"), matchImage);
    profile.WriteProfileInt(s, QStringLiteral("Different"), different);
    profile.WriteProfileString(s, QStringLiteral("ItemUniqueField"), itemUniqueField);
    // Columns that were cleared lose their entries here, because zeros are written as deletions.
    for (const NamedColumn& n : kColumns)
        WriteImportColumn(profile, s, QLatin1String(n.name), this->*n.place);
    fieldMapItem.Save(profile, s + QStringLiteral("\\FieldMapItem"));
}

DetailsImportSettings& GetDetailsImportSettings()
{
    // Created on the first call and then returned by reference, so changes made through it are
    // seen by every caller and are what SaveDetailsImportSettings writes.
    static DetailsImportSettings settings;
    return settings;
}

void LoadDetailsImportSettings()
{
    GetDetailsImportSettings().Load(ExchangeProfile());
}

void SaveDetailsImportSettings()
{
    GetDetailsImportSettings().Save(ExchangeProfile());
}
