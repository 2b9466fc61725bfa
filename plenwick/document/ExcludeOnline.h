// The exclude-online mask of a folder: its bits and its short text.
#pragma once

#include <QString>

constexpr int ExcludeOnlineSubjects = 0x01; // the subject folder list of the identification
constexpr int ExcludeOnlineFamilies = 0x02; // the family folder list
constexpr int ExcludeOnlineFolders = 0x04;  // the folder list
constexpr int ExcludeOnlineImages = 0x10;   // browsing for folder images
constexpr int ExcludeOnlineEverything = 0xFF;
constexpr int ExcludeOnlineSubfolders = 0x100; // the same for all subfolders

/// "-Everything" when the low 8 bits are all set, else the texts of the set bits 0x01, 0x02,
/// 0x04 and 0x10 in that order joined by one space; " *" appended when bit 0x100 is set. Other
/// bits add nothing.
QString ExcludeOnlineText(int mask);
