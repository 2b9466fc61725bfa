// The colour buttons of the element dialogs: the program's colour picker, with its palette, its
// "Automatic" entry and its "More Colors..." chooser, telling the dialog each colour picked.
#pragma once

#include "shared/controls/ColourPicker.h"
#include "shared/controls/ColourPopup.h"

#include <functional>

/// A colour picker (control `id`) in `parent`, `width` x 22 pixels; `chosen` hears the colour the
/// user ends the popup with (CLR_DEFAULT for "Automatic").
CColourPicker* MakeColourChoice(QWidget* parent, UINT id, int width, std::function<void(COLORREF)> chosen);
