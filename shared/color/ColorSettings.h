// The registry form of the colour-management settings (section "Color Management").
#pragma once

#include "platform/icm/ColorProfiles.h"

class RegistryStore;

/// Reads "Enabled", "Intent", "BitmapSpace" with "BitmapSpaceStd", and "BitmapSpaceIccFile";
/// clears SoftProof. The stored intent is in the order of the dialog's list (stored 1 and 2
/// swap places).
void LoadColorManagementSettings(const RegistryStore& profile, ColorManagementSettings& settings);
/// Writes the four values and deletes the obsolete "BitmapSpaceStdCustom",
/// "BitmapSpaceIccLink" and "BitmapSpaceIcmBlob".
void SaveColorManagementSettings(RegistryStore& profile, const ColorManagementSettings& settings);

/// An intent in ICC numbering as the position in the dialog's list (-1 for none of the four),
/// and back (anything else gives perceptual, 0).
int IntentToListOrder(int intent);
int IntentFromListOrder(int order);
