// The profile the screen's render devices manage colours to, in this order: the one a program
// sets (SetMonitorProfile), the file chosen in the colour-management settings, the profile the
// X display announces on its root window (the _ICC_PROFILE property that colour managers set),
// else none, which draws as sRGB.
#pragma once

#include <QByteArray>

#include <string>

/// The profile the X display announces (the root window's _ICC_PROFILE of the default screen),
/// read once and kept as a private file of the user's runtime folder; empty without a display
/// or without the property. ForgetScreenProfile makes the next call read it again.
std::u16string ScreenIccProfileFile();
void ForgetScreenProfile();

/// The bytes of the _ICC_PROFILE property of the default screen's root window of the display
/// named by $DISPLAY; empty when there is no display or no such property.
QByteArray ReadDisplayIccProfile();
