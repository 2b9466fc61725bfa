// The window-free part of the colour popup: its colour table, cell geometry, the chosen cell
// for a colour, keyboard navigation and placement on the screen.
#pragma once

#include "platform/win/Color.h"
#include "platform/win/Geometry.h"

#include <array>
#include <vector>

namespace ColourPopup
{

/// Cell index values besides the colour cells 0-39.
inline constexpr int NoCell = -1;
inline constexpr int CustomBox = -2;
inline constexpr int DefaultBox = -3;

inline constexpr int ColourCount = 40;
inline constexpr int Columns = 8;
inline constexpr int Rows = ColourCount / Columns + (ColourCount % Columns ? 1 : 0);

/// Messages from the popup to its picker (WPARAM the colour).
inline constexpr unsigned SelChangeMessage = 0x7E9;
inline constexpr unsigned SelEndOkMessage = 0x7EC;
inline constexpr unsigned SelEndCancelMessage = 0x7ED;

struct ColourEntry
{
    COLORREF colour;
    const char* name;
};

/// The 40 named colours in cell order.
const std::array<ColourEntry, ColourCount>& ColourTable();

/// Which boxes the popup has besides its colour cells.
struct Boxes
{
    bool hasDefault = true;
    bool hasCustom = true;
};

/// The cell at (row, column): a box index when either coordinate names a box the popup has,
/// -1 outside the grid, else row * 8 + column.
int IndexAt(const Boxes& boxes, int row, int column);

/// The chosen cell when the popup opens on `colour`.
int ChosenCellFor(const Boxes& boxes, COLORREF colour);

enum class Arrow
{
    Left,
    Up,
    Right,
    Down
};

/// The next highlighted cell for an arrow key.
int Navigate(const Boxes& boxes, int current, Arrow key);

/// The rectangle of colour cell `index` in client coordinates; `defaultBoxHeight` is 0 when
/// the popup has no default box.
RECT CellRect(int index, int box, int margin, int defaultBoxHeight);

/// The window rectangle kept on a screen of the given size: shifted left past the right edge,
/// right below 0, and opened above the picker when its bottom is past the screen height.
RECT KeepOnScreen(RECT window, int screenWidth, int screenHeight, int pickerHeight);

} // namespace ColourPopup

/// The picker's side of the popup's messages: which colour it takes and which notification
/// codes (1 selection changed, 2 drop-down, 3 close-up, 4 end OK, 5 end cancel) it sends.
class ColourPickerLogic
{
public:
    static constexpr int SelChanged = 1;
    static constexpr int DropDown = 2;
    static constexpr int CloseUp = 3;
    static constexpr int SelEndOk = 4;
    static constexpr int SelEndCancel = 5;

    COLORREF colour = 0;
    bool active = false;
    bool trackSelection = false;

    /// Opening the popup: the picker becomes active and reports the drop-down.
    std::vector<int> OnClick();
    /// The codes to send for a popup message with its colour, in order; updates the colour.
    std::vector<int> OnPopupMessage(unsigned message, COLORREF value);
};
