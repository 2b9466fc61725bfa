// The "Details Export" settings and their column list in the profile.
#include "plenwick/exchange/ExportSettings.h"

#include "plenwick/exchange/ExchangeProfile.h"
#include "shared/settings/SettingsProfile.h"

// Keeps the "Details Export" settings in the profile and in one shared object. Loading takes each
// value from the profile with the object's current value as the fallback, while the column list is
// rebuilt from nothing; saving writes the values back and removes column entries that are no
// longer used. The free functions at the end work on that one object, so a change made through
// them stays in memory until SaveDetailsExportSettings runs.
const QString DetailsExportSettings::Section = QStringLiteral("Details Export");

namespace
{
const QString kExportSection = QStringLiteral("Export");

// An empty text is stored as no entry. Columns are read back with an empty default, so nothing is
// lost by deleting, and an old text cannot survive under a number that is used again.
void WriteOrDelete(SettingsProfile& profile, const QString& section, const QString& entry,
                   const QString& text)
{
    if (text.isEmpty())
        profile.DeleteProfileValue(section, entry);
    else
        profile.WriteProfileString(section, entry, text);
}

// Any value other than 0 or 1 becomes 0, whatever the member's own default: a stored file type of
// 2 is read as 0, fixed width, not as the default 1.
int ZeroOrOne(int value)
{
    return value == 0 || value == 1 ? value : 0;
}
} // namespace

const std::vector<ExportColumnKind>& ExportColumnKinds()
{
    // Columns refer to a kind by its token text, and that text goes into the profile as "ID%1".
    // Changing a token here would leave columns saved earlier without a matching kind.
    static const std::vector<ExportColumnKind> kinds = {
        {"{name}", "[name]"},
        {"{folder}", "[folder]"},
        {"{key}", "[key]"},
        {"{label}", "[label]"},
        {"{family}", "[family]"},
        {"{image:no}", "[image-number]"},
        {"{image:tag}", "[image-tag]"},
        {"{image:filename}", "[image-filename]"},
        {"{image:pathfilename}", "[image-path-filename]"},
        {"{image:corrections}", "[image-corrections]"},
        {"{image:cropping}", "[image-cropping]"},
        {"{image:pose}", "[image-pose]"},
        {"{image:mask_on}", "[image-mask-on]"},
        {"{image:mask}", "[image-mask]"},
        {"{image:background_on}", "[image-background-on]"},
        {"{image:background}", "[image-background]"},
        {"{image:chromakey}", "[image-chromakey]"},
        {"{image:chromaprotect}", "[image-chromakey-protect]"},
        {"{retouch}", "[retouch-flag]"},
    };
    return kinds;
}

void DetailsExportColumns::Load(SettingsProfile& profile, const QString& entry)
{
    const QString section = DetailsExportSettings::Section + QLatin1Char('\\') + entry;
    m_columns.clear();
    // A missing Count gives an empty list, as does a count of 0 or less, whatever numbered entries
    // are still there.
    const int count = profile.GetProfileInt(section, QStringLiteral("Count"), 0);
    for (int n = 1; n <= count; ++n)
    {
        DetailsExportColumn column;
        column.id = profile.GetProfileString(section, QStringLiteral("ID%1").arg(n), QString());
        column.name = profile.GetProfileString(section, QStringLiteral("Name%1").arg(n), QString());
        column.length = profile.GetProfileInt(section, QStringLiteral("Length%1").arg(n), 0);
        m_columns.push_back(column);
    }
}

