// Loading and saving the colour-management settings.
#include "shared/color/ColorSettings.h"

#include "platform/win/RegistryStore.h"

namespace
{
constexpr const char16_t* Section = u"Color Management";
}

// Only 1 and 2 trade places, so 0 to 3 come back unchanged through IntentFromListOrder.
int IntentToListOrder(int intent)
{
    switch (intent)
    {
    case 0:
        return 0;
    case 1:
        return 2;
    case 2:
        return 1;
    case 3:
        return 3;
    default:
        return -1;
    }
}

int IntentFromListOrder(int order)
{
    switch (order)
    {
    case 1:
        return 2;
    case 2:
        return 1;
    case 3:
        return 3;
    default:
        return 0;
    }
}

// The current Enabled flag and file names serve as defaults for missing values. Intent and
// BitmapSpace do not: when missing they become 0 and 1.
void LoadColorManagementSettings(const RegistryStore& profile, ColorManagementSettings& s)
{
    s.Enabled = profile.GetProfileInt(Section, u"Enabled", s.Enabled ? 1 : 0) != 0;
    s.SoftProof = false;
    // The default of -1 is no list position, so a missing value ends as intent 0.
    s.Intent = IntentFromListOrder(int(profile.GetProfileInt(Section, u"Intent", -1)));
    const int space = int(profile.GetProfileInt(Section, u"BitmapSpace", 0));
    const int standard = int(profile.GetProfileInt(Section, u"BitmapSpaceStd", 0));
    // Two stored values make one number, and a non-zero BitmapSpace wins over BitmapSpaceStd. A
    // pair of 0 and 4 gives space 4, 0 and 12 falls back to 1, 1 with anything gives -2, and 5
    // with anything gives 1.
    if (space == -1)
        s.BitmapSpace = -1;
    else if (space == 1)
        s.BitmapSpace = -2;
    else if (space != 0)
        s.BitmapSpace = 1;
    else
        s.BitmapSpace = standard >= 2 && standard <= 9 ? standard : 1;
    s.BitmapSpaceIccFile = profile.GetProfileString(Section, u"BitmapSpaceIccFile", s.BitmapSpaceIccFile);
    s.MonitorProfileFile = profile.GetProfileString(Section, u"MonitorProfileFile", s.MonitorProfileFile);
}

void SaveColorManagementSettings(RegistryStore& profile, const ColorManagementSettings& s)
{
    profile.WriteProfileInt(Section, u"Enabled", s.Enabled ? 1 : 0);
    // An intent outside 0 to 3 is stored as -1 and loads again as 0.
    profile.WriteProfileInt(Section, u"Intent", IntentToListOrder(s.Intent));
    // The reverse of the decoding in the load. A space outside the known range, such as 12, leaves
    // both values at 0 and so loads as space 1.
    int space = 0, standard = 0;
    if (s.BitmapSpace >= 1 && s.BitmapSpace <= 9)
        standard = s.BitmapSpace;
    else if (s.BitmapSpace == -2)
        space = 1;
    else if (s.BitmapSpace == -1)
        space = -1;
    profile.WriteProfileInt(Section, u"BitmapSpace", space);
    profile.WriteProfileInt(Section, u"BitmapSpaceStd", standard);
    profile.WriteProfileString(Section, u"BitmapSpaceIccFile", s.BitmapSpaceIccFile);
    profile.WriteProfileString(Section, u"MonitorProfileFile", s.MonitorProfileFile);
    for (const char16_t* obsolete : {u"BitmapSpaceStdCustom", u"BitmapSpaceIccLink", u"BitmapSpaceIcmBlob"})
        profile.DeleteValue(Section, obsolete);
}
