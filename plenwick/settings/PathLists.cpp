// PathLists: the "Paths" section's folder lists and last-used folders.
#include "plenwick/settings/PathLists.h"

#include "platform/win/RegistryStore.h"
#include "shared/settings/RegistryProfile.h"
#include "shared/settings/SettingsProfile.h"

#include <algorithm>

const QString PathLists::Section = QStringLiteral("Paths");

namespace
{
QString PathEntry(int i)
{
    return QStringLiteral("Path%1").arg(i);
}
QString CountEntry()
{
    return QStringLiteral("Count");
}
// Builds a subsection name, for example "Images" gives "Paths\Images".
QString Sub(const char* kind)
{
    return PathLists::Section + QLatin1Char('\\') + QLatin1String(kind);
}

// Load and Save pair these names by index with their arrays of members, so all three must keep the
// same order and length.
const char* const SingleFolderNames[] = {"Design Files", "Design Graphics", "Image Masks", "CD"};
} // namespace

void LoadPathList(SettingsProfile& profile, QStringList& list, const QString& section)
{
    list.clear();
    const int n = std::min(profile.GetProfileInt(section, CountEntry(), 0), MaxPathListCount);
    // Stored entries are numbered from 1. A missing one still adds an empty string, so later
    // folders keep their positions.
    for (int i = 1; i <= n; ++i)
        list << profile.GetProfileString(section, PathEntry(i), QString());
}

void SavePathList(SettingsProfile& profile, const QStringList& list, const QString& section)
{
    // The old count has to be read before "Count" is overwritten below, as it tells which entries
    // are left over. Going from 5 folders to 3 writes Path1 to Path3, sets Count to 3 and deletes
    // Path4 and Path5.
    const int old = std::min(profile.GetProfileInt(section, CountEntry(), 0), MaxPathListCount);
    const int n = static_cast<int>(list.size());
    for (int i = 1; i <= n; ++i)
        profile.WriteProfileString(section, PathEntry(i), list[i - 1]);
    profile.WriteProfileInt(section, CountEntry(), n);
    for (int i = n + 1; i <= old; ++i)
        profile.DeleteProfileValue(section, PathEntry(i));
}

// Order counts too: the same folders in another order are not equal.
bool PathListsEqual(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].compare(b[i], Qt::CaseSensitive) != 0)
            return false;
    return true;
}

// Only the user's lists and single folders are replaced; the job lists keep their contents.
void PathLists::Load(SettingsProfile& profile)
{
    LoadPathList(profile, images, Sub("Images"));
    LoadPathList(profile, graphics, Sub("Graphics"));
    LoadPathList(profile, backgrounds, Sub("Backgrounds"));
    LoadPathList(profile, designs, Sub("Designs"));
    // Same order as SingleFolderNames, which the loop indexes in step.
    QString* singles[] = {&designFiles, &designGraphics, &imageMasks, &cd};
    for (int i = 0; i < 4; ++i)
        *singles[i] = profile.GetProfileString(Section, QLatin1String(SingleFolderNames[i]), QString());
}

void PathLists::Save(SettingsProfile& profile) const
{
    SavePathList(profile, images, Sub("Images"));
    SavePathList(profile, graphics, Sub("Graphics"));
    SavePathList(profile, backgrounds, Sub("Backgrounds"));
    SavePathList(profile, designs, Sub("Designs"));
    // Must match the order in Load, or a folder would come back in another member.
    const QString* singles[] = {&designFiles, &designGraphics, &imageMasks, &cd};
    for (int i = 0; i < 4; ++i)
        profile.WriteProfileString(Section, QLatin1String(SingleFolderNames[i]), *singles[i]);
}

void PathLists::Load()
{
    RegistryProfile profile(RegistryStore::ForApplication(u"Plenwick"));
    Load(profile);
}

void PathLists::Save() const
{
    RegistryProfile profile(RegistryStore::ForApplication(u"Plenwick"));
    Save(profile);
}
