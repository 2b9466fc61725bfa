// The pixels of a rectangle of the X screen, as the user sees them (the toolkit's screen
// device context cannot read them on GTK 3).
#pragma once

#include <cstdint>
#include <vector>

/// RGB bytes, 3 a pixel, rows without padding; false when the display cannot be read.
bool GrabScreen(int x, int y, int width, int height, std::vector<uint8_t>& rgb);
