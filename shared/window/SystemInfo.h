// System information: metrics, the system colours, dialog base units, the work area, the
// wheel-scroll lines and the double-click time. The program reads them from Qt; tests fix them
// to the classic values so that pixel tests are stable.
#pragma once

#include "shared/window/Gdi.h"
#include "shared/window/WinDefs.h"

#include <array>

struct SystemInfoValues
{
    std::array<int, kSystemMetricCount> metrics{};
    std::array<COLORREF, kSysColorCount> colours{};
    LONG dialogBaseUnits = 0; // MAKELONG(average character width, character height)
    RECT workArea;
    UINT wheelScrollLines = 3;
    UINT doubleClickTime = 500;
    LOGFONT guiFont; // the font of dialogs and controls
};

/// The classic values the tests use: a 1024 by 768 screen whose work area leaves 30 pixels for
/// a task bar, the classic colour table, 17-pixel scroll bars, base units 6 by 13, three lines
/// a wheel notch, "MS Shell Dlg 2" at 11 pixels.
SystemInfoValues ClassicSystemInfo();
/// The values of the running Qt application (its style, palette and primary screen).
SystemInfoValues QtSystemInfo();

/// The values in force (QtSystemInfo until something is installed).
const SystemInfoValues& CurrentSystemInfo();
/// Installs `values` for the whole program.
void SetSystemInfo(const SystemInfoValues& values);

int GetSystemMetrics(int index);
COLORREF GetSysColor(int index);
/// A brush of the system colour, kept for the life of the program.
class CBrush* GetSysColorBrush(int index);
LONG GetDialogBaseUnits();
UINT GetDoubleClickTime();
/// SPI_GETWORKAREA (RECT*) and SPI_GETWHEELSCROLLLINES (UINT*); FALSE for any other action.
BOOL SystemParametersInfo(UINT action, UINT param, void* value, UINT winIni);
/// Sends WM_SYSCOLORCHANGE to every layer window, after the colours changed.
void BroadcastSysColorChange();
