// The colour-management settings the job reads, and where colour profiles are found: the ICC
// folders of the XDG data directories stand in for the system's colour folder.
#pragma once

#include <string>
#include <vector>

/// The program's colour-management settings (the colour-management dialog sets them; the job
/// file only reads them).
struct ColorManagementSettings
{
    bool on = false;               // colour management on
    int defaultKind = 1;           // the default colour-profile kind; -2: a profile file
    std::u16string defaultProfile; // the default profile file when the kind is -2
};
ColorManagementSettings& GetColorManagementSettings();

/// The folders of colour profiles, most personal first: "icc" under $XDG_DATA_HOME (else
/// ~/.local/share), then under each folder of $XDG_DATA_DIRS (else /usr/local/share and
/// /usr/share). Relative entries are ignored, as the XDG rules say. No trailing "/".
std::vector<std::u16string> GetColorDirectories();

/// Completes a profile name in place: an existing path is kept; a bare file name becomes the
/// path in the first ICC folder that holds it (else in the first ICC folder, where it will not
/// open). Any other text is kept. An empty text sets ERROR_INVALID_NAME and gives false.
bool ResolveColorProfilePath(std::u16string& profile);
