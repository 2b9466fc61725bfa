// Fonts of the grid's cells: the description the drawing layer takes, made from a cell's font.
#pragma once

#include "shared/window/Gdi.h"

#include <QFont>

/// The font description of `font` (face, pixel height, weight, italic, underline).
LOGFONT LogFontOf(const QFont& font);
