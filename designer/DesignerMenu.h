// The menu bar of Designer (menu 512), the shortcuts its captions name, and the status-bar
// prompts of its commands.
#pragma once

#include "shared/foundation/MenuItem.h"
#include "shared/window/Commands.h"

#include <QString>

#include <vector>

namespace DesignerCommandId
{
constexpr UINT New = 33605;
constexpr UINT Open = 33606;
constexpr UINT Save = 33607;
constexpr UINT SaveAs = 33608;
constexpr UINT CloseCompact = 33661;
constexpr UINT Exit = 57665;
} // namespace DesignerCommandId

/// Menu 512: File, Edit, Layout and Image.
std::vector<MenuItem> DesignerMenu();
/// The keys of the menu's captions, each bound to its item's command, and the further keys of
/// the designer's key table (Ctrl+Shift+Z redo).
std::vector<ACCEL> DesignerAccelerators();
/// The status-bar prompt of a command of the menu; empty for another id.
QString DesignerCommandPrompt(UINT id);