void DetailsExportColumns::Save(SettingsProfile& profile, const QString& entry) const
{
    const QString section = DetailsExportSettings::Section + QLatin1Char('\\') + entry;
    // The old count has to be read before Count is overwritten below; it is the only record of how
    // many numbered entries the previous save left.
    const int oldCount = profile.GetProfileInt(section, QStringLiteral("Count"), 0);
    int n = 0;
    for (const DetailsExportColumn& column : m_columns)
    {
        ++n;
        WriteOrDelete(profile, section, QStringLiteral("ID%1").arg(n), column.id);
        WriteOrDelete(profile, section, QStringLiteral("Name%1").arg(n), column.name);
        if (column.length == 0)
            profile.DeleteProfileValue(section, QStringLiteral("Length%1").arg(n));
        else
            profile.WriteProfileInt(section, QStringLiteral("Length%1").arg(n), column.length);
    }
    profile.WriteProfileInt(section, QStringLiteral("Count"), n);
    // Removes the tail of a longer earlier list. With 5 columns before and 3 now, n ends at 3 and
    // the entries numbered 4 and 5 are deleted.
    for (int old = n + 1; old <= oldCount; ++old)
    {
        profile.DeleteProfileValue(section, QStringLiteral("ID%1").arg(old));
        profile.DeleteProfileValue(section, QStringLiteral("Name%1").arg(old));
        profile.DeleteProfileValue(section, QStringLiteral("Length%1").arg(old));
    }
}

// An entry missing from the profile leaves its member as it is, so a first load keeps the defaults
// of the struct and a later one keeps what is in memory.
void DetailsExportSettings::Load(SettingsProfile& profile)
{
    const QString& s = Section;
    path = profile.GetProfileString(s, QStringLiteral("Path"), path);
    fileType = ZeroOrOne(profile.GetProfileInt(s, QStringLiteral("FileType"), fileType));
    fieldDelimitedTab =
        profile.GetProfileInt(s, QStringLiteral("FieldDelimitedTab"), fieldDelimitedTab ? 1 : 0) != 0;
    // The mask cuts the number to one UTF-16 unit: 65580 (0x1002C) becomes 44, the comma.
    fieldDelimiter = profile.GetProfileInt(s, QStringLiteral("FieldDelimiter"), fieldDelimiter) & 0xFFFF;
    columns.Load(profile, QStringLiteral("FieldMapItem"));
    how = ZeroOrOne(profile.GetProfileInt(s, QStringLiteral("How"), how));
    sortField = profile.GetProfileString(s, QStringLiteral("SortField"), sortField);
    imageCorrectionsFormat =
        profile.GetProfileInt(s, QStringLiteral("ImageCorrectionsFormat"), imageCorrectionsFormat);
    imageCroppingFormat =
        profile.GetProfileInt(s, QStringLiteral("ImageCroppingFormat"), imageCroppingFormat);
    // This choice lives in the section "Export", not with the other values, so Save has to write
    // it to the same place.
    utf8TextFiles =
        profile.GetProfileInt(kExportSection, QStringLiteral("Utf8TextFiles"), utf8TextFiles ? 1 : 0) != 0;
}

void DetailsExportSettings::Save(SettingsProfile& profile) const
{
    const QString& s = Section;
    profile.WriteProfileString(s, QStringLiteral("Path"), path);
    profile.WriteProfileInt(s, QStringLiteral("FileType"), fileType);
    profile.WriteProfileInt(s, QStringLiteral("FieldDelimitedTab"), fieldDelimitedTab ? 1 : 0);
    profile.WriteProfileInt(s, QStringLiteral("FieldDelimiter"), fieldDelimiter);
    columns.Save(profile, QStringLiteral("FieldMapItem"));
    profile.WriteProfileInt(s, QStringLiteral("How"), how);
    profile.WriteProfileString(s, QStringLiteral("SortField"), sortField);
    profile.WriteProfileInt(kExportSection, QStringLiteral("Utf8TextFiles"), utf8TextFiles ? 1 : 0);
}

DetailsExportSettings& GetDetailsExportSettings()
{
    // Made with the defaults on first use. Callers get a reference to the same object, so their
    // changes are seen by the others at once.
    static DetailsExportSettings settings;
    return settings;
}

void LoadDetailsExportSettings()
{
    GetDetailsExportSettings().Load(ExchangeProfile());
}

void SaveDetailsExportSettings()
{
    GetDetailsExportSettings().Save(ExchangeProfile());
}

void SetUtf8TextFiles(bool utf8)
{
    GetDetailsExportSettings().utf8TextFiles = utf8;
}
