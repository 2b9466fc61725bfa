// The colour-management settings the job reads, and where colour profiles are found: the ICC
// folders of the XDG data directories stand in for the system's colour folder.
#pragma once

#include <string>
#include <vector>

/// The process-wide colour-management settings (the colour-management dialog edits them, the job
/// back ends and the drawing code read them; shared/color/ColorSettings.h loads and saves them).
struct ColorManagementSettings
{
    bool Enabled = false;              // screen drawing goes through colour management
    bool SoftProof = false;            // chosen on the Basics page; held only while the program runs
    int Intent = 0;                    // 0 perceptual, 1 relative, 2 saturation, 3 absolute colorimetric
    int BitmapSpace = 1;               // the default working-space id of jobs; -2: a profile file
    std::u16string BitmapSpaceIccFile; // the default profile file when BitmapSpace is -2
    std::u16string MonitorProfileFile; // the screen's profile file; empty: the display's own, else sRGB
};
ColorManagementSettings& GetColorManagementSettings();

/// The folders of colour profiles, most personal first: "icc" under $XDG_DATA_HOME (else
/// ~/.local/share), then under each folder of $XDG_DATA_DIRS (else /usr/local/share and
/// /usr/share). Relative entries are ignored, as the XDG rules say. No trailing "/".
std::vector<std::u16string> GetColorDirectories();

/// The folders searched for installed profiles: "icc" under $XDG_DATA_HOME (else
/// ~/.local/share), ~/.color/icc, then "color/icc" and "icc" under each folder of $XDG_DATA_DIRS
/// (else /usr/local/share and /usr/share). No trailing "/"; duplicates left out.
std::vector<std::u16string> GetColorProfileFolders();

/// Completes a profile name in place: an absolute path is kept; a relative name (a bare file
/// name, or a path below a colour folder such as "sub/x.icc") becomes the path in the first ICC
/// folder that holds it, else the name itself when it exists from the current folder, else the
/// path in the first ICC folder (where it will not open). An empty text sets ERROR_INVALID_NAME
/// and gives false.
bool ResolveColorProfilePath(std::u16string& profile);
