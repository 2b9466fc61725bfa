// The texts and layout of the splash and about window: the version headline and copyright read
// from the program's version block, and the rectangles and font heights they are drawn with.
#pragma once

#include "shared/window/WinDefs.h"

#include <QString>

/// The program's version block: its string values and whether the fixed part carries the
/// private-build flag.
struct VersionBlock
{
    bool readable = true;
    bool privateBuild = false;
    QString productName;
    QString productVersion;
    QString legalCopyright;
    QString privateBuildText; // "PrivateBuild"
    QString buildComputer;
    QString buildUser;
    QString buildDate;
};

/// The program's own block (name "Plenwick", the build's version); SetProgramVersionBlock
/// replaces it (tests).
const VersionBlock& ProgramVersionBlock();
void SetProgramVersionBlock(const VersionBlock& block);

/// "<ProductName> Version <ProductVersion>"; for a private build or an unreadable block
/// "Private build · " with PrivateBuild (or "\\<computer>\<user>" when both are known) and
/// " · <date>" when the date is known.
QString SplashHeadline(const VersionBlock& block);

/// Where the two lines go in a window of `width` x `height` with the dialog base units.
struct SplashLayout
{
    int headlineHeight = 0;  // bold font
    int copyrightHeight = 0; // normal font, also the height t of both rectangles
    RECT headline{};
    RECT copyright{};
};
SplashLayout ComputeSplashLayout(int width, int height, int baseX, int baseY);
