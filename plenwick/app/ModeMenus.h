// The menus and accelerator tables of the main window: the menu of each mode frame's resource id
// (its File popup first), the "&Mode", "&Help" and "Chroma &key" popups appended to them, and the
// accelerator table of each mode.
#pragma once

#include "shared/foundation/MenuItem.h"
#include "shared/window/Commands.h"

#include <vector>

/// Mode numbers; the frames' window ids are the same numbers.
namespace Mode
{
constexpr int None = 0;
constexpr int Details = 1;
constexpr int Images = 2;
constexpr int Poses = 3;
constexpr int Match = 4;
constexpr int TemplateDesigner = 5;
} // namespace Mode

/// Command ids of the main frame.
namespace ModeCommandId
{
constexpr UINT Details = 33202;
constexpr UINT Images = 33203;
constexpr UINT Poses = 35211;
constexpr UINT Match = 33204;
constexpr UINT TemplateDesigner = 33201;
constexpr UINT QuickStart = 34702;
constexpr UINT Manual = 34703;
constexpr UINT About = 57664;
constexpr UINT Exit = 57665;
constexpr UINT Options = 32824;
constexpr UINT ColorManagement = 32826;
constexpr UINT AspectRatios = 32808;
constexpr UINT Export = 32829;
constexpr UINT PrintSetup = 32823;
constexpr UINT SendToLab = 32830;
constexpr UINT Upload = 32841;
constexpr UINT LookupSubject = 35400;
constexpr UINT LookupImage = 35401;
} // namespace ModeCommandId

/// Resource ids of the menus that every mode's menu bar gets.
namespace MenuResource
{
constexpr int ModeMenu = 501;
constexpr int HelpMenu = 502;
constexpr int ChromaKeyMenu = 776;
} // namespace MenuResource

/// A menu bar: its popups in order.
using MenuBar = std::vector<MenuItem>;

/// The menu resource `id` (510, 511, 512, 537, 720 for the modes; 501, 502, 776); empty for an id
/// that names no menu.
MenuBar LoadMenuResource(int id);
/// The accelerator table `id`; false (and `table` empty) when no table has that id (720 has none).
bool LoadAcceleratorTable(int id, std::vector<ACCEL>& table);

/// The status-bar prompt of a mode's command (its string up to the tool tip); empty when it has
/// none.
QString ModeCommandPrompt(UINT id);
/// Appends the first popup of the menu resource `id` to `menu` under its own text.
void AppendMenuPopup(MenuBar& menu, int id);
/// Removes the command `id` wherever it stands in `items` (sub-popups included); true when
/// something was removed.
bool RemoveMenuCommand(std::vector<MenuItem>& items, UINT id);
/// True when `id` is somewhere in `items`.
bool HasMenuCommand(const std::vector<MenuItem>& items, UINT id);
inline bool IsSeparator(const MenuItem& item)
{
    return (item.flags & MF_SEPARATOR) != 0;
}
inline bool IsPopup(const MenuItem& item)
{
    return (item.flags & MF_POPUP) != 0;
}
